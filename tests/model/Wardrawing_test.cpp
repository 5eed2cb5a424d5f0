// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Angle.h"
#include "core/Dispatcher.h"
#include "ground/GroundObject.h"
#include "support/TestSupport.h"
#include "ui/CanvasRecorder.h"
#include "ui/LabelPlacement.h"
#include "ui/Wardrawing.h"

using testing_support::DispatcherScope;
using testing_support::MakeTTH;

namespace {

// One canvas operation with the drawing state it was made in.
struct CanvasOp {
    std::string Op;
    std::vector<int> Args;
    TColor Pen = 0;
    TColor Brush = 0;
    TColor Font = 0;
    bool BrushSolid = true;
    std::string Text;
};

class RecordingCanvas : public ICanvas {
public:
    void Resize(int width, int height) override {
        W = width;
        H = height;
        Ops.clear();
    }
    int Width() const override { return W; }
    int Height() const override { return H; }
    void SetPenColor(TColor color) override { Pen = color; }
    void SetBrushColor(TColor color) override { Brush = color; }
    void SetBrushSolid(bool solid) override { Solid = solid; }
    void SetFontColor(TColor color) override { Font = color; }
    void MoveTo(int x, int y) override { Record("MoveTo", {x, y}); }
    void LineTo(int x, int y) override { Record("LineTo", {x, y}); }
    void SetPixel(int x, int y, TColor color) override {
        Record("Pixel", {x, y});
        Ops.back().Pen = color;
    }
    void FrameRect(int l, int t, int r, int b) override { Record("FrameRect", {l, t, r, b}); }
    void FillRect(int l, int t, int r, int b) override { Record("FillRect", {l, t, r, b}); }
    void Arc(int l, int t, int r, int b, int sx, int sy, int ex, int ey) override {
        Record("Arc", {l, t, r, b, sx, sy, ex, ey});
    }
    void Pie(int l, int t, int r, int b, int sx, int sy, int ex, int ey) override {
        Record("Pie", {l, t, r, b, sx, sy, ex, ey});
    }
    void TextOut(int x, int y, const std::string& text) override { Record("TextOut", {x, y}, text); }
    void TextRect(int l, int t, int r, int b, int x, int y, const std::string& text) override {
        Record("TextRect", {l, t, r, b, x, y}, text);
    }

    std::vector<CanvasOp> Named(const std::string& op) const {
        std::vector<CanvasOp> found;
        for (const CanvasOp& recorded : Ops)
            if (recorded.Op == op) found.push_back(recorded);
        return found;
    }

    std::vector<CanvasOp> Ops;
    TColor Pen = 0, Brush = 0, Font = 0;
    bool Solid = true;

private:
    void Record(const char* op, std::vector<int> args, const std::string& text = {}) {
        Ops.push_back({op, std::move(args), Pen, Brush, Font, Solid, text});
    }
    int W = 0, H = 0;
};

class WarDrawingTest : public ::testing::Test {
protected:
    WarDrawingTest() {
        auto owned = std::make_unique<RecordingCanvas>();
        canvas = owned.get();
        drawing = std::make_unique<TWarDrawing>(std::move(owned));
    }
    RecordingCanvas* canvas;
    std::unique_ptr<TWarDrawing> drawing;
};

TEST_F(WarDrawingTest, ZoomInDoublesUpTo16_384AndStays) {
    std::vector<double> seen;
    for (int i = 0; i < 16; ++i) {
        drawing->ZoomIn();
        seen.push_back(drawing->Scale());
    }
    const std::vector<double> expected = {0.002, 0.004, 0.008, 0.016, 0.032, 0.064,  0.128,  0.256,
                                          0.512, 1.024, 2.048, 4.096, 8.192, 16.384, 16.384, 16.384};
    ASSERT_EQ(seen.size(), expected.size());
    for (std::size_t i = 0; i < seen.size(); ++i) EXPECT_DOUBLE_EQ(seen[i], expected[i]) << "step " << i;
}

TEST_F(WarDrawingTest, ZoomOutHalvesDownToTheFloorOf0_0001) {
    std::vector<double> seen;
    for (int i = 0; i < 7; ++i) {
        drawing->ZoomOut();
        seen.push_back(drawing->Scale());
    }
    const std::vector<double> expected = {0.0005, 0.00025, 0.000125, 0.0000625, 0.0001, 0.0001, 0.0001};
    for (std::size_t i = 0; i < seen.size(); ++i) EXPECT_DOUBLE_EQ(seen[i], expected[i]) << "step " << i;
    drawing->ZoomIn();
    EXPECT_DOUBLE_EQ(drawing->Scale(), 0.0002);
}

TEST_F(WarDrawingTest, OriginIsDrawnInTheMiddleAndFollowsThePan) {
    drawing->Resize(623, 567);
    drawing->DrawPoint(Colors::Red, Vector3D(0, 0, 500));
    ASSERT_EQ(canvas->Ops.size(), 1u);
    EXPECT_EQ(canvas->Ops[0].Args, (std::vector<int>{311, 283}));
    EXPECT_EQ(canvas->Ops[0].Pen, Colors::Red);

    drawing->Pan(10, 0);
    EXPECT_FLOAT_EQ(drawing->Centre().x, -10000.0f);
    EXPECT_FLOAT_EQ(drawing->Centre().y, 0.0f);
    drawing->Resize(623, 567);
    drawing->DrawPoint(Colors::Red, Vector3D(0, 0, 0));
    EXPECT_EQ(canvas->Ops[0].Args, (std::vector<int>{321, 283}));

    // World +y is drawn downward; 1 km is one pixel at the initial scale.
    drawing->DrawPoint(Colors::Red, Vector3D(-5000, 20000, 0));
    EXPECT_EQ(canvas->Ops[1].Args, (std::vector<int>{316, 303}));
}

TEST_F(WarDrawingTest, ZoomKeepsTheCentreInTheMiddle) {
    drawing->Pan(-40, 25);
    drawing->ZoomIn();
    drawing->ZoomIn();
    drawing->Resize(400, 300);
    const Vector3D centre = drawing->Centre();
    drawing->DrawPoint(Colors::White, centre);
    // The shift is derived with a single-precision scale: within a pixel.
    EXPECT_NEAR(canvas->Ops[0].Args[0], 200, 1);
    EXPECT_NEAR(canvas->Ops[0].Args[1], 150, 1);
    const Vector3D back = drawing->WorldAt(200, 150);
    EXPECT_NEAR(back.x, centre.x, 1.0);
    EXPECT_NEAR(back.y, centre.y, 1.0);
}

TEST_F(WarDrawingTest, ShapesOfSquareAndTargetMark) {
    DispatcherScope scope;
    TProtectedObject object(Vector3D(1000, 2000, 0), MakeTTH("Объект", "6", {{"screenSize", 100}}));
    for (int i = 0; i < 10; ++i) drawing->ZoomIn();  // 1.024 px/m
    drawing->Resize(0, 0);
    drawing->DrawTargetMark(&object, Colors::Red);
    const auto lines = canvas->Named("LineTo");
    ASSERT_EQ(lines.size(), 8u);
    for (const CanvasOp& line : lines) EXPECT_EQ(line.Pen, Colors::Red);
    const auto moves = canvas->Named("MoveTo");
    // The square's first corner, then the diamond's top tip (1.2 s above).
    EXPECT_EQ(moves[0].Args, (std::vector<int>{drawing->PixelX(900), drawing->PixelY(1900)}));
    EXPECT_EQ(moves[4].Args, (std::vector<int>{drawing->PixelX(1000), drawing->PixelY(1880)}));
    EXPECT_EQ(lines[4].Args, (std::vector<int>{drawing->PixelX(1120), drawing->PixelY(2000)}));
}

TEST_F(WarDrawingTest, LabelsAppearFromScale0_002) {
    DispatcherScope scope;
    TProtectedObject object(Vector3D(50000, 50000, 0), MakeTTH("Объект", "6", {{"screenSize", 10000}}));
    object.label = "Завод";
    // Labels are written when the frame's texts are placed, at its end.
    drawing->Resize(400, 400);
    drawing->DrawLabel(&object);
    drawing->DrawNames();
    EXPECT_TRUE(canvas->Ops.empty());

    drawing->ZoomIn();
    drawing->Resize(400, 400);
    drawing->DrawLabel(&object);
    EXPECT_TRUE(canvas->Ops.empty());
    drawing->DrawNames();
    ASSERT_EQ(canvas->Ops.size(), 1u);
    const CanvasOp& text = canvas->Ops[0];
    // Written whole, never cut to the symbol's box: its top left corner is
    // a pixel in from the symbol's lower left corner.
    EXPECT_EQ(text.Op, "TextOut");
    EXPECT_EQ(text.Args, (std::vector<int>{drawing->PixelX(40000) + 1, drawing->PixelY(60000) + 1}));
    EXPECT_EQ(text.Text, "Завод");
    EXPECT_EQ(text.Font, Colors::White);
    EXPECT_FALSE(text.BrushSolid);
    EXPECT_TRUE(canvas->Solid);
}

struct BarCase {
    float protection;
    TColor fill;
    int fillRight;
};

void PrintTo(const BarCase& c, std::ostream* out) { *out << c.protection * 10 << "%"; }

class ProtectionBarTest : public WarDrawingTest, public ::testing::WithParamInterface<BarCase> {};

TEST_P(ProtectionBarTest, FrameThenAFillShowingTheShareOfProtectionLeft) {
    DispatcherScope scope;
    TProtectedObject object(Vector3D(0, 0, 0), MakeTTH("Объект", "6", {{"screenSize", 10}, {"protection", 10}}));
    object.protection = GetParam().protection;
    for (int i = 0; i < 10; ++i) drawing->ZoomIn();  // 1.024 px/m: the 6 m bar is 6 px high
    drawing->Resize(200, 200);
    drawing->DrawProtectionBar(&object, Colors::Green);
    ASSERT_EQ(canvas->Ops.size(), 2u);
    const CanvasOp& frame = canvas->Ops[0];
    EXPECT_EQ(frame.Op, "FrameRect");
    EXPECT_EQ(frame.Args, (std::vector<int>{89, 112, 111, 118}));
    EXPECT_EQ(frame.Brush, Colors::Green);
    EXPECT_EQ(frame.Pen, Colors::Green);
    const CanvasOp& fill = canvas->Ops[1];
    EXPECT_EQ(fill.Op, "FillRect");
    EXPECT_EQ(fill.Args, (std::vector<int>{90, 113, GetParam().fillRight, 117}));
    EXPECT_EQ(fill.Brush, GetParam().fill);
}

INSTANTIATE_TEST_SUITE_P(Shares, ProtectionBarTest,
                         ::testing::Values(BarCase{10.0f, Colors::Lime, 111}, BarCase{5.0f, Colors::Yellow, 100},
                                           BarCase{2.0f, Colors::Red, 94}));

TEST_F(WarDrawingTest, ProtectionBarOnlyForGroundObjects) {
    struct Marker : TPlaceableObject {
        using TPlaceableObject::TPlaceableObject;
        void Draw(IDrawing*) override {}
    };
    DispatcherScope scope;
    Marker marker(Vector3D(0, 0, 0), MakeTTH("Аэродром", "3"));
    drawing->Resize(100, 100);
    drawing->DrawProtectionBar(&marker, Colors::Green);
    EXPECT_TRUE(canvas->Ops.empty());
}

TEST_F(WarDrawingTest, FullRingIsTwoWholeCirclesWithoutRadialEdges) {
    drawing->Resize(623, 567);
    drawing->DrawSector(Colors::Grey, Vector3D(0, 0, 0), 20000, 100000, 0.0f, static_cast<float>(kTwoPi), false);
    ASSERT_EQ(canvas->Ops.size(), 2u);
    const CanvasOp& outer = canvas->Ops[0];
    const CanvasOp& inner = canvas->Ops[1];
    EXPECT_EQ(outer.Op, "Arc");
    EXPECT_EQ(inner.Op, "Arc");
    EXPECT_EQ(outer.Args, (std::vector<int>{211, 183, 411, 383, 211, 283, 211, 283}));
    EXPECT_EQ(inner.Args, (std::vector<int>{291, 263, 331, 303, 291, 283, 291, 283}));
    EXPECT_EQ(outer.Pen, Colors::Grey);
}

TEST_F(WarDrawingTest, HalfSectorIsTwoHalfArcsJoinedByRadialEdges) {
    drawing->Resize(623, 567);
    drawing->DrawSector(Colors::Grey, Vector3D(0, 0, 0), 20000, 100000, 0.0f, static_cast<float>(kPi), false);
    std::vector<std::string> ops;
    for (const CanvasOp& op : canvas->Ops) ops.push_back(op.Op);
    EXPECT_EQ(ops, (std::vector<std::string>{"Arc", "Arc", "MoveTo", "LineTo", "MoveTo", "LineTo"}));
    // Facing +x: from the point below the centre (direction +pi/2, drawn
    // downward) counter-clockwise on the screen to the point above it.
    EXPECT_EQ(canvas->Ops[0].Args, (std::vector<int>{211, 183, 411, 383, 311, 383, 311, 183}));
    EXPECT_EQ(canvas->Ops[1].Args, (std::vector<int>{291, 263, 331, 303, 311, 303, 311, 263}));
    EXPECT_EQ(canvas->Ops[2].Args, (std::vector<int>{311, 383}));
    EXPECT_EQ(canvas->Ops[3].Args, (std::vector<int>{311, 303}));
    EXPECT_EQ(canvas->Ops[4].Args, (std::vector<int>{311, 183}));
    EXPECT_EQ(canvas->Ops[5].Args, (std::vector<int>{311, 263}));
}

TEST_F(WarDrawingTest, FilledSectorIsAColouredPieUnderABlackOne) {
    drawing->Resize(600, 400);
    drawing->DrawSector(Colors::DarkGrey, Vector3D(0, 0, 0), 20000, 100000, static_cast<float>(kHalfPi),
                        static_cast<float>(kHalfPi), true);
    ASSERT_EQ(canvas->Ops.size(), 2u);
    EXPECT_EQ(canvas->Ops[0].Op, "Pie");
    EXPECT_EQ(canvas->Ops[0].Brush, Colors::DarkGrey);
    EXPECT_EQ(canvas->Ops[0].Pen, Colors::DarkGrey);
    EXPECT_EQ(canvas->Ops[1].Op, "Pie");
    EXPECT_EQ(canvas->Ops[1].Brush, Colors::Black);
    EXPECT_EQ(canvas->Ops[1].Pen, Colors::DarkGrey);
    // Centred on +y (downward): from lower left round to lower right.
    const std::vector<int>& outer = canvas->Ops[0].Args;
    EXPECT_LT(outer[4], 300);
    EXPECT_GT(outer[5], 200);
    EXPECT_GT(outer[6], 300);
    EXPECT_GT(outer[7], 200);
}

TEST_F(WarDrawingTest, FieldAndSelectionGoThroughTheRunningDispatcher) {
    drawing->Resize(623, 567);
    drawing->DrawField();
    drawing->SelectAtPixel(311, 283);
    EXPECT_TRUE(canvas->Ops.empty());

    DispatcherScope scope;
    TTH* tth = MakeTTH("Объект", "6", {{"screenSize", 3000}});
    TProtectedObject near(Vector3D(10000, 0, 0), tth);
    TProtectedObject far(Vector3D(-50000, 0, 0), tth);
    drawing->SelectAtPixel(321, 283);
    EXPECT_EQ(scope->GetSelected(), &near);
    drawing->DrawField();
    // Both buildings, then the selection square of the selected one.
    EXPECT_EQ(canvas->Named("LineTo").size(), 7u * 2 + 4);
    drawing->SelectAtPixel(10, 10);
    EXPECT_EQ(scope->GetSelected(), nullptr);
}

bool operator==(const CanvasOp& a, const CanvasOp& b) {
    return a.Op == b.Op && a.Args == b.Args && a.Pen == b.Pen && a.Brush == b.Brush && a.Font == b.Font &&
           a.BrushSolid == b.BrushSolid && a.Text == b.Text;
}

void DrawEverything(TWarDrawing& drawing, TProtectedObject& object) {
    drawing.Resize(300, 200);
    drawing.DrawField();
    drawing.DrawSector(Colors::Grey, Vector3D(0, 0, 0), 1000, 9000, 1.0f, 2.0f, true);
    drawing.DrawSector(Colors::Grey, Vector3D(0, 0, 0), 1000, 9000, 1.0f, 2.0f, false);
    drawing.DrawClassName(&object);
    drawing.DrawPoint(Colors::Aqua, Vector3D(500, 500, 0));
}

// The window notes a frame under the model lock and paints it afterwards:
// the painting must be the same as drawing straight onto the canvas.
TEST_F(WarDrawingTest, ReplayedNotesPaintWhatDirectDrawingPaints) {
    DispatcherScope scope;
    TProtectedObject object(Vector3D(1000, 2000, 0), MakeTTH("Объект", "6", {{"screenSize", 3000}}));
    object.label = "Склад";
    object.protection = 0.4f;
    scope->SelectAt(object.position);
    for (int i = 0; i < 4; ++i) drawing->ZoomIn();
    DrawEverything(*drawing, object);

    auto notes = std::make_unique<TCanvasRecorder>();
    TCanvasRecorder* recorder = notes.get();
    TWarDrawing noting(std::move(notes));
    for (int i = 0; i < 4; ++i) noting.ZoomIn();
    DrawEverything(noting, object);
    RecordingCanvas replayed;
    recorder->Replay(replayed);
    EXPECT_EQ(replayed.Width(), 300);
    EXPECT_EQ(replayed.Height(), 200);
    ASSERT_GT(canvas->Ops.size(), 20u);
    ASSERT_EQ(replayed.Ops.size(), canvas->Ops.size());
    for (std::size_t i = 0; i < replayed.Ops.size(); ++i)
        EXPECT_TRUE(replayed.Ops[i] == canvas->Ops[i]) << "operation " << i << " " << canvas->Ops[i].Op;

    // A new frame starts from nothing.
    noting.Resize(300, 200);
    EXPECT_EQ(recorder->Notes(), 0u);
}

TEST_F(WarDrawingTest, FarAwayPointsStayWithinIntegerRange) {
    drawing->Resize(100, 100);
    for (int i = 0; i < 14; ++i) drawing->ZoomIn();
    drawing->DrawLine(Colors::White, Vector3D(-3e38f, 0, 0), Vector3D(3e38f, 1e30f, 0));
    const auto line = canvas->Named("LineTo");
    ASSERT_EQ(line.size(), 1u);
    EXPECT_GT(line[0].Args[0], 0);
    EXPECT_GT(line[0].Args[1], 0);
}

}  // namespace

// "Show all objects": the view centres on the placed objects and takes the
// largest zoom step at which they fit with a margin; with nothing placed it
// goes back to the initial view.
TEST_F(WarDrawingTest, FitToObjectsCentresAndTakesTheLargestStepThatFits) {
    struct Marker : TPlaceableObject {
        using TPlaceableObject::TPlaceableObject;
        void Draw(IDrawing*) override {}
    };
    drawing->Resize(800, 600);
    drawing->ZoomIn();
    drawing->Pan(40, 40);
    drawing->FitToObjects();
    EXPECT_DOUBLE_EQ(drawing->Scale(), TWarDrawing::kInitialScale);
    EXPECT_NEAR(drawing->PixelX(0), 400, 1);

    DispatcherScope scope;
    Marker west(Vector3D(-5000, 0, 0), MakeTTH("A", "3"));
    Marker east(Vector3D(5000, 2000, 0), MakeTTH("B", "3"));
    drawing->FitToObjects();
    // 10 km across 90 % of 800 pixels: 0.072 pixels a metre at most.
    EXPECT_DOUBLE_EQ(drawing->Scale(), 0.064);
    EXPECT_NEAR(drawing->PixelX(0), 400, 1);
    EXPECT_NEAR(drawing->PixelY(1000), 300, 1);
    EXPECT_GE(drawing->PixelX(-5000), 0);
    EXPECT_LE(drawing->PixelX(5000), 800);

    // A name too long for the room right of the symbol at the field's edge
    // is written whole on its other side, inside the field.
    const std::string name(40, 'N');
    east.SetName(name);
    drawing->FitToObjects();
    drawing->DrawField();
    const auto& placed = drawing->PlacedLabels();
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(placed[0].Text, name);
    EXPECT_TRUE(placed[0].Box.Inside(TLabelBox{0, 0, 800, 600}));
}

namespace {
// 7 by 13 pixels a character, as the drawing assumes without a canvas font.
std::pair<int, int> SevenByThirteen(const std::string& text) {
    int characters = 0;
    for (const char byte : text) characters += (static_cast<unsigned char>(byte) & 0xC0) != 0x80 ? 1 : 0;
    return {characters * 7, 13};
}

TLabelRequest Request(TLabelBox symbol, std::string text, TLabelRank rank = TLabelRank::Other) {
    TLabelRequest request;
    request.Symbol = symbol;
    request.Text = std::move(text);
    request.Rank = rank;
    return request;
}

void ExpectApart(const std::vector<TPlacedLabel>& placed, const TLabelBox& field) {
    for (std::size_t i = 0; i < placed.size(); ++i) {
        EXPECT_TRUE(placed[i].Box.Inside(field)) << placed[i].Text;
        for (std::size_t j = i + 1; j < placed.size(); ++j)
            EXPECT_FALSE(placed[i].Box.Intersects(placed[j].Box)) << placed[i].Text << " / " << placed[j].Text;
    }
}
}  // namespace

// Labels piled on one spot (as "c = 1.00" of neighbouring targets) are
// spread around it; those without room are left out, never written over
// another.
TEST(LabelPlacement, LabelsOnOneSpotAreSpreadOrLeftOut) {
    const TLabelBox field{0, 0, 400, 300};
    std::vector<TLabelRequest> requests;
    for (int i = 0; i < 12; ++i) requests.push_back(Request({190, 140, 200, 150}, "c = 1.00"));
    const auto placed = PlaceLabels(requests, field, SevenByThirteen);
    EXPECT_GE(placed.size(), 3u);
    EXPECT_LT(placed.size(), requests.size());
    ExpectApart(placed, field);
}

// Where only one label has room, the most important one gets it, whatever
// the order of the requests; one that does not fit whole is shortened on a
// character's boundary.
TEST(LabelPlacement, TheMostImportantLabelIsKeptAndOthersShortened) {
    const struct {
        const char* Name;
        TLabelBox Field;
        std::vector<TLabelRequest> Requests;
        std::vector<std::string> Texts;  // placed, in the order placed
    } cases[] = {
        {"rank over order",
         {0, 0, 100, 20},
         {Request({0, 0, 10, 10}, "склад"), Request({0, 0, 10, 10}, "ЗРК-1", TLabelRank::Selected)},
         {"ЗРК-1"}},
        {"shortened to fit", {0, 0, 60, 14}, {Request({0, 0, 10, 10}, "Аэродром 12")}, {"Аэрод…"}},
        {"no room at all", {0, 0, 12, 12}, {Request({0, 0, 10, 10}, "Цель")}, {}},
        {"targets before other names",
         {0, 0, 80, 14},
         {Request({0, 0, 10, 10}, "имя"), Request({0, 0, 10, 10}, "c = 1.00", TLabelRank::Target)},
         {"c = 1.00"}},
    };
    for (const auto& one : cases) {
        SCOPED_TRACE(one.Name);
        const auto placed = PlaceLabels(one.Requests, one.Field, SevenByThirteen);
        std::vector<std::string> texts;
        for (const TPlacedLabel& label : placed) texts.push_back(label.Text);
        EXPECT_EQ(texts, one.Texts);
        ExpectApart(placed, one.Field);
    }
}
