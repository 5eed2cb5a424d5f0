// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/Warwindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QSettings>
#include <QSignalBlocker>
#include <QSlider>
#include <QSplitter>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

#include "core/Encoding.h"
#include "core/PlaceableObject.h"
#include "ui/Aboutwnd.h"
#include "ui/CanvasRecorder.h"
#include "ui/Comparewnd.h"
#include "ui/ErrorBox.h"
#include "ui/Helpwnd.h"
#include "ui/MapOverlay.h"
#include "ui/PaintBox.h"
#include "ui/QImageCanvas.h"
#include "ui/RowsView.h"
#include "ui/ScenarioWarnings.h"
#include "ui/Statwnd.h"
#include "ui/StudyMenu.h"
#include "ui/Timeline.h"
#include "ui/Wardrawing.h"
#include "ui/Warinfo.h"
#include "ui/Warstat.h"
#include "ui/WindowSettings.h"

namespace {
constexpr int kWindowWidth = 866;
constexpr int kWindowHeight = 658;
// Wide enough for the longest row name beside a value.
constexpr int kPanelWidth = 340;
constexpr int kListHeight = 111;
constexpr int kToolButtonWidth = 33;
constexpr int kRedrawPeriod = 100;
constexpr int kTrackMax = 40;
constexpr int kTrackStart = 20;
constexpr int kRecentFolders = 8;
const char* const kRecentFoldersKey = "scenario/folders";
// The clock before a run, in the format of FormatModelTime.
const char* const kNoModelTime = "-:--:--";
// The view as the user left it.
const char* const kNamesKey = "view/names";
const char* const kLegendKey = "view/legend";
const char* const kSpeedKey = "view/speed";

QIcon ToolIcon(const char* themeName, const char* fallback) {
    return QIcon::fromTheme(themeName, QIcon(QString(":/icons/") + fallback));
}

QToolButton* MakeToolButton(QToolBar* bar, const QIcon& icon, const char* hint) {
    auto* button = new QToolButton(bar);
    button->setIcon(icon);
    button->setToolTip(hint);
    button->setAutoRaise(true);
    button->setFixedWidth(kToolButtonWidth);
    bar->addWidget(button);
    return button;
}
}  // namespace

void InstallUiCallsHook() {
    TUiCalls::Install([] {
        QMetaObject::invokeMethod(
            qApp, [] { TUiCalls::DrainPending(); }, Qt::QueuedConnection);
    });
}

QString FormatModelTime(unsigned milliseconds) {
    const auto seconds = static_cast<unsigned>(milliseconds * 0.001);
    char text[32];
    std::snprintf(text, sizeof text, "%d:%02d:%02d", static_cast<int>(seconds / 3600),
                  static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
    return QString::fromLatin1(text);
}

int TimeScaleForTrack(int position, int maximum) {
    const int distance = maximum - position;
    return static_cast<int>(std::exp(distance * 8.0 / maximum) * 0.75);
}

TMainWindow::TMainWindow(QWidget* parent, const QString& startFolder)
    : QMainWindow(parent),
      scenarioFolder(QDir(startFolder.isEmpty() ? QDir::currentPath() : startFolder).absolutePath()) {
    setWindowTitle("Моделирование отражения налета. Kelmora");
    auto notes = std::make_unique<TCanvasRecorder>();
    recorder = notes.get();
    drawing = std::make_unique<TWarDrawing>(std::move(notes));
    drawing->SetWatchedRun([this] { return WatchedRun(); });
    // Texts are placed by their size as the field's picture writes them.
    drawing->SetTextMeasure([probe = std::make_shared<QImage>(1, 1, QImage::Format_RGB32)](const std::string& text) {
        const QFontMetrics metrics(QGuiApplication::font(), probe.get());
        return std::pair<int, int>(metrics.horizontalAdvance(QString::fromStdString(text)), metrics.height());
    });
    picture = std::make_unique<TQImageCanvas>();

    CreateToolBar();
    CreateMenus();
    WarField = new TPaintBox;
    WarField->setMinimumSize(100, 100);
    auto* splitter = new QSplitter(Qt::Horizontal);
    FieldSplitter = splitter;
    splitter->setChildrenCollapsible(false);
    splitter->addWidget(WarField);
    splitter->addWidget(CreateRightPanel());
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 0);
    splitter->setSizes({kWindowWidth - kPanelWidth, kPanelWidth});

    auto* central = new QWidget;
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(splitter, 1);
    Timeline = new TTimelineBar;
    layout->addWidget(Timeline);
    layout->addWidget(CreateBottomStrip());
    setCentralWidget(central);

    RedrawTimer = new QTimer(this);
    RedrawTimer->setInterval(kRedrawPeriod);
    ConnectHandlers();
    RedrawTimer->start();

    resize(kWindowWidth, kWindowHeight);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    RememberWindowLayout(this, "main", {FieldSplitter, ListSplitter});
    RestoreViewSettings();
}

// What the user set up last time: names and legend on the map, the speed.
void TMainWindow::RestoreViewSettings() {
    const QSettings settings;
    NamesAction->setChecked(settings.value(kNamesKey, NamesAction->isChecked()).toBool());
    LegendAction->setChecked(settings.value(kLegendKey, LegendAction->isChecked()).toBool());
    const int speed = settings.value(kSpeedKey, TimeTrack->value()).toInt();
    TimeTrack->setValue(std::clamp(speed, TimeTrack->minimum(), TimeTrack->maximum()));
}

void TMainWindow::SaveViewSettings() const {
    QSettings settings;
    settings.setValue(kNamesKey, NamesAction->isChecked());
    settings.setValue(kLegendKey, LegendAction->isChecked());
    settings.setValue(kSpeedKey, TimeTrack->value());
}

TMainWindow::~TMainWindow() {
    if (running) StopRun();
    runner.reset();
    DropReplay();
}

void TMainWindow::CreateToolBar() {
    ToolBar1 = new QToolBar(this);
    ToolBar1->setMovable(false);
    ToolBar1->setFloatable(false);
    ToolBar1->setIconSize(QSize(20, 20));
    addToolBar(Qt::TopToolBarArea, ToolBar1);
    PlayButton = MakeToolButton(ToolBar1, ToolIcon("media-playback-start", "play.svg"), "Запуск");
    ToolBar1->addSeparator();
    PauseButton = MakeToolButton(ToolBar1, ToolIcon("media-playback-pause", "pause.svg"), "Пауза");
    PauseButton->setCheckable(true);
    StopButton = MakeToolButton(ToolBar1, ToolIcon("media-playback-stop", "stop.svg"), "Останов");
    ToolBar1->addSeparator();
    StatButton = MakeToolButton(ToolBar1, ToolIcon("x-office-spreadsheet", "statistics.svg"), "Серия прогонов");
    CompareAction = ToolBar1->addAction(QIcon(":/icons/compare.svg"), "Сравнение вариантов...");
    ToolBar1->addSeparator();
    ZoomInButton = MakeToolButton(ToolBar1, ToolIcon("zoom-in", "zoom-in.svg"), "Увеличение масштаба");
    ZoomOutButton = MakeToolButton(ToolBar1, ToolIcon("zoom-out", "zoom-out.svg"), "Уменьшение масштаба");
    ToolBar1->addSeparator();
    ToolButton5 = MakeToolButton(ToolBar1, ToolIcon("help-about", "about.svg"), "О программе");
}

QWidget* TMainWindow::CreateRightPanel() {
    Panel1 = new QWidget;
    Panel1->setMinimumWidth(120);
    ObjectsList = new QListWidget;
    ObjectsList->setSelectionMode(QAbstractItemView::SingleSelection);
    ObjectView = new TRowsView;
    auto* splitter = new QSplitter(Qt::Vertical);
    ListSplitter = splitter;
    splitter->setChildrenCollapsible(false);
    splitter->addWidget(ObjectsList);
    splitter->addWidget(ObjectView);
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({kListHeight, kWindowHeight});
    UpdateButton = new QPushButton("Обновить");

    auto* layout = new QVBoxLayout(Panel1);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(splitter, 1);
    layout->addWidget(UpdateButton);
    return Panel1;
}

QWidget* TMainWindow::CreateBottomStrip() {
    auto* strip = new QWidget;
    Label1 = new QLabel("Время:");
    QPalette navy = Label1->palette();
    navy.setColor(QPalette::WindowText, QColor(0, 0, 128));
    Label1->setPalette(navy);
    TimeLabel = new QLabel(kNoModelTime);
    TimeLabel->setToolTip("Текущее время модели, ч:мм:сс");
    TimeLabel->setMinimumWidth(TimeLabel->fontMetrics().horizontalAdvance("000:00:00"));
    TimeTrack = new QSlider(Qt::Horizontal);
    TimeTrack->setToolTip("Скорость моделирования");
    TimeTrack->setRange(0, kTrackMax);
    TimeTrack->setValue(kTrackStart);
    TimeTrack->setPageStep(5);
    TimeTrack->setSingleStep(1);
    TimeTrack->setTickInterval(2);
    TimeTrack->setTickPosition(QSlider::TicksBothSides);
    TimeTrack->setFixedWidth(180);
    // The initial caption ends in a Latin c, as the form has always shown it.
    SpeedLabel = new QLabel("40 мc");
    SpeedLabel->setToolTip("= 1 секунда модели");
    SpeedLabel->setMinimumWidth(SpeedLabel->fontMetrics().horizontalAdvance("00000 мс"));

    auto* layout = new QHBoxLayout(strip);
    layout->setContentsMargins(6, 2, 6, 2);
    layout->addWidget(Label1);
    layout->addWidget(TimeLabel);
    layout->addSpacing(16);
    layout->addWidget(TimeTrack);
    layout->addWidget(SpeedLabel);
    layout->addStretch();
    ScenarioLabel = new QLabel;
    ScenarioLabel->setTextFormat(Qt::PlainText);
    VersionLabel = new QLabel("Kelmora " KELMORA_VERSION);
    VersionLabel->setEnabled(false);
    layout->addWidget(ScenarioLabel);
    layout->addSpacing(16);
    layout->addWidget(VersionLabel);
    ShowScenarioFolder();
    return strip;
}

namespace {
QAction* AddAction(QMenu* menu, const QString& text, const QKeySequence& key = QKeySequence()) {
    QAction* action = menu->addAction(text);
    action->setShortcut(key);
    return action;
}

// The hint of a button names the key of its menu command.
void HintWithKey(QToolButton* button, const QAction* action) {
    const QString key = action->shortcut().toString(QKeySequence::NativeText);
    if (!key.isEmpty()) button->setToolTip(button->toolTip() + " (" + key + ")");
}
}  // namespace

void TMainWindow::CreateMenus() {
    QMenu* file = menuBar()->addMenu("&Файл");
    OpenFolderAction = AddAction(file, "&Открыть папку сценария...", QKeySequence::Open);
    RecentMenu = file->addMenu("&Недавние папки");
    file->addSeparator();
    SaveReportAction = AddAction(file, "&Сохранить отчет...", QKeySequence::Save);
    SaveReportAction->setEnabled(false);
    file->addSeparator();
    QuitAction = AddAction(file, "&Выход", QKeySequence::Quit);

    QMenu* run = menuBar()->addMenu("&Моделирование");
    PlayAction = AddAction(run, "&Запуск", QKeySequence(Qt::CTRL | Qt::Key_R));
    PauseAction = AddAction(run, "&Пауза", QKeySequence(Qt::Key_F8));
    PauseAction->setCheckable(true);
    StopAction = AddAction(run, "&Останов", QKeySequence(Qt::SHIFT | Qt::Key_F8));
    run->addSeparator();
    TimeBackAction = AddAction(run, "Шкала времени &назад", QKeySequence(Qt::CTRL | Qt::Key_Left));
    TimeForwardAction = AddAction(run, "Шкала времени в&перед", QKeySequence(Qt::CTRL | Qt::Key_Right));
    FinalAction = AddAction(run, "&Итоговая обстановка", QKeySequence(Qt::CTRL | Qt::Key_End));
    BatchAction = new QAction(this);
    Studies = new TStudyMenu(this, menuBar()->addMenu("&Исследование"), BatchAction, CompareAction);

    QMenu* view = menuBar()->addMenu("&Вид");
    ZoomInAction = AddAction(view, "&Увеличить", QKeySequence::ZoomIn);
    // Ctrl++ needs Shift on most keyboards; the key of + without it works too.
    ZoomInAction->setShortcuts({QKeySequence(QKeySequence::ZoomIn), QKeySequence(Qt::CTRL | Qt::Key_Equal)});
    ZoomOutAction = AddAction(view, "У&меньшить", QKeySequence::ZoomOut);
    FitAction = AddAction(view, "&Показать все объекты", QKeySequence(Qt::CTRL | Qt::Key_0));
    view->addSeparator();
    NamesAction = AddAction(view, "&Имена объектов", QKeySequence(Qt::CTRL | Qt::Key_N));
    NamesAction->setCheckable(true);
    NamesAction->setChecked(drawing->NamesShown());
    LegendAction = AddAction(view, "&Легенда", QKeySequence(Qt::CTRL | Qt::Key_L));
    LegendAction->setCheckable(true);
    LegendAction->setChecked(true);
    view->addSeparator();
    RefreshAction = AddAction(view, "&Обновить список объектов", QKeySequence::Refresh);

    QMenu* help = menuBar()->addMenu("&Справка");
    FormatAction = AddAction(help, "&Формат сценария", QKeySequence::HelpContents);
    AboutAction = AddAction(help, "&О программе...");

    HintWithKey(PlayButton, PlayAction);
    HintWithKey(PauseButton, PauseAction);
    HintWithKey(StopButton, StopAction);
    HintWithKey(StatButton, BatchAction);
    HintWithKey(ZoomInButton, ZoomInAction);
    HintWithKey(ZoomOutButton, ZoomOutAction);
    for (QToolButton* button : {PlayButton, PauseButton, StopButton, StatButton}) button->installEventFilter(this);
}

// The run commands click their buttons, which do nothing while disabled;
// the actions show the buttons' state.
void TMainWindow::SyncMenuActions() {
    PlayAction->setEnabled(PlayButton->isEnabled());
    PauseAction->setEnabled(PauseButton->isEnabled());
    PauseAction->setChecked(PauseButton->isChecked());
    StopAction->setEnabled(StopButton->isEnabled());
    BatchAction->setEnabled(StatButton->isEnabled());
    OpenFolderAction->setEnabled(PlayButton->isEnabled());
    RecentMenu->setEnabled(PlayButton->isEnabled());
}

bool TMainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::EnabledChange) SyncMenuActions();
    return QMainWindow::eventFilter(watched, event);
}

void TMainWindow::ConnectHandlers() {
    connect(OpenFolderAction, &QAction::triggered, this, &TMainWindow::OpenFolderClick);
    connect(RecentMenu, &QMenu::aboutToShow, this, &TMainWindow::FillRecentMenu);
    connect(SaveReportAction, &QAction::triggered, this, &TMainWindow::SaveReportClick);
    connect(QuitAction, &QAction::triggered, this, &QWidget::close);
    connect(PlayAction, &QAction::triggered, PlayButton, &QToolButton::click);
    connect(PauseAction, &QAction::triggered, PauseButton, &QToolButton::click);
    connect(StopAction, &QAction::triggered, StopButton, &QToolButton::click);
    connect(BatchAction, &QAction::triggered, StatButton, &QToolButton::click);
    connect(TimeBackAction, &QAction::triggered, this, [this] { StepTimeline(-TTimelineBar::kPage / 6); });
    connect(TimeForwardAction, &QAction::triggered, this, [this] { StepTimeline(TTimelineBar::kPage / 6); });
    connect(FinalAction, &QAction::triggered, this, &TMainWindow::ShowFinalSituation);
    Timeline->OnSeek = [this](unsigned milliseconds) { SeekTo(milliseconds); };
    Timeline->OnFinal = [this] { ShowFinalSituation(); };
    connect(ZoomInAction, &QAction::triggered, this, &TMainWindow::ZoomInButtonClick);
    connect(ZoomOutAction, &QAction::triggered, this, &TMainWindow::ZoomOutButtonClick);
    connect(FitAction, &QAction::triggered, this, &TMainWindow::FitClick);
    connect(NamesAction, &QAction::toggled, this, [this](bool shown) {
        drawing->ShowNames(shown);
        RedrawTimerTimer();
    });
    connect(LegendAction, &QAction::toggled, WarField, qOverload<>(&QWidget::update));
    connect(RefreshAction, &QAction::triggered, UpdateButton, &QPushButton::click);
    connect(FormatAction, &QAction::triggered, this, &TMainWindow::FormatClick);
    connect(AboutAction, &QAction::triggered, this, &TMainWindow::N9Click);
    connect(PauseButton, &QToolButton::toggled, this, &TMainWindow::SyncMenuActions);
    connect(PlayButton, &QToolButton::clicked, this, &TMainWindow::PlayButtonClick);
    connect(PauseButton, &QToolButton::clicked, this, &TMainWindow::PauseButtonClick);
    connect(StopButton, &QToolButton::clicked, this, &TMainWindow::StopButtonClick);
    connect(StatButton, &QToolButton::clicked, this, &TMainWindow::StatButtonClick);
    connect(ZoomInButton, &QToolButton::clicked, this, &TMainWindow::ZoomInButtonClick);
    connect(ZoomOutButton, &QToolButton::clicked, this, &TMainWindow::ZoomOutButtonClick);
    connect(ToolButton5, &QToolButton::clicked, this, &TMainWindow::N9Click);
    connect(TimeTrack, &QSlider::valueChanged, this, &TMainWindow::TimeTrackChange);
    connect(RedrawTimer, &QTimer::timeout, this, &TMainWindow::RedrawTimerTimer);
    connect(UpdateButton, &QPushButton::clicked, this, &TMainWindow::UpdateButtonClick);
    connect(ObjectsList, &QListWidget::itemSelectionChanged, this, &TMainWindow::ObjectsListClick);
    connect(ObjectsList, &QListWidget::itemClicked, this, &TMainWindow::ObjectsListClick);
    connect(ObjectsList, &QListWidget::itemDoubleClicked, this, &TMainWindow::ObjectsListDblClick);
    WarField->OnPaint = [this](QPainter& painter) { WarFieldPaint(painter); };
    WarField->OnMouseDown = [this](Qt::MouseButton button, int x, int y) { WarFieldMouseDown(button, x, y); };
    WarField->OnMouseMove = [this](int x, int y) { WarFieldMouseMove(x, y); };
    WarField->OnMouseUp = [this](Qt::MouseButton button, int x, int y) { WarFieldMouseUp(button, x, y); };
    WarField->OnDoubleClick = [this](int x, int y) { WarFieldDoubleClick(x, y); };
    WarField->OnToolTip = [this](int x, int y) { return FieldToolTip(x, y); };
}

std::unique_ptr<TWarThread> TMainWindow::CreateWorker() { return std::make_unique<TWarThread>(); }

const QImage& TMainWindow::FieldImage() { return picture->Image(); }

void TMainWindow::PaintRecordedFrame() { recorder->Replay(*picture); }

void TMainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    UpdateControls();
}

void TMainWindow::closeEvent(QCloseEvent* event) {
    SaveViewSettings();
    if (running) StopRun();
    event->accept();
}

void TMainWindow::UpdateControls() {
    // Play goes on with a run held on the timeline; otherwise it starts one.
    PlayButton->setEnabled(!running || HeldOnTimeline());
    PauseButton->setEnabled(running);
    StopButton->setEnabled(running);
    StatButton->setEnabled(!running);
    PauseButton->setChecked(running && Runner() && Runner()->IsPaused());
    UpdateTimeline();
    UpdateButtonClick();
}

bool TMainWindow::HeldOnTimeline() const {
    TWarThread* worker = Worker();
    return running && worker && worker->Held();
}

void TMainWindow::PlayButtonClick() {
    if (HeldOnTimeline()) {
        PauseButtonClick();
        return;
    }
    if (running) return;
    DropReplay();
    runner.reset();
    runWatch.Reset();
    TSeriesSettings settings;
    settings.TimeScale = &timeScale;
    settings.Run.Scenario = ScenarioFileIn(scenarioFolder);
    settings.Run.Observer = &runWatch;
    runner = std::make_unique<TSeriesRunner>(settings);
    runner->SetWorkerFactory([this] { return CreateWorker(); });
    runner->OnSeriesEnd = [this](TSeriesRunner::TOutcome) { RunEnded(); };
    TimeTrackChange();
    TimeLabel->setText(FormatModelTime(0));
    // The file may have changed since it was opened: it is read at every run.
    ShowScenarioWarnings(this, ScenarioFileIn(scenarioFolder));
    running = true;
    runner->Start();
    shownRun = TRunIdentity{1, runner->RunStart()};
    shownRunIsOwn = true;
    ownRunCutShort = false;
    shownRunReached = 0;
    shownRunEnded = false;
    UpdateControls();
}

void TMainWindow::PauseButtonClick() {
    TSeriesRunner* active = Runner();
    if (running && active) {
        const bool resume = active->IsPaused();
        // A run moved on the timeline went there unpaced; it goes on at the
        // speed of the bar.
        if (resume && active->Worker()) {
            TimeTrackChange();
            active->Worker()->SetTimeScale(&timeScale);
        }
        active->SetPaused(!resume);
    }
    UpdateControls();
}

void TMainWindow::StopButtonClick() {
    if (running) StopRun();
}

// The stopped run adds nothing, and its end notification, handled while the
// runner waits for it, shows no statistics.
void TMainWindow::StopRun() {
    if (TSeriesRunner* active = Runner()) active->Cancel();
    runner.reset();
    replay.reset();
}

void TMainWindow::DropReplay() {
    if (!replay) return;
    replay->Runner().OnSeriesEnd = nullptr;
    replay.reset();
}

// The end of the run, stopped or not, from the runner's end notification.
void TMainWindow::RunEnded() {
    running = false;
    // A window that holds the mouse would keep it from the statistics.
    EndDrag();
    // The last redraw may have come well before the run's last event.
    if (runWatch.Loaded()) {
        TimeLabel->setText(FormatModelTime(runWatch.LastTime()));
        shownRunReached = std::max(shownRunReached, runWatch.LastTime());
    }
    const TRunRecord* last = Runner()->LastRecord();
    const std::string error = last ? last->Error : std::string();
    if (last && !last->Stopped && error.empty()) {
        shownRunEnded = true;
        Timeline->ShowTime(shownRunReached);
        // The window's own run, cut short on the timeline and run again to
        // its end: the next Play goes on where the run ended, as after a
        // run never moved.
        if (replay && ownRunCutShort) {
            TRun::Current().Random = replay->FinalStream();
            ownRunCutShort = false;
        }
    }
    if (!error.empty()) ShowError(this, error, last->Place);
    // Null after a stop. A failed run is the whole series here: its figures
    // are zeros that would read as a result, so none are shown. A series'
    // run replayed has its figures in that series' window already.
    std::unique_ptr<TWarStatistics> record = Runner()->TakeStatistics();
    if (record && error.empty() && shownRunIsOwn) {
        TStatWindow window(this);
        window.exec();
    }
    record.reset();
    UpdateControls();
}

// The map goes on being drawn while the dialog is open: a run of the series
// replayed from its statistics plays there meanwhile.
void TMainWindow::StatButtonClick() {
    ShowBatchOptions(this);
    WarField->update();
}

void TMainWindow::ZoomInButtonClick() { drawing->ZoomIn(); }

void TMainWindow::ZoomOutButtonClick() { drawing->ZoomOut(); }

void TMainWindow::N9Click() {
    TAboutWindow about(this);
    about.exec();
}

void TMainWindow::TimeTrackChange() {
    timeScale = TimeScaleForTrack(TimeTrack->value(), TimeTrack->maximum());
    SpeedLabel->setText(QString::number(timeScale.load()) + " мс");
}

void TMainWindow::RedrawTimerTimer() {
    drawing->Resize(WarField->width(), WarField->height());
    bool haveTime = false;
    unsigned time = 0;
    {
        TDispatcherAccess dispatcher(WatchedRun());
        if (dispatcher) {
            dispatcher->DrawObjects(drawing.get());
            drawing->DrawNames();
            time = dispatcher->GetTime();
            haveTime = true;
        }
    }
    PaintRecordedFrame();
    // Only this window's own run: a sweep running meanwhile has its own time.
    if (haveTime && (running || replay)) TimeLabel->setText(FormatModelTime(time));
    if (haveTime && running) {
        shownRunReached = std::max(shownRunReached, time);
        Timeline->SetExtent(shownRunReached, shownRunEnded);
        if (!Runner()->IsPaused()) Timeline->ShowTime(time);
    }
    WarField->update();
    if (running) RefreshObjectRows();
}

// The rows of the selected object and of the open information windows
// follow the run.
void TMainWindow::RefreshObjectRows() {
    ObjectsListClick();
    for (TObjectInfoForm* form : findChildren<TObjectInfoForm*>())
        if (form->isVisible()) form->BitBtn1Click();
}

void TMainWindow::WarFieldPaint(QPainter& painter) {
    if (!RedrawTimer->isActive()) {
        painter.fillRect(WarField->rect(), Qt::black);
        return;
    }
    // A frame is drawn here only when the field changed size since the last
    // tick; otherwise the tick's picture is copied as it is.
    if (picture->Width() != WarField->width() || picture->Height() != WarField->height()) {
        drawing->Resize(WarField->width(), WarField->height());
        drawing->DrawField();
        PaintRecordedFrame();
    }
    painter.drawImage(0, 0, picture->Image());
    if (LegendAction->isChecked()) DrawLegend(painter, WarField->rect());
    DrawScaleBar(painter, WarField->rect(), drawing->Scale());
}

void TMainWindow::WarFieldMouseDown(Qt::MouseButton button, int x, int y) {
    if (button == Qt::LeftButton) {
        drawing->SelectAtPixel(x, y);
        // The list and the rows follow the map.
        SelectListedObject();
    } else if (button == Qt::RightButton) {
        dragging = true;
        dragPoint = Vector3D(static_cast<float>(x), static_cast<float>(y), 0.0f);
        // The drag goes on when the mouse leaves the field.
        WarField->grabMouse();
    }
}

bool TMainWindow::SelectListedObject() {
    int entry = -1;
    {
        TDispatcherAccess dispatcher(WatchedRun());
        if (!dispatcher) return false;
        const TPlaceableObject* selected = dispatcher->GetSelected();
        for (std::size_t i = 0; selected && i < listedObjects.size(); ++i)
            if (listedObjects[i].Object == selected && listedObjects[i].HeldBy(*dispatcher.Get()))
                entry = static_cast<int>(i);
    }
    if (entry < 0) return false;
    ObjectsList->setCurrentRow(entry);
    ObjectsListClick();
    return true;
}

void TMainWindow::WarFieldDoubleClick(int x, int y) {
    drawing->SelectAtPixel(x, y);
    if (SelectListedObject()) ObjectsListDblClick();
}

QString TMainWindow::FieldToolTip(int x, int y) {
    TDispatcherAccess dispatcher(WatchedRun());
    if (!dispatcher) return QString();
    // The object SelectAt would take, found without selecting it.
    const Vector3D point = drawing->WorldAt(x, y);
    const TPlaceableObject* found = nullptr;
    double foundDistance = 0;
    for (TWarObject* object : dispatcher->Run().Objects) {
        const TPlaceableObject* placeable = object->AsPlaceable();
        if (!placeable) continue;
        const Vector3D ground = Horizontal(placeable->position);
        if (!(placeable->ScreenSize() > Length(Horizontal(ground - point)))) continue;
        const double distance = Length(placeable->position - point);
        if (!found || distance < foundDistance) {
            found = placeable;
            foundDistance = distance;
        }
    }
    if (!found) return QString();
    constexpr std::size_t kTipRows = 6;
    const std::unique_ptr<TInfoRows> rows = found->GetInfo();
    QString tip = "<b>" + QString::fromStdString(DisplayText(found->GetName())).toHtmlEscaped() + "</b>";
    for (std::size_t i = 0; rows && i < rows->size() && i < kTipRows; ++i)
        tip += "<br>" + QString::fromStdString(DisplayText((*rows)[i].first)).toHtmlEscaped() + ": " +
               QString::fromStdString(DisplayText((*rows)[i].second)).toHtmlEscaped();
    return tip;
}

void TMainWindow::PanTo(int x, int y) {
    drawing->Pan(static_cast<int>(x - dragPoint.x), static_cast<int>(y - dragPoint.y));
    dragPoint = Vector3D(static_cast<float>(x), static_cast<float>(y), 0.0f);
    WarField->update();
}

void TMainWindow::WarFieldMouseMove(int x, int y) {
    if (dragging) PanTo(x, y);
}

void TMainWindow::WarFieldMouseUp(Qt::MouseButton button, int x, int y) {
    if (button != Qt::RightButton || !dragging) return;
    PanTo(x, y);
    EndDrag();
}

void TMainWindow::EndDrag() {
    if (!dragging) return;
    dragging = false;
    WarField->releaseMouse();
}

int TMainWindow::SelectedEntry() const {
    const QList<QListWidgetItem*> selected = ObjectsList->selectedItems();
    return selected.isEmpty() ? -1 : ObjectsList->row(selected.first());
}

void TMainWindow::UpdateButtonClick() {
    {
        TDispatcherAccess dispatcher(WatchedRun());
        const int entry = SelectedEntry();
        const TObjectRef remembered = entry >= 0 ? listedObjects[entry] : TObjectRef();
        const QSignalBlocker quiet(ObjectsList);
        ObjectsList->setUpdatesEnabled(false);
        ObjectsList->clear();
        listedObjects.clear();
        if (dispatcher) {
            for (IObjectInfo* object : dispatcher->GetObjects()) {
                if (object->GetName().empty()) continue;
                listedObjects.push_back(TObjectRef::Of(object));
                ObjectsList->addItem(QString::fromStdString(DisplayText(object->GetName())));
                if (remembered.Object && listedObjects.back() == remembered)
                    ObjectsList->setCurrentRow(ObjectsList->count() - 1);
            }
        }
        ObjectsList->setUpdatesEnabled(true);
    }
    ObjectsListClick();
}

void TMainWindow::ObjectsListClick() {
    const int entry = SelectedEntry();
    TDispatcherAccess dispatcher(WatchedRun());
    if (entry < 0 || !dispatcher) {
        ObjectView->Empty();
        return;
    }
    const TObjectRef& object = listedObjects[entry];
    if (object.HeldBy(*dispatcher.Get())) ObjectView->Fill(*object.Object->GetInfo());
}

void TMainWindow::ObjectsListDblClick() {
    const int entry = SelectedEntry();
    TDispatcherAccess dispatcher(WatchedRun());
    if (entry < 0 || !dispatcher) return;
    const TObjectRef& object = listedObjects[entry];
    if (!object.HeldBy(*dispatcher.Get())) return;
    auto* form = new TObjectInfoForm(this, object, [this] { return WatchedRun(); });
    form->Fill();
    form->show();
}

void TMainWindow::FitClick() {
    drawing->Resize(WarField->width(), WarField->height());
    drawing->FitToObjects();
    WarField->update();
}

void TMainWindow::FormatClick() { ShowScenarioFormat(this); }

QStringList TMainWindow::RecentFolders() { return QSettings().value(kRecentFoldersKey).toStringList(); }

void TMainWindow::ShowScenarioFolder() {
    const QString folder = QDir::toNativeSeparators(scenarioFolder);
    ScenarioLabel->setText("Сценарий: " + QDir(folder).dirName());
    ScenarioLabel->setToolTip(folder);
}

void TMainWindow::OpenFolderClick() {
    const QString path = QFileDialog::getExistingDirectory(this, "Открыть папку сценария", scenarioFolder);
    if (!path.isEmpty()) OpenScenarioFolder(path);
}

// Each run reads the folder's war.ini at its start; between runs nothing
// else depends on the folder.
bool TMainWindow::OpenScenarioFolder(const QString& path) {
    const QString title = "Открыть папку сценария";
    const QString shown = QDir::toNativeSeparators(QDir(path).absolutePath());
    if (running && !HeldOnTimeline()) {
        QMessageBox::warning(this, title, "Папку сценария нельзя сменить во время прогона.");
        return false;
    }
    if (!QFileInfo(QDir(path).filePath("war.ini")).isFile()) {
        QMessageBox::warning(this, title,
                             "В папке\n" + shown + "\nнет файла сценария war.ini.\n\nСценарий остается прежним.");
        return false;
    }
    if (running) StopRun();
    if (!CheckScenario(QDir(path).absolutePath())) return false;
    scenarioFolder = QDir(path).absolutePath();
    AddRecentFolder(scenarioFolder);
    ShowScenarioFolder();
    // Warnings about a scenario that loads (such as names that objects
    // share) belong here: after the check, once the folder is taken.
    ShowScenarioWarnings(this, ScenarioFileIn(scenarioFolder));
    // The time shown was that of the other scenario's run.
    TimeLabel->setText(kNoModelTime);
    RedrawTimerTimer();
    UpdateControls();
    return true;
}

// The scenario is loaded as a run held before its first event after time
// zero: a fault is found now rather than at Play, and the field shows the
// objects where they start. The held run starts where the next Play would.
bool TMainWindow::CheckScenario(const QString& folder) {
    TRunSettings settings;
    settings.Scenario = ScenarioFileIn(folder);
    const TRunIdentity next{1, TRandomStart{TRandomKind::Classic, TRun::Current().Random.State, 0, 0}};
    auto preview = std::make_unique<TRunReplay>(settings, next, nullptr);
    preview->Runner().SetWorkerFactory([this] {
        std::unique_ptr<TWarThread> worker = CreateWorker();
        worker->HoldAfter(0);
        return worker;
    });
    preview->Start();
    TWarThread* worker = preview->Runner().Worker();
    worker->WaitUntilHeldOrDone();
    if (!worker->Held() && !worker->GetError().empty()) {
        const std::string error = worker->GetError();
        const TErrorPlace place = worker->GetErrorPlace();
        preview.reset();
        ShowError(this, error, place);
        return false;
    }
    DropReplay();
    replay = std::move(preview);
    shownRun.reset();
    shownRunReached = 0;
    shownRunEnded = false;
    return true;
}

bool TMainWindow::StartReplay(const TRunIdentity& run, std::optional<unsigned> holdAfter, bool ownRun) {
    runWatch.Reset();
    TRunSettings settings;
    settings.Scenario = ScenarioFileIn(scenarioFolder);
    settings.Observer = &runWatch;
    std::unique_ptr<TRunReplay> next;
    try {
        next = std::make_unique<TRunReplay>(settings, run, holdAfter ? nullptr : &timeScale);
    } catch (const std::exception& failure) {
        ShowError(this, failure.what());
        return false;
    }
    next->Runner().SetWorkerFactory([this, holdAfter] {
        std::unique_ptr<TWarThread> worker = CreateWorker();
        if (holdAfter) worker->HoldAfter(*holdAfter);
        return worker;
    });
    next->Runner().OnSeriesEnd = [this](TSeriesRunner::TOutcome) { RunEnded(); };
    DropReplay();
    replay = std::move(next);
    shownRun = run;
    shownRunIsOwn = ownRun;
    running = true;
    TimeTrackChange();
    replay->Start();
    if (holdAfter) Worker()->WaitUntilHeldOrDone();
    UpdateControls();
    return true;
}

bool TMainWindow::ReplayRun(const TRunIdentity& run) {
    if (running && !HeldOnTimeline()) {
        QMessageBox::information(this, "Повтор прогона", "Идет прогон: остановите его, чтобы повторить другой.");
        return false;
    }
    if (running) StopRun();
    shownRunReached = 0;
    shownRunEnded = false;
    TimeLabel->setText(FormatModelTime(0));
    return StartReplay(run, std::nullopt, false);
}

// Forward on a run that is paused or held, the run itself goes on to the
// time; back, or after the run's end, it is set up again from its start.
bool TMainWindow::SeekTo(unsigned milliseconds) {
    if (!shownRun || (running && !Runner()->IsPaused())) return false;
    if (shownRunEnded) milliseconds = std::min(milliseconds, shownRunReached);
    TWarThread* worker = running ? Worker() : nullptr;
    unsigned now = 0;
    bool live = false;
    if (worker) {
        TDispatcherAccess dispatcher(&worker->Run());
        live = dispatcher && !dispatcher->IsStopped();
        if (dispatcher) now = dispatcher->GetTime();
    }
    if (live && now <= milliseconds) {
        runWatch.Reset();
        worker->SetTimeScale(nullptr);
        worker->HoldAfter(milliseconds);
        worker->SetPaused(false);
        worker->WaitUntilHeldOrDone();
        UpdateControls();
    } else {
        const TRunIdentity run = *shownRun;
        const bool own = shownRunIsOwn;
        // Stopped now, the window's own run hands its generator back where
        // it stopped; the run set up again hands it on at its end.
        if (runner && running) ownRunCutShort = true;
        if (TSeriesRunner* active = Runner()) {
            active->OnSeriesEnd = nullptr;
            active->Cancel();
        }
        runner.reset();
        replay.reset();
        running = false;
        if (!StartReplay(run, milliseconds, own)) return false;
    }
    Timeline->ShowTime(milliseconds);
    RedrawTimerTimer();
    return HeldOnTimeline();
}

bool TMainWindow::ShowFinalSituation() { return shownRunEnded && SeekTo(shownRunReached); }

void TMainWindow::StepTimeline(int milliseconds) {
    const long long target = static_cast<long long>(Timeline->Time()) + milliseconds;
    SeekTo(static_cast<unsigned>(std::clamp<long long>(target, 0, UINT_MAX)));
}

// The timeline moves the run while it is paused, held or over.
void TMainWindow::UpdateTimeline() {
    const bool movable = shownRun.has_value() && (!running || (Runner() && Runner()->IsPaused()));
    Timeline->setEnabled(movable);
    Timeline->SetExtent(shownRunReached, shownRunEnded);
    TimeBackAction->setEnabled(movable);
    TimeForwardAction->setEnabled(movable);
    FinalAction->setEnabled(movable && shownRunEnded);
}

void TMainWindow::AddRecentFolder(const QString& folder) {
    QSettings settings;
    QStringList folders = settings.value(kRecentFoldersKey).toStringList();
    folders.removeAll(folder);
    folders.prepend(folder);
    while (folders.size() > kRecentFolders) folders.removeLast();
    settings.setValue(kRecentFoldersKey, folders);
}

void TMainWindow::FillRecentMenu() {
    RecentMenu->clear();
    const QStringList folders = RecentFolders();
    for (int i = 0; i < folders.size(); ++i) {
        const QString folder = folders[i];
        QAction* action = RecentMenu->addAction(QString("&%1 %2").arg(i + 1).arg(QDir::toNativeSeparators(folder)));
        connect(action, &QAction::triggered, this, [this, folder] { OpenScenarioFolder(folder); });
    }
    if (folders.isEmpty()) RecentMenu->addAction("(пусто)")->setEnabled(false);
}

void TMainWindow::KeepReport(std::string reportBytes) {
    lastReport = std::move(reportBytes);
    SaveReportAction->setEnabled(!lastReport.empty());
}

void TMainWindow::SaveReportClick() {
    const QString path = AskSaveFileName(this, "Сохранить отчет", {"Текстовые файлы (*.txt)", "Все файлы (*)"}, "txt");
    if (!path.isEmpty()) SaveReportTo(path);
}

// Written beside the target and renamed into place, so that a failed write
// leaves an existing file as it was.
bool TMainWindow::SaveReportTo(const QString& path) {
    QSaveFile file(path);
    const bool saved = !lastReport.empty() && file.open(QIODevice::WriteOnly) &&
                       file.write(lastReport.data(), static_cast<qint64>(lastReport.size())) ==
                           static_cast<qint64>(lastReport.size()) &&
                       file.commit();
    if (saved)
        QMessageBox::information(this, "Информация", "Файл статистики успешно сохранен");
    else
        QMessageBox::critical(this, "Ошибка", "Ошибка при записи файла");
    return saved;
}
