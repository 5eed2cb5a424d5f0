// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// ui/: the windows, the Qt front end over the model. Uses every folder of the
// model, never batch/.

#include <QMainWindow>
#include <atomic>
#include <memory>
#include <optional>
#include <vector>

#include "core/WarStatistics.h"
#include "scenario/Warthread.h"
#include "series/RunReplay.h"
#include "series/SeriesRunner.h"
#include "ui/ObjectRef.h"
#include "ui/RunTable.h"
#include "ui/ScenarioFolder.h"
#include "ui/Statwnd.h"

class QAction;
class QLabel;
class QMenu;
class QListWidget;
class QPushButton;
class QSlider;
class QSplitter;
class QTimer;
class QToolBar;
class QToolButton;
class TCanvasRecorder;
class TPaintBox;
class TQImageCanvas;
class TRowsView;
class TTimelineBar;
class TStudyMenu;
class TWarDrawing;

// Routes the worker's calls into this thread's Qt event loop; called once on
// the user-interface thread before the first run.
void InstallUiCallsHook();

// The model time as hours, minutes and seconds, ч:мм:сс: "0:45:58" (a
// minute and seconds written "45.58" read as a decimal beside "45.98 мин").
QString FormatModelTime(unsigned milliseconds);

// Wall-clock milliseconds per model second for a position of the speed
// track bar: trunc(e^((maximum - position) * 8 / maximum) * 0.75).
int TimeScaleForTrack(int position, int maximum);

// The control desk: starts, pauses and stops one run on a worker thread,
// sets its speed, draws the field every 100 ms with the model time, lists
// the named objects with the rows of the selected one, opens information
// windows, the batch options and the about box, and shows the statistics
// when a run ends. Every read of the model holds the model lock.
//
// The run on the map can be moved along a timeline while it is paused or
// after its end: the same run is set up again from its start, run unpaced
// and unseen to the time, and held there; the pause, or Play while it is
// held, goes on from there at the speed of the bar.
class TMainWindow : public QMainWindow, public IReportKeeper, public IRunReplayer, public IScenarioFolderOwner {
    Q_OBJECT
public:
    // The runs read the scenario of startFolder until another one is opened;
    // empty: the folder the program was started in.
    explicit TMainWindow(QWidget* parent = nullptr, const QString& startFolder = QString());
    ~TMainWindow() override;

    void UpdateControls();
    void PlayButtonClick();
    void PauseButtonClick();
    void StopButtonClick();
    void StatButtonClick();
    void ZoomInButtonClick();
    void ZoomOutButtonClick();
    // The "About" menu item and tool button: shows the about box.
    void N9Click();
    void TimeTrackChange();
    // The speed bar's pace: milliseconds per model second.
    int CurrentTimeScale() const { return timeScale.load(); }
    void RedrawTimerTimer();
    void UpdateButtonClick();
    void ObjectsListClick();
    void ObjectsListDblClick();
    void WarFieldPaint(QPainter& painter);
    void WarFieldMouseDown(Qt::MouseButton button, int x, int y);
    void WarFieldMouseMove(int x, int y);
    void WarFieldMouseUp(Qt::MouseButton button, int x, int y);
    // A double click on an object opens its information window.
    void WarFieldDoubleClick(int x, int y);
    // The name and first values of the object under the pixel, empty when
    // there is none.
    QString FieldToolTip(int x, int y);

    // Makes the folder the scenario folder of the next runs (its war.ini is
    // read at the start of each) and lists it first among the recent ones.
    // The scenario is read and loaded at once, and the field shows its
    // objects at time zero. A folder without war.ini, a scenario that fails
    // to load, or a run in progress, leaves the scenario as it is and tells
    // the user why; false then.
    bool OpenScenarioFolder(const QString& path);
    void OpenFolderClick();
    // The folder whose war.ini the runs and studies read: the one opened
    // last, or the one the program was started in.
    QString ScenarioFolder() const override { return scenarioFolder; }
    // Saves the report of the results last shown.
    void SaveReportClick();
    bool SaveReportTo(const QString& path);
    void FitClick();
    void FormatClick();
    void KeepReport(std::string reportBytes) override;
    // The scenario folders opened, the latest first.
    static QStringList RecentFolders();
    // Puts the folder first among the recent ones.
    static void AddRecentFolder(const QString& folder);

    // Replays the run of a series on the map, paced, from its start; its
    // statistics are not shown again. Not while a run goes on.
    bool ReplayRun(const TRunIdentity& run) override;
    // Moves the run on the map to the model time: the run is set up again
    // from its start, run unpaced to the time and held there. False when no
    // run was shown yet or the run failed before the time.
    bool SeekTo(unsigned milliseconds);
    // The situation after the run's last event.
    bool ShowFinalSituation();
    // The run the map shows or showed last, if any.
    const std::optional<TRunIdentity>& ShownRun() const { return shownRun; }
    // Whether the run on the map waits on the timeline.
    bool HeldOnTimeline() const;
    // The record of the last run of the map that ended, stopped or not.
    const TRunRecord* LastRunRecord() const { return Runner() ? Runner()->LastRecord() : nullptr; }

    bool IsRunning() const { return running; }
    TWarThread* Worker() const { return Runner() ? Runner()->Worker() : nullptr; }
    // The run the map and the object list show: the worker's while one is
    // held, else the window thread's own run (empty unless something, a
    // test for one, builds a model there).
    TRun* WatchedRun() const {
        TWarThread* worker = Worker();
        return worker ? &worker->Run() : &TRun::Current();
    }
    TWarDrawing& Drawing() { return *drawing; }
    // The picture last drawn, as it is copied to the field.
    const QImage& FieldImage();

    QToolBar* ToolBar1;
    QToolButton* PlayButton;
    QToolButton* PauseButton;
    QToolButton* StopButton;
    QToolButton* StatButton;
    QAction* CompareAction;  // the comparison of variants, as in the menu of studies
    QToolButton* ZoomInButton;
    QToolButton* ZoomOutButton;
    QToolButton* ToolButton5;  // "О программе": the about box
    TPaintBox* WarField;
    QWidget* Panel1;
    QListWidget* ObjectsList;
    TRowsView* ObjectView;
    QPushButton* UpdateButton;
    QLabel* Label1;  // "Время:", the caption of TimeLabel
    QLabel* TimeLabel;
    QSlider* TimeTrack;
    QLabel* SpeedLabel;
    QTimer* RedrawTimer;
    QSplitter* FieldSplitter;  // the map beside the panel of objects
    QSplitter* ListSplitter;   // the object list over the rows of the selected one
    QLabel* ScenarioLabel;
    QLabel* VersionLabel;
    TTimelineBar* Timeline;

    // The menu bar: its actions act through the tool bar buttons, so that
    // they are enabled when the buttons are.
    QMenu* RecentMenu;
    QAction* OpenFolderAction;
    QAction* SaveReportAction;
    QAction* QuitAction;
    QAction* PlayAction;
    QAction* PauseAction;
    QAction* StopAction;
    QAction* BatchAction;        // "Серия прогонов…", in the menu of studies
    TStudyMenu* Studies;         // the menu "Исследование": series, sweep, comparison
    QAction* TimeBackAction;     // the timeline a step back
    QAction* TimeForwardAction;  // the timeline a step on
    QAction* FinalAction;        // the situation after the last event
    QAction* ZoomInAction;
    QAction* ZoomOutAction;
    QAction* FitAction;
    QAction* NamesAction;   // object names on the map
    QAction* LegendAction;  // the legend of symbols and colours
    QAction* RefreshAction;
    QAction* FormatAction;
    QAction* AboutAction;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The worker of a new run, created suspended.
    virtual std::unique_ptr<TWarThread> CreateWorker();

private:
    // Notes whether the run got as far as executing an event, that is,
    // whether its scenario loaded.
    class TRunWatch : public IRunObserver {
    public:
        void Reset() {
            Stepped.store(false);
            Time.store(0);
        }
        bool Loaded() const { return Stepped.load(); }
        // The model time of the last event, which a fast run may reach
        // between two redraws.
        unsigned LastTime() const { return Time.load(); }
        void EventExecuted(unsigned time, const char*, TWarObject*) override {
            Stepped.store(true, std::memory_order_relaxed);
            Time.store(time, std::memory_order_relaxed);
        }

    private:
        std::atomic<bool> Stepped{false};
        std::atomic<unsigned> Time{0};
    };

    void CreateToolBar();
    void CreateMenus();
    void RestoreViewSettings();
    void SaveViewSettings() const;
    void SyncMenuActions();
    void FillRecentMenu();
    void ShowScenarioFolder();
    QWidget* CreateRightPanel();
    QWidget* CreateBottomStrip();
    void ConnectHandlers();
    void RunEnded();
    void StopRun();
    // The window's own series, or the replay while one is held.
    TSeriesRunner* Runner() const { return replay ? &replay->Runner() : runner.get(); }
    // Sets up the run again, held after the time when one is given, paced
    // from its start otherwise; tells the user of a failure before the hold.
    bool StartReplay(const TRunIdentity& run, std::optional<unsigned> holdAfter, bool ownRun);
    void DropReplay();
    bool CheckScenario(const QString& folder);
    void UpdateTimeline();
    void StepTimeline(int milliseconds);
    void PanTo(int x, int y);
    void EndDrag();
    int SelectedEntry() const;
    // Selects in the list the object selected on the map, which shows its
    // rows; false when it is not listed.
    bool SelectListedObject();
    void PaintRecordedFrame();
    void RefreshObjectRows();

    // The drawing notes the frame while the model lock is held; the picture
    // is painted from the notes after the lock is released.
    TCanvasRecorder* recorder;
    std::unique_ptr<TWarDrawing> drawing;
    std::unique_ptr<TQImageCanvas> picture;
    // Declared before the runner, whose worker uses them, so that they
    // outlive it.
    TRunWatch runWatch;
    QString scenarioFolder;
    // The speed bar's pace of the watched run: milliseconds per model second.
    std::atomic<int> timeScale{40};
    // The series of one paced run; kept after the run with its worker until
    // the next run or a stop.
    std::unique_ptr<TSeriesRunner> runner;
    // A run set up again from its start: the scenario at time zero after
    // opening it, a run moved on the timeline, a run of a series replayed.
    // At most one of runner and replay is held.
    std::unique_ptr<TRunReplay> replay;
    // The run the map shows or showed last, for the timeline.
    std::optional<TRunIdentity> shownRun;
    // Whether that run is the window's own (Play), whose statistics are
    // shown at its end, rather than a series' run replayed.
    bool shownRunIsOwn = false;
    // Whether that run was stopped mid-way by the timeline, so that its
    // replay, once at its end, owes the window's generator its end state.
    bool ownRunCutShort = false;
    // The furthest model time that run is known to reach, and whether it
    // ends there.
    unsigned shownRunReached = 0;
    bool shownRunEnded = false;
    bool running = false;
    bool dragging = false;
    Vector3D dragPoint;
    // The object attached to each entry of ObjectsList, in list order.
    std::vector<TObjectRef> listedObjects;
    // The report of the results last shown, as the report file holds it.
    std::string lastReport;
};
