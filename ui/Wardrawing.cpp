// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/Wardrawing.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "core/Angle.h"
#include "core/Dispatcher.h"
#include "core/Encoding.h"
#include "core/PlaceableObject.h"

namespace {
// Far beyond any screen, yet the difference of two such values fits an int.
constexpr double kPixelLimit = 1 << 29;

constexpr double kBarHeight = 6.0;
constexpr double kBarOffset = 1.2;
constexpr double kTargetMarkSize = 1.2;
constexpr double kFullRingTolerance = 0.0001;

TColor BarFillColor(double fraction) {
    if (fraction > 0.66) return Colors::Lime;
    if (fraction >= 0.33) return Colors::Yellow;
    return Colors::Red;
}
}  // namespace

int ToPixel(double coordinate) {
    if (std::isnan(coordinate)) return 0;
    if (coordinate > kPixelLimit) return static_cast<int>(kPixelLimit);
    if (coordinate < -kPixelLimit) return static_cast<int>(-kPixelLimit);
    return static_cast<int>(coordinate);
}

TWarDrawing::TWarDrawing(std::unique_ptr<ICanvas> canvas) : Canvas(std::move(canvas)) {}

void TWarDrawing::Resize(int width_, int height_) {
    width = width_;
    height = height_;
    UpdateShift();
    Canvas->Resize(width, height);
}

void TWarDrawing::UpdateShift() {
    shift = Vector3D(static_cast<float>(width / 2), static_cast<float>(height / 2), 0.0f) / static_cast<float>(scale) -
            centre;
}

void TWarDrawing::ZoomIn() {
    if (scale < kZoomLimit) scale *= 2;
}

void TWarDrawing::ZoomOut() {
    if (scale > kMinScale)
        scale /= 2;
    else
        scale = kMinScale;
}

void TWarDrawing::Pan(int dx, int dy) {
    centre += Vector3D(static_cast<float>(-dx / scale), static_cast<float>(-dy / scale), 0.0f);
}

void TWarDrawing::FitToObjects() {
    bool any = false;
    float left = 0, top = 0, right = 0, bottom = 0;
    // The named objects with the width of their names: the names must fit
    // in the field too, on one side of the symbol or the other.
    struct TNamed {
        Vector3D Position;
        float Size;
        int Width;
    };
    std::vector<TNamed> named;
    {
        TDispatcherAccess dispatcher(Watched());
        if (dispatcher) {
            for (TWarObject* object : dispatcher->Run().Objects) {
                const TPlaceableObject* placeable = object->AsPlaceable();
                if (!placeable) continue;
                if (namesShown && !object->GetName().empty())
                    named.push_back({placeable->position, placeable->ScreenSize(),
                                     MeasureText(DisplayText(object->GetName())).first});
                const Vector3D& p = placeable->position;
                left = any ? std::min(left, p.x) : p.x;
                right = any ? std::max(right, p.x) : p.x;
                top = any ? std::min(top, p.y) : p.y;
                bottom = any ? std::max(bottom, p.y) : p.y;
                any = true;
            }
        }
    }
    scale = kInitialScale;
    centre = Vector3D();
    if (any) {
        centre = Vector3D((left + right) / 2, (top + bottom) / 2, 0.0f);
        // Zoom steps halve and double the scale; a tenth of the field is
        // left as a margin.
        const double spanX = std::max(1.0f, right - left), spanY = std::max(1.0f, bottom - top);
        const double fits = std::min(width * 0.9 / spanX, height * 0.9 / spanY);
        while (scale * 2 <= fits && scale < kZoomLimit) scale *= 2;
        while (scale > fits && scale > kMinScale) scale /= 2;
    }
    UpdateShift();
    const auto nameFits = [this](const TNamed& one) {
        const int room = one.Width + kNameGap;
        return PixelX(one.Position.x + one.Size) + room <= width || PixelX(one.Position.x - one.Size) - room >= 0;
    };
    while (scale / 2 >= kMinScale && !std::all_of(named.begin(), named.end(), nameFits)) {
        scale /= 2;
        UpdateShift();
    }
}

void TWarDrawing::DrawField() {
    TDispatcherAccess dispatcher(Watched());
    if (dispatcher) dispatcher->DrawObjects(this);
    DrawNames();
}

void TWarDrawing::SelectAtPixel(int x, int y) {
    TDispatcherAccess dispatcher(Watched());
    if (dispatcher) dispatcher->SelectAt(WorldAt(x, y));
}

int TWarDrawing::PixelX(float x) const { return ToPixel((x + shift.x) * scale); }

int TWarDrawing::PixelY(float y) const { return ToPixel((y + shift.y) * scale); }

Vector3D TWarDrawing::WorldAt(int x, int y) const {
    return Vector3D(static_cast<float>(x / scale - shift.x), static_cast<float>(y / scale - shift.y), 0.0f);
}

void TWarDrawing::DrawLine(TColor color, const Vector3D& from, const Vector3D& to) {
    Canvas->SetPenColor(color);
    Canvas->MoveTo(PixelX(from.x), PixelY(from.y));
    Canvas->LineTo(PixelX(to.x), PixelY(to.y));
}

void TWarDrawing::DrawProtectionBar(TPlaceableObject* object, TColor frameColor) {
    const std::optional<double> fraction = object->ProtectionLeft();
    if (!fraction) return;
    const float s = object->ScreenSize();
    const Vector3D& p = object->position;
    int left = ToPixel((p.x - s + shift.x) * scale);
    int right = ToPixel((p.x + s + shift.x) * scale + 1);
    int top = ToPixel((p.y + kBarOffset * s + shift.y) * scale);
    int bottom = ToPixel((p.y + kBarOffset * s + shift.y + kBarHeight) * scale);
    Canvas->SetBrushColor(frameColor);
    Canvas->SetPenColor(frameColor);
    Canvas->FrameRect(left, top, right, bottom);

    left += 1;
    top += 1;
    bottom -= 1;
    right = ToPixel((static_cast<double>(right) - left) * *fraction + left);
    Canvas->SetBrushColor(BarFillColor(*fraction));
    Canvas->FillRect(left, top, right, bottom);
}

void TWarDrawing::DrawSquareOfSize(const Vector3D& p, float s, TColor color) {
    const Vector3D corners[] = {
        {p.x - s, p.y - s, p.z}, {p.x + s, p.y - s, p.z}, {p.x + s, p.y + s, p.z}, {p.x - s, p.y + s, p.z}};
    for (int i = 0; i < 4; ++i) DrawLine(color, corners[i], corners[(i + 1) % 4]);
}

void TWarDrawing::DrawSquare(TPlaceableObject* object, TColor color) {
    DrawSquareOfSize(object->position, object->ScreenSize(), color);
}

void TWarDrawing::DrawTargetMark(TPlaceableObject* object, TColor color) {
    const float s = object->ScreenSize();
    const Vector3D& p = object->position;
    DrawSquareOfSize(p, s, color);
    const auto d = static_cast<float>(kTargetMarkSize * s);
    const Vector3D tips[] = {{p.x, p.y - d, p.z}, {p.x + d, p.y, p.z}, {p.x, p.y + d, p.z}, {p.x - d, p.y, p.z}};
    for (int i = 0; i < 4; ++i) DrawLine(color, tips[i], tips[(i + 1) % 4]);
}

void TWarDrawing::DrawClassName(TPlaceableObject* object) {
    const float s = object->ScreenSize();
    const Vector3D& p = object->position;
    Canvas->SetFontColor(Colors::Lime);
    Canvas->TextOut(PixelX(p.x + s), PixelY(p.y + s), object->ClassName());
}

// The label is written whole below the symbol: a box of the symbol's size
// would cut it to its first letters once the symbol is a few pixels wide.
// Zoomed out below the label scale, labels are left out.
// Labels are noted here and written by DrawNames, which places them.
void TWarDrawing::DrawLabel(TPlaceableObject* object) {
    if (scale < kLabelScale) return;
    TLabelRequest request;
    request.Symbol = SymbolBox(*object);
    request.Text = DisplayText(object->label);
    request.Rank = TLabelRank::Target;
    request.Color = Colors::White;
    request.Below = true;
    labelRequests.push_back(std::move(request));
    labelOwners.push_back(object);
}

TLabelBox TWarDrawing::SymbolBox(const TPlaceableObject& object) const {
    const float s = object.ScreenSize();
    const Vector3D& p = object.position;
    return {ToPixel((p.x - s + shift.x) * scale), ToPixel((p.y - s + shift.y) * scale),
            ToPixel((p.x + s + shift.x) * scale), ToPixel((p.y + s + shift.y) * scale)};
}

std::pair<int, int> TWarDrawing::MeasureText(const std::string& text) const {
    if (textMeasure) return textMeasure(text);
    int characters = 0;
    for (const char byte : text) characters += (static_cast<unsigned char>(byte) & 0xC0) != 0x80 ? 1 : 0;
    return {characters * 7, 13};
}

void TWarDrawing::DrawNames() {
    const TPlaceableObject* selected = nullptr;
    {
        TDispatcherAccess dispatcher(Watched());
        if (dispatcher) {
            selected = dispatcher->GetSelected();
            for (TWarObject* object : dispatcher->Run().Objects) {
                const TPlaceableObject* placeable = object->AsPlaceable();
                if (!namesShown || !placeable || object->GetName().empty()) continue;
                TLabelRequest request;
                request.Symbol = SymbolBox(*placeable);
                request.Text = DisplayText(object->GetName());
                request.Color = kNameColor;
                labelRequests.push_back(std::move(request));
                labelOwners.push_back(placeable);
            }
        }
    }
    for (std::size_t i = 0; i < labelRequests.size(); ++i)
        if (selected && labelOwners[i] == selected) labelRequests[i].Rank = TLabelRank::Selected;
    placedLabels = PlaceLabels(labelRequests, TLabelBox{0, 0, width, height},
                               [this](const std::string& text) { return MeasureText(text); });
    labelRequests.clear();
    labelOwners.clear();
    if (placedLabels.empty()) return;
    Canvas->SetBrushSolid(false);
    for (const TPlacedLabel& label : placedLabels) {
        Canvas->SetFontColor(label.Color);
        Canvas->TextOut(label.Box.Left, label.Box.Top, label.Text);
    }
    Canvas->SetBrushSolid(true);
}

void TWarDrawing::DrawPoint(TColor color, const Vector3D& point) {
    Canvas->SetPixel(PixelX(point.x), PixelY(point.y), color);
}

TWarDrawing::TCircle TWarDrawing::MapCircle(const Vector3D& q, float radius, double startAngle, double endAngle,
                                            bool fullRing) const {
    TCircle circle{};
    circle.Left = PixelX(q.x - radius);
    circle.Top = PixelY(q.y - radius);
    circle.Right = PixelX(q.x + radius);
    circle.Bottom = PixelY(q.y + radius);
    circle.StartX = PixelX(static_cast<float>(q.x + radius * std::cos(startAngle)));
    circle.StartY = PixelY(static_cast<float>(q.y + radius * std::sin(startAngle)));
    if (fullRing) {
        circle.EndX = circle.StartX;
        circle.EndY = circle.StartY;
    } else {
        circle.EndX = PixelX(static_cast<float>(q.x + radius * std::cos(endAngle)));
        circle.EndY = PixelY(static_cast<float>(q.y + radius * std::sin(endAngle)));
    }
    return circle;
}

void TWarDrawing::DrawSector(TColor color, const Vector3D& q, float innerRadius, float outerRadius, float direction,
                             float width_, bool filled) {
    // Directions turn from +x toward +y, which is clockwise on the screen:
    // going counter-clockwise from the start point to the end point sweeps
    // the sector's width.
    const bool fullRing = std::fabs(width_ - kTwoPi) < kFullRingTolerance;
    const double startAngle = direction + width_ / 2.0;
    const double endAngle = direction - width_ / 2.0;
    const TCircle outer = MapCircle(q, outerRadius, startAngle, endAngle, fullRing);
    const TCircle inner = MapCircle(q, innerRadius, startAngle, endAngle, fullRing);
    Canvas->SetPenColor(color);
    if (filled) {
        Canvas->SetBrushColor(color);
        Canvas->Pie(outer.Left, outer.Top, outer.Right, outer.Bottom, outer.StartX, outer.StartY, outer.EndX,
                    outer.EndY);
        Canvas->SetBrushColor(Colors::Black);
        Canvas->Pie(inner.Left, inner.Top, inner.Right, inner.Bottom, inner.StartX, inner.StartY, inner.EndX,
                    inner.EndY);
        return;
    }
    Canvas->Arc(outer.Left, outer.Top, outer.Right, outer.Bottom, outer.StartX, outer.StartY, outer.EndX, outer.EndY);
    Canvas->Arc(inner.Left, inner.Top, inner.Right, inner.Bottom, inner.StartX, inner.StartY, inner.EndX, inner.EndY);
    if (fullRing) return;
    Canvas->MoveTo(outer.StartX, outer.StartY);
    Canvas->LineTo(inner.StartX, inner.StartY);
    Canvas->MoveTo(outer.EndX, outer.EndY);
    Canvas->LineTo(inner.EndX, inner.EndY);
}
