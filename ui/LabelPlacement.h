// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// Where the texts of the map go so that no two of them overlap: the most
// important are placed first, each beside its symbol where there is room;
// a text with no room is shortened, and dropped when even that does not fit.
// Works on pixel rectangles only, so that it is the same on any canvas.

struct TLabelBox {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;  // Right and Bottom excluded
    bool Empty() const { return Right <= Left || Bottom <= Top; }
    bool Intersects(const TLabelBox& other) const {
        return Left < other.Right && other.Left < Right && Top < other.Bottom && other.Top < Bottom;
    }
    bool Inside(const TLabelBox& outer) const {
        return Left >= outer.Left && Top >= outer.Top && Right <= outer.Right && Bottom <= outer.Bottom;
    }
};

// How much a label matters: the higher, the sooner it is placed, and the
// less likely to be dropped.
enum class TLabelRank : int { Other = 0, Target = 1, UnderFire = 2, Selected = 3 };

struct TLabelRequest {
    TLabelBox Symbol;  // the symbol the label belongs to, in pixels
    std::string Text;  // as it is written when there is room
    TLabelRank Rank = TLabelRank::Other;
    unsigned Color = 0;  // carried through for the caller
    bool Below = false;  // first tried below the symbol, else to its right
};

struct TPlacedLabel {
    TLabelBox Box;     // where the text is written: its top left is the pen
    std::string Text;  // the text or its shortened form
    unsigned Color = 0;
    std::size_t Request = 0;  // index among the requests
};

// Width and height in pixels of a text as the canvas writes it.
using TTextMeasure = std::function<std::pair<int, int>(const std::string& text)>;

// The places of the labels within the field, none overlapping another. The
// labels of equal rank keep their order. A text is shortened on a boundary
// of UTF-8 characters, with "…" at its end, to no fewer than three
// characters.
std::vector<TPlacedLabel> PlaceLabels(const std::vector<TLabelRequest>& requests, const TLabelBox& field,
                                      const TTextMeasure& measure);
