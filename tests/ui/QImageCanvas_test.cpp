// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QImage>
#include <QRect>
#include <algorithm>

#include "core/Angle.h"
#include "ground/GroundObject.h"
#include "support/TestSupport.h"
#include "ui/QImageCanvas.h"
#include "ui/Wardrawing.h"

using testing_support::DispatcherScope;
using testing_support::MakeTTH;

namespace {

// A 201 x 201 field at 1.024 px/m, the world origin in the middle. Areas
// are given relative to the origin's pixel.
class ImageCanvasTest : public ::testing::Test {
protected:
    ImageCanvasTest() {
        auto owned = std::make_unique<TQImageCanvas>();
        canvas = owned.get();
        drawing = std::make_unique<TWarDrawing>(std::move(owned));
        for (int i = 0; i < 10; ++i) drawing->ZoomIn();
        drawing->Resize(201, 201);
        ox = drawing->PixelX(0);
        oy = drawing->PixelY(0);
    }

    QRect Around(int dx, int dy, int width, int height) const { return QRect(ox + dx, oy + dy, width, height); }

    // Metres for a distance in pixels at this scale.
    static float Metres(double pixels) { return static_cast<float>(pixels / 1.024); }

    int CountIn(const QRect& area, TColor color) {
        const QImage& image = canvas->Image();
        const QRgb wanted = ToQColor(color).rgb();
        int count = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (image.rect().contains(x, y) && image.pixel(x, y) == wanted) ++count;
        return count;
    }

    // Text is antialiased: its pixels are shades of the font colour.
    int CountLit(const QRect& area) {
        const QImage& image = canvas->Image();
        int count = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (image.rect().contains(x, y) && qGray(image.pixel(x, y)) > 0) ++count;
        return count;
    }

    bool IsAt(int x, int y, TColor color) { return canvas->Image().pixel(x, y) == ToQColor(color).rgb(); }

    TQImageCanvas* canvas;
    std::unique_ptr<TWarDrawing> drawing;
    int ox = 0;
    int oy = 0;
};

TEST_F(ImageCanvasTest, ResizeGivesABlackPictureOfTheFieldSize) {
    drawing->DrawLine(Colors::White, Vector3D(0, 0, 0), Vector3D(Metres(50), 0, 0));
    drawing->Resize(120, 80);
    EXPECT_EQ(canvas->Image().size(), QSize(120, 80));
    EXPECT_EQ(CountIn(QRect(0, 0, 120, 80), Colors::Black), 120 * 80);
}

struct OrientationCase {
    const char* name;
    double direction;
    QRect lit;   // where the half arc lies
    QRect dark;  // the opposite side
};

void PrintTo(const OrientationCase& c, std::ostream* out) { *out << c.name; }

class SectorOrientationTest : public ImageCanvasTest, public ::testing::WithParamInterface<OrientationCase> {};

// Directions turn from +x toward +y, and +y is drawn downward: a half sector
// facing a direction lies on that side of its centre on the screen.
TEST_P(SectorOrientationTest, HalfSectorLiesOnTheSideItFaces) {
    const OrientationCase& c = GetParam();
    drawing->DrawSector(Colors::White, Vector3D(0, 0, 0), Metres(20), Metres(60), static_cast<float>(c.direction),
                        static_cast<float>(kPi), false);
    EXPECT_GT(CountIn(c.lit.translated(ox, oy), Colors::White), 60);
    EXPECT_EQ(CountIn(c.dark.translated(ox, oy), Colors::White), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Directions, SectorOrientationTest,
    ::testing::Values(OrientationCase{"east", 0.0, QRect(2, -70, 70, 141), QRect(-80, -80, 77, 161)},
                      OrientationCase{"south", kHalfPi, QRect(-70, 2, 141, 70), QRect(-80, -80, 161, 77)},
                      OrientationCase{"west", kPi, QRect(-70, -70, 70, 141), QRect(3, -80, 77, 161)},
                      OrientationCase{"north", -kHalfPi, QRect(-70, -70, 141, 70), QRect(-80, 3, 161, 77)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ImageCanvasTest, FullRingHasNoRadialEdge) {
    drawing->DrawSector(Colors::Grey, Vector3D(0, 0, 0), Metres(20), Metres(60), 0.0f, static_cast<float>(kTwoPi),
                        false);
    // Both circles pass the four compass points...
    for (const QRect& area : {Around(57, -3, 7, 7), Around(-63, -3, 7, 7), Around(-3, -63, 7, 7), Around(-3, 57, 7, 7),
                              Around(17, -3, 7, 7), Around(-23, -3, 7, 7)})
        EXPECT_GT(CountIn(area, Colors::Grey), 0) << area.x() << "," << area.y();
    // ...and nothing joins them.
    EXPECT_EQ(CountIn(Around(25, -10, 30, 20), Colors::Grey), 0);
    EXPECT_EQ(CountIn(Around(-10, -10, 20, 20), Colors::Grey), 0);
}

TEST_F(ImageCanvasTest, FilledSectorColoursTheRingOnlyWhereItFaces) {
    drawing->DrawSector(Colors::DarkGrey, Vector3D(0, 0, 0), Metres(20), Metres(60), static_cast<float>(kHalfPi),
                        static_cast<float>(kHalfPi), true);
    EXPECT_TRUE(IsAt(ox, oy + 40, Colors::DarkGrey));  // inside the ring, straight down
    EXPECT_TRUE(IsAt(ox, oy + 10, Colors::Black));     // inside the inner radius
    EXPECT_TRUE(IsAt(ox, oy - 40, Colors::Black));     // the opposite side
    EXPECT_TRUE(IsAt(ox + 40, oy, Colors::Black));     // beside, outside the width
}

struct BarColourCase {
    float protection;
    TColor fill;
};

void PrintTo(const BarColourCase& c, std::ostream* out) { *out << c.protection * 10 << "%"; }

class BarColourTest : public ImageCanvasTest, public ::testing::WithParamInterface<BarColourCase> {};

TEST_P(BarColourTest, FrameInGreenFillInTheColourOfWhatIsLeft) {
    DispatcherScope scope;
    TProtectedObject object(Vector3D(0, 0, 0),
                            MakeTTH("Объект", "6", {{"screenSize", Metres(40)}, {"protection", 10}}));
    object.protection = GetParam().protection;
    drawing->DrawProtectionBar(&object, Colors::Green);
    // s = 40 px: a frame about 80 px wide and 6 px high, 48 px below the
    // centre. Across a row of its inside, the fill covers the share left,
    // counted from the column after the left edge to the frame's right end
    // (a full bar covers the right edge).
    const QImage& image = canvas->Image();
    const int top = oy + 48;
    const int row = oy + 51;
    int first = -1, last = -1, filled = 0;
    for (int x = 0; x < image.width(); ++x) {
        if (image.pixel(x, top) == ToQColor(Colors::Green).rgb()) (first < 0 ? first : last) = x;
        if (image.pixel(x, row) == ToQColor(GetParam().fill).rgb()) ++filled;
    }
    ASSERT_GT(first, 0);
    EXPECT_NEAR(last - first, 82, 2);
    EXPECT_TRUE(IsAt(first, row, Colors::Green));
    EXPECT_NEAR(filled, (last - first) * GetParam().protection / 10, 1.0);
    EXPECT_EQ(CountIn(QRect(first + 1, row, filled, 1), GetParam().fill), filled);
    const int rest = std::max(0, last - first - 1 - filled);
    EXPECT_EQ(CountIn(QRect(first + 1 + filled, row, rest, 1), Colors::Black), rest);
    EXPECT_TRUE(IsAt(ox, top - 1, Colors::Black));
}

INSTANTIATE_TEST_SUITE_P(Shares, BarColourTest,
                         ::testing::Values(BarColourCase{10.0f, Colors::Lime}, BarColourCase{5.0f, Colors::Yellow},
                                           BarColourCase{2.0f, Colors::Red}));

// A label longer than its object is wide is written whole from below the
// symbol's lower left corner, never cut to the symbol's width. Labels are
// noted as objects draw and written, placed, with the names.
TEST_F(ImageCanvasTest, LabelIsWrittenWholeBelowItsObject) {
    DispatcherScope scope;
    TProtectedObject object(Vector3D(0, 0, 0), MakeTTH("Объект", "6", {{"screenSize", Metres(30)}}));
    object.label = "Очень длинная подпись объекта";
    drawing->DrawLabel(&object);
    drawing->DrawNames();
    // The symbol spans x from -s to s, its label starts at y = s (s = 30 px).
    EXPECT_GT(CountLit(Around(-30, 30, 60, 30)), 50);
    EXPECT_GT(CountLit(Around(31, 30, 70, 30)), 50);
    EXPECT_EQ(CountLit(QRect(0, 0, 201, oy + 29)), 0);
}

TEST_F(ImageCanvasTest, PointsAndLinesLandOnTheMappedPixels) {
    drawing->DrawPoint(Colors::Aqua, Vector3D(Metres(10), Metres(-20), 0));
    EXPECT_TRUE(IsAt(drawing->PixelX(Metres(10)), drawing->PixelY(Metres(-20)), Colors::Aqua));
    drawing->DrawLine(Colors::Fuchsia, Vector3D(Metres(-50), Metres(50), 0), Vector3D(Metres(50), Metres(50), 0));
    const int left = drawing->PixelX(Metres(-50));
    const int right = drawing->PixelX(Metres(50));
    EXPECT_EQ(CountIn(QRect(left, drawing->PixelY(Metres(50)), right - left + 1, 1), Colors::Fuchsia),
              right - left + 1);
    EXPECT_EQ(CountIn(QRect(0, 0, 201, 201), Colors::Fuchsia), right - left + 1);
}

TEST_F(ImageCanvasTest, HugeZonesAtTheClosestZoomAreClippedNotLost) {
    for (int i = 0; i < 4; ++i) drawing->ZoomIn();
    drawing->Resize(201, 201);
    // A 100 km zone at 16 px/m, its centre 1 km to the left: the edge of the
    // filled sector covers the field.
    drawing->DrawSector(Colors::DarkGrey, Vector3D(-1000, 0, 0), 0, 100000, 0.0f, 1.0f, true);
    drawing->DrawSector(Colors::Grey, Vector3D(-1000, 0, 0), 50000, 100000, 0.0f, 1.0f, false);
    EXPECT_EQ(CountIn(QRect(0, 0, 201, 201), Colors::DarkGrey), 201 * 201);
}

}  // namespace
