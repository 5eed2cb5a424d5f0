// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <memory>

#include "core/Drawing.h"
#include "core/Run.h"
#include "core/Vector3D.h"
#include "ui/Canvas.h"
#include "ui/LabelPlacement.h"

// The battlefield seen from above, drawn into an off-screen canvas: the view
// (scale and the world point in the middle), the mapping of world points to
// pixels, and the symbols through which objects draw themselves. World +y is
// drawn downward; heights are not shown. Used on the user-interface thread
// only; objects are read only inside the dispatcher's DrawObjects and
// SelectAt, under the model lock.
class TWarDrawing : public virtual IDrawing {
public:
    static constexpr double kInitialScale = 0.001;
    static constexpr double kMinScale = 0.0001;
    static constexpr double kZoomLimit = 10.0;
    static constexpr double kLabelScale = 0.002;
    // Light grey: apart from the white labels and the symbols' colours.
    static constexpr TColor kNameColor = 0xC0C0C0;
    static constexpr int kNameGap = 3;

    explicit TWarDrawing(std::unique_ptr<ICanvas> canvas);
    virtual ~TWarDrawing() = default;
    TWarDrawing(const TWarDrawing&) = delete;
    TWarDrawing& operator=(const TWarDrawing&) = delete;

    // Sets the size, derives the shift from the centre and the scale, and
    // clears the bitmap to black. Precedes every frame.
    void Resize(int width, int height);
    void ZoomIn();
    void ZoomOut();
    // Moves the picture by whole pixels, so that it follows the mouse.
    void Pan(int dx, int dy);
    // The run the picture shows, asked for at every use (a window's runs
    // come and go).
    void SetWatchedRun(std::function<TRun*()> run) { WatchedRun = std::move(run); }
    // Centres the view on the placed objects of the watched run and
    // takes the largest zoom step at which they all fit; without objects,
    // the initial view.
    void FitToObjects();
    // Has the watched run's dispatcher, if any, draw every object.
    void DrawField();
    // The names of the named objects beside their symbols, when shown, and
    // the labels noted since the last call: placed so that none overlaps
    // another (the selected object's first, then the targets' labels), a
    // text without room shortened or left out. Ends every frame.
    void DrawNames();
    // How wide and high the canvas writes a text; about 7 by 13 pixels a
    // character unless set.
    void SetTextMeasure(TTextMeasure measure) { textMeasure = std::move(measure); }
    // The places of the texts of the last frame, for tests.
    const std::vector<TPlacedLabel>& PlacedLabels() const { return placedLabels; }
    void ShowNames(bool shown) { namesShown = shown; }
    bool NamesShown() const { return namesShown; }
    // Selects the object under the pixel, or clears the selection.
    void SelectAtPixel(int x, int y);

    ICanvas& Bitmap() { return *Canvas; }
    double Scale() const { return scale; }
    const Vector3D& Centre() const { return centre; }
    const Vector3D& Shift() const { return shift; }
    int PixelX(float x) const;
    int PixelY(float y) const;
    Vector3D WorldAt(int x, int y) const;

    void DrawLine(TColor color, const Vector3D& from, const Vector3D& to) override;
    void DrawProtectionBar(TPlaceableObject* object, TColor frameColor) override;
    void DrawSquare(TPlaceableObject* object, TColor color) override;
    void DrawTargetMark(TPlaceableObject* object, TColor color) override;
    void DrawClassName(TPlaceableObject* object) override;
    void DrawLabel(TPlaceableObject* object) override;
    void DrawPoint(TColor color, const Vector3D& point) override;
    void DrawSector(TColor color, const Vector3D& centre, float innerRadius, float outerRadius, float direction,
                    float width, bool filled) override;

private:
    // Without a watched run: the calling thread's own (a drawing made and
    // used on the thread that built the objects).
    TRun* Watched() const { return WatchedRun ? WatchedRun() : &TRun::Current(); }
    std::function<TRun*()> WatchedRun;
    struct TCircle {
        int Left, Top, Right, Bottom;
        int StartX, StartY, EndX, EndY;
    };
    TCircle MapCircle(const Vector3D& centre, float radius, double startAngle, double endAngle, bool fullRing) const;
    void DrawSquareOfSize(const Vector3D& p, float s, TColor color);
    void UpdateShift();

    std::pair<int, int> MeasureText(const std::string& text) const;
    TLabelBox SymbolBox(const TPlaceableObject& object) const;

    std::unique_ptr<ICanvas> Canvas;
    TTextMeasure textMeasure;
    // The labels of the frame under way, with the objects they belong to.
    std::vector<TLabelRequest> labelRequests;
    std::vector<const TPlaceableObject*> labelOwners;
    std::vector<TPlacedLabel> placedLabels;
    int width = 0;
    int height = 0;
    double scale = kInitialScale;
    bool namesShown = true;
    Vector3D centre;
    Vector3D shift;
};

// Truncates a pixel coordinate toward zero, kept inside a range that the
// canvas and integer arithmetic on coordinates can take.
int ToPixel(double coordinate);
