// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QSettings>
#include <QSlider>
#include <QToolButton>
#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "core/Dispatcher.h"
#include "core/SeriesResults.h"
#include "series/RunReplay.h"
#include "support/TestSupport.h"
#include "ui/Timeline.h"

using testing_support::FieldState;
using testing_support::FieldStateOf;
using testing_support::SteppedRun;
using ui_testing::ModalWatcher;
using ui_testing::WaitUntil;

namespace {

const std::string kDemo = KELMORA_SOURCE_DIR "/scenarios/demo";

FieldState StateOnMap(TMainWindow& window) {
    TDispatcherAccess dispatcher(window.WatchedRun());
    if (!dispatcher) return FieldState{};
    return FieldStateOf(*window.WatchedRun(), *dispatcher.Get());
}

// The demo's run loaded afresh on this thread and stepped to the time.
FieldState SteppedDirectly(const TRandomStart& start, unsigned time) {
    return SteppedRun(TScenarioFile(kDemo, "war.ini"), start, time);
}

// A window over the demo scenario, its runs unpaced (the speed bar at its
// fastest), its statistics windows closed as they come.
class TimelineTest : public ::testing::Test {
protected:
    TimelineTest() : previous(QDir::currentPath()) {
        QSettings().remove("scenario/folders");
        window.TimeTrack->setValue(window.TimeTrack->maximum());
        window.show();
    }
    ~TimelineTest() override {
        window.StopButtonClick();
        QDir::setCurrent(previous);
        QSettings().remove("scenario/folders");
    }

    // Plays the window's own run to its end.
    void PlayToTheEnd() {
        ASSERT_TRUE(window.OpenScenarioFolder(QString::fromStdString(kDemo)));
        window.PlayButton->click();
        ASSERT_TRUE(WaitUntil([&] { return !window.IsRunning(); }, 60000));
        ASSERT_TRUE(window.ShownRun().has_value());
        ASSERT_NE(window.LastRunRecord(), nullptr);
        ASSERT_TRUE(window.LastRunRecord()->Error.empty()) << window.LastRunRecord()->Error;
    }

    QString previous;
    ModalWatcher modals;
    TMainWindow window;
};

// The clock reads as hours, minutes and seconds: 45 min 58 s is "0:45:58",
// never "00:45.58", which reads as a decimal.
TEST(ModelTime, ReadsAsHoursMinutesAndSeconds) {
    const struct {
        unsigned Milliseconds;
        const char* Text;
    } cases[] = {{0, "0:00:00"},       {999, "0:00:00"},       {2758000, "0:45:58"},
                 {3600000, "1:00:00"}, {36061000, "10:01:01"}, {4294967295u, "1193:02:47"}};
    for (const auto& one : cases) EXPECT_EQ(FormatModelTime(one.Milliseconds), one.Text) << one.Milliseconds;
}

// A folder whose scenario does not load is refused when it is opened, with
// the place of the fault, and stays out of the recent folders; a good one
// shows its objects where they start before Play.
TEST_F(TimelineTest, OpeningChecksTheScenarioAndShowsItsObjectsAtTimeZero) {
    testing_support::TempDir dir;
    const std::string good = testing_support::ReadFile(kDemo + "/war.ini");
    std::string broken = good;
    const std::size_t key = broken.find("X = 70000");
    ASSERT_NE(key, std::string::npos);
    broken.replace(key, 9, "X = \"far east\"");
    QDir().mkdir("broken");
    testing_support::WriteFile("broken/war.ini", broken);
    const QString before = QDir::currentPath();

    EXPECT_FALSE(window.OpenScenarioFolder("broken"));
    EXPECT_EQ(QDir::currentPath(), before);
    EXPECT_TRUE(TMainWindow::RecentFolders().isEmpty());
    ASSERT_EQ(modals.Titles.size(), 1u);
    for (const char* part : {"war.ini", "X", "far east"})
        EXPECT_TRUE(modals.Texts[0].contains(part)) << part << " in " << modals.Texts[0].toStdString();
    EXPECT_EQ(window.ObjectsList->count(), 0);

    EXPECT_TRUE(window.OpenScenarioFolder(QString::fromStdString(kDemo)));
    EXPECT_EQ(modals.Titles.size(), 1u);
    EXPECT_EQ(TMainWindow::RecentFolders(), QStringList{QDir(QString::fromStdString(kDemo)).absolutePath()});
    EXPECT_FALSE(window.IsRunning());
    EXPECT_TRUE(window.PlayButton->isEnabled());
    const FieldState shown = StateOnMap(window);
    EXPECT_EQ(shown, SteppedDirectly(TRandomStart{TRandomKind::Classic, TRun::Current().Random.State, 0, 0}, 0));
    EXPECT_GT(shown.Objects.size(), 5u);
    EXPECT_GT(window.ObjectsList->count(), 5);
    window.RedrawTimerTimer();
    const QImage& image = window.FieldImage();
    int lit = 0;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2) lit += image.pixel(x, y) != qRgb(0, 0, 0) ? 1 : 0;
    EXPECT_GT(lit, 50);
}

// After the end, the timeline shows the run at any time as the run stepped
// there directly shows it: back (a new run from the start), on (the held run
// goes on) and to the situation after the last event.
TEST_F(TimelineTest, TheTimelineShowsTheRunAsItStoodAtEachTime) {
    PlayToTheEnd();
    const TRandomStart start = window.ShownRun()->Start;
    const auto end = static_cast<unsigned>(window.Timeline->Slider->maximum());
    ASSERT_GT(end, 60000u);
    EXPECT_TRUE(window.Timeline->isEnabled());
    EXPECT_TRUE(window.FinalAction->isEnabled());
    for (const unsigned time : {end / 2, 60000u, end / 3, end / 3, end - 1, 0u, end}) {
        SCOPED_TRACE(time);
        ASSERT_TRUE(window.SeekTo(time));
        EXPECT_TRUE(window.HeldOnTimeline());
        EXPECT_EQ(StateOnMap(window), SteppedDirectly(start, time));
        EXPECT_EQ(window.Timeline->Time(), time);
    }
    ASSERT_TRUE(window.ShowFinalSituation());
    EXPECT_EQ(StateOnMap(window), SteppedDirectly(start, UINT_MAX));
    EXPECT_EQ(StateOnMap(window).Time, end);
    // Only the window's own run shows statistics: one window so far.
    EXPECT_EQ(modals.Titles.size(), 1u);
}

// Moved back while paused and let go with Play, the run ends with the
// values it had, and its statistics are shown as at the first end.
TEST_F(TimelineTest, PlayGoesOnFromTheTimeChosen) {
    PlayToTheEnd();
    const TRunRecord first = *window.LastRunRecord();
    const TRandomStart start = window.ShownRun()->Start;
    ASSERT_TRUE(window.SeekTo(120000));
    EXPECT_TRUE(window.PlayButton->isEnabled());
    window.PlayButton->click();
    EXPECT_FALSE(window.HeldOnTimeline());
    ASSERT_TRUE(WaitUntil([&] { return !window.IsRunning(); }, 60000));
    ASSERT_NE(window.LastRunRecord(), nullptr);
    EXPECT_EQ(window.LastRunRecord()->Start, start);
    for (const char* label : {kDestroyedTargetsLabel, kBreakthroughLabel, kDurationLabel})
        EXPECT_EQ(window.LastRunRecord()->RunValue(label), first.RunValue(label)) << label;
    EXPECT_EQ(modals.Titles.size(), 2u);

    // Paused in the middle of a run, the timeline works on that run too.
    window.PlayButton->click();
    window.PauseButton->click();
    ASSERT_TRUE(window.Worker()->IsPaused());
    const TRandomStart second = window.ShownRun()->Start;
    ASSERT_TRUE(window.SeekTo(90000));
    EXPECT_EQ(StateOnMap(window), SteppedDirectly(second, 90000));
    ASSERT_TRUE(window.SeekTo(30000));
    EXPECT_EQ(StateOnMap(window), SteppedDirectly(second, 30000));

    // Let go, it ends as the run does, and the next Play goes on from the
    // generator state that run ends with, as if it had never been moved.
    window.PlayButton->click();
    ASSERT_TRUE(WaitUntil([&] { return !window.IsRunning(); }, 60000));
    TRunReplay straight(TRunSettings{TScenarioFile(kDemo, "war.ini")}, TRunIdentity{1, second}, nullptr);
    straight.RunAll();
    ASSERT_NE(straight.Runner().LastRecord(), nullptr);
    EXPECT_EQ(straight.Runner().LastRecord()->Values.size(), window.LastRunRecord()->Values.size());
    EXPECT_EQ(TRun::Current().Random.State, straight.FinalStream().State);
    EXPECT_EQ(modals.Titles.size(), 3u);
}

}  // namespace
