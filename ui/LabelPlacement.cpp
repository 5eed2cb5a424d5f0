// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/LabelPlacement.h"

#include <algorithm>
#include <numeric>

namespace {
constexpr int kGap = 3;
constexpr std::size_t kShortestKept = 3;
const char* const kEllipsis = "\xE2\x80\xA6";  // U+2026

// The candidate places around the symbol, the usual first: right of its top
// edge (names) or below its left edge (labels), then the other, then left,
// above and lower right.
std::vector<TLabelBox> Candidates(const TLabelBox& symbol, int width, int height, bool below) {
    const int middle = (symbol.Top + symbol.Bottom - height) / 2;
    const TLabelBox right{symbol.Right + kGap, symbol.Top, symbol.Right + kGap + width, symbol.Top + height};
    const TLabelBox under{symbol.Left + 1, symbol.Bottom + 1, symbol.Left + 1 + width, symbol.Bottom + 1 + height};
    return {
        below ? under : right,
        below ? right : under,
        {symbol.Right + kGap, middle, symbol.Right + kGap + width, middle + height},
        {symbol.Left - kGap - width, symbol.Top, symbol.Left - kGap, symbol.Top + height},
        {symbol.Left, symbol.Top - 1 - height, symbol.Left + width, symbol.Top - 1},
        {symbol.Right + kGap, symbol.Bottom - height, symbol.Right + kGap + width, symbol.Bottom},
    };
}

// The starts of the UTF-8 characters of the text.
std::vector<std::size_t> CharacterStarts(const std::string& text) {
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) starts.push_back(i);
    return starts;
}

// Shorter forms of the text, the longest first: a few lengths, so that a
// crowded field costs little.
std::vector<std::string> ShortForms(const std::string& text) {
    const std::vector<std::size_t> starts = CharacterStarts(text);
    std::vector<std::string> forms;
    for (const std::size_t keep : {std::size_t{12}, std::size_t{8}, std::size_t{5}, kShortestKept})
        if (keep < starts.size()) forms.push_back(text.substr(0, starts[keep]) + kEllipsis);
    return forms;
}

bool Free(const TLabelBox& box, const TLabelBox& field, const std::vector<TPlacedLabel>& placed) {
    if (!box.Inside(field)) return false;
    return std::none_of(placed.begin(), placed.end(),
                        [&](const TPlacedLabel& other) { return other.Box.Intersects(box); });
}
}  // namespace

std::vector<TPlacedLabel> PlaceLabels(const std::vector<TLabelRequest>& requests, const TLabelBox& field,
                                      const TTextMeasure& measure) {
    std::vector<std::size_t> order(requests.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return static_cast<int>(requests[a].Rank) > static_cast<int>(requests[b].Rank);
    });
    std::vector<TPlacedLabel> placed;
    for (const std::size_t index : order) {
        const TLabelRequest& request = requests[index];
        if (request.Text.empty()) continue;
        std::vector<std::string> forms{request.Text};
        for (std::string& form : ShortForms(request.Text)) forms.push_back(std::move(form));
        bool done = false;
        for (const std::string& form : forms) {
            const auto [width, height] = measure(form);
            for (const TLabelBox& box : Candidates(request.Symbol, width, height, request.Below)) {
                if (!Free(box, field, placed)) continue;
                placed.push_back({box, form, request.Color, index});
                done = true;
                break;
            }
            if (done) break;
        }
    }
    return placed;
}
