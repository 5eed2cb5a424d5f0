// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QSlider>
#include <QSpinBox>
#include <QSplitter>
#include <QTest>
#include <QTextBrowser>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <filesystem>
#include <tuple>

#include "UiTestSupport.h"
#include "core/Exceptions.h"
#include "support/TestSupport.h"
#include "ui/Aboutwnd.h"
#include "ui/ErrorBox.h"
#include "ui/Helpwnd.h"
#include "ui/OverridesField.h"
#include "ui/PaintBox.h"
#include "ui/RowsView.h"
#include "ui/Wardrawing.h"
#include "ui/Warinfo.h"
#include "ui/Warstat.h"

using testing_support::DispatcherScope;
using testing_support::MakeTTH;
using ui_testing::ModalWatcher;
using ui_testing::SceneOptions;
using ui_testing::SceneThread;
using ui_testing::SceneWindow;
using ui_testing::WaitUntil;

namespace {

QStringList ListedNames(const TMainWindow& window) {
    QStringList names;
    for (int i = 0; i < window.ObjectsList->count(); ++i) names << window.ObjectsList->item(i)->text();
    return names;
}

QString SelectedName(const TMainWindow& window) {
    const auto selected = window.ObjectsList->selectedItems();
    return selected.isEmpty() ? QString() : selected.first()->text();
}

void Select(TMainWindow& window, const QString& name) {
    const auto found = window.ObjectsList->findItems(name, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << name.toStdString();
    window.ObjectsList->setCurrentItem(found.first());
}

QString ViewCell(const TRowsView& view, int row, int column) {
    const QTableWidgetItem* item = view.item(row, column);
    return item ? item->text() : QString();
}

void SendMouse(QWidget* widget, QEvent::Type type, Qt::MouseButton button, QPoint at) {
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, at, widget->mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// A window whose runs are scenes, shown and ready.
class RunWindowTest : public ::testing::Test {
protected:
    RunWindowTest() {
        window.MakeWorker = [this] { return std::make_unique<SceneThread>([this] { ui_testing::BuildScene(scene); }); };
        window.show();
    }
    ~RunWindowTest() override { window.close(); }

    SceneThread* Worker() { return dynamic_cast<SceneThread*>(window.Worker()); }
    bool WaitForEvents(int count) {
        return WaitUntil([&] { return Worker() && Worker()->EventsRun() >= count; });
    }

    SceneOptions scene;
    ModalWatcher modals;
    SceneWindow window;
};

TEST(MainWindowLayout, ControlsAsTheFormHasThem) {
    // No icon theme at all: every button still has its own glyph.
    QIcon::setThemeName("kelmora-no-theme");
    TMainWindow window;
    window.show();
    EXPECT_EQ(window.windowTitle(), "Моделирование отражения налета. Kelmora");
    EXPECT_EQ(window.size(), QSize(866, 658));

    // Each hint names the key of its menu command, where it has one.
    const std::vector<std::pair<QToolButton*, QString>> buttons = {
        {window.PlayButton, "Запуск (Ctrl+R)"},
        {window.PauseButton, "Пауза (F8)"},
        {window.StopButton, "Останов (Shift+F8)"},
        {window.StatButton, "Серия прогонов (Ctrl+B)"},
        {window.ZoomInButton, "Увеличение масштаба (Ctrl++)"},
        {window.ZoomOutButton, "Уменьшение масштаба (Ctrl+-)"},
        {window.ToolButton5, "О программе"}};
    for (const auto& [button, hint] : buttons) {
        EXPECT_EQ(button->toolTip(), hint);
        EXPECT_FALSE(button->icon().pixmap(20, 20).isNull()) << hint.toStdString();
        EXPECT_EQ(button->width(), 33);
    }
    EXPECT_TRUE(window.PauseButton->isCheckable());
    EXPECT_TRUE(window.PlayButton->isEnabled());
    EXPECT_FALSE(window.PauseButton->isEnabled());
    EXPECT_FALSE(window.StopButton->isEnabled());
    EXPECT_TRUE(window.StatButton->isEnabled());

    EXPECT_EQ(window.Panel1->width(), 340);
    EXPECT_EQ(window.ObjectsList->height(), 111);
    EXPECT_EQ(window.ObjectView->horizontalHeaderItem(0)->text(), "Имя");
    EXPECT_EQ(window.ObjectView->horizontalHeaderItem(1)->text(), "Значения");
    EXPECT_EQ(window.UpdateButton->text(), "Обновить");
    EXPECT_EQ(window.Label1->text(), "Время:");
    EXPECT_EQ(window.TimeLabel->text(), "-:--:--");
    EXPECT_EQ(window.TimeLabel->toolTip(), "Текущее время модели, ч:мм:сс");
    // The initial caption ends in a Latin c.
    EXPECT_EQ(window.SpeedLabel->text(), QString::fromUtf8("40 м") + QChar('c'));
    EXPECT_EQ(window.SpeedLabel->toolTip(), "= 1 секунда модели");
    EXPECT_EQ(window.TimeTrack->toolTip(), "Скорость моделирования");
    EXPECT_EQ(window.TimeTrack->minimum(), 0);
    EXPECT_EQ(window.TimeTrack->maximum(), 40);
    EXPECT_EQ(window.TimeTrack->value(), 20);
    EXPECT_EQ(window.TimeTrack->pageStep(), 5);
    EXPECT_EQ(window.TimeTrack->tickInterval(), 2);
    EXPECT_EQ(window.TimeTrack->tickPosition(), QSlider::TicksBothSides);
    EXPECT_EQ(window.RedrawTimer->interval(), 100);
    EXPECT_TRUE(window.RedrawTimer->isActive());
    // The field takes the rest of the window beside the panel.
    EXPECT_GT(window.WarField->width(), 866 - 340 - 20);
    EXPECT_EQ(window.VersionLabel->text(), "Kelmora " KELMORA_VERSION);
}

// The rows of the demo's busiest objects read whole at the default size:
// no horizontal scroll bar, no value cut short.
TEST(MainWindowLayout, ObjectRowsFitWithoutAHorizontalScrollBar) {
    TMainWindow window;
    window.show();
    const TInfoRows rows = {{"Имя", "Western airfield"},
                            {"ТТХ", "Fighter base"},
                            {"Бомбардировщиков на задании", "12"},
                            {"Бомбардировщиков потеряно", "3"},
                            {"Занято каналов сопровождения", "2 из 6"},
                            {"Истребителей на задании", "4"},
                            {"Эффективность", "0.63"}};
    window.ObjectView->Fill(rows);
    QCoreApplication::processEvents();
    const TRowsView& view = *window.ObjectView;
    EXPECT_FALSE(view.horizontalScrollBar()->isVisible());
    EXPECT_EQ(view.columnWidth(0) + view.columnWidth(1), view.viewport()->width());
    for (int row = 0; row < view.rowCount(); ++row) {
        for (int column = 0; column < 2; ++column) {
            const QTableWidgetItem* item = view.item(row, column);
            const int needed = QFontMetrics(item->font()).horizontalAdvance(item->text());
            EXPECT_GE(view.columnWidth(column), needed) << item->text().toStdString();
        }
    }
}

TEST(MainWindowLayout, AboutBox) {
    TAboutWindow about;
    EXPECT_EQ(about.windowTitle(), "О программе...");
    EXPECT_EQ(about.size(), QSize(338, 168));
    EXPECT_EQ(about.ProductName->text(), "Моделирование отражения воздушного налета");
    EXPECT_EQ(about.VersionLabel->text(), "Kelmora, версия " KELMORA_VERSION);
    EXPECT_EQ(about.CloseButton->text(), "Закрыть");
    EXPECT_FALSE(about.ProgramIcon->pixmap().isNull());

    ModalWatcher modals;
    TMainWindow window;
    window.N9Click();
    ASSERT_EQ(modals.Titles.size(), 1u);
    EXPECT_EQ(modals.Titles[0], "О программе...");
}

// An error that escapes a handler is shown, and the program goes on.
TEST(MainWindowLayout, AnErrorEscapingAHandlerIsShown) {
    struct Failing : QObject {
        bool event(QEvent*) override { throw TException("Wrong type"); }
    } failing;
    ModalWatcher modals;
    QEvent event(QEvent::User);
    EXPECT_FALSE(QCoreApplication::sendEvent(&failing, &event));
    ASSERT_EQ(modals.Titles.size(), 1u);
    EXPECT_EQ(modals.Titles[0], "Ошибка");
    EXPECT_EQ(modals.Texts[0], ErrorText("Wrong type"));
}

// Every command of the menu bar, with its standard key where it has one.
TEST(MainWindowMenu, CommandsAndTheirKeys) {
    TMainWindow window;
    QStringList menus;
    for (QAction* menu : window.menuBar()->actions()) menus << menu->text();
    EXPECT_EQ(menus, QStringList({"&Файл", "&Моделирование", "&Исследование", "&Вид", "&Справка"}));
    const std::vector<std::tuple<QAction*, QString, QKeySequence>> commands = {
        {window.OpenFolderAction, "&Открыть папку сценария...", QKeySequence::Open},
        {window.SaveReportAction, "&Сохранить отчет...", QKeySequence::Save},
        {window.QuitAction, "&Выход", QKeySequence::Quit},
        {window.PlayAction, "&Запуск", QKeySequence("Ctrl+R")},
        {window.PauseAction, "&Пауза", QKeySequence("F8")},
        {window.StopAction, "&Останов", QKeySequence("Shift+F8")},
        {window.BatchAction, "&Серия прогонов…", QKeySequence("Ctrl+B")},
        {window.ZoomInAction, "&Увеличить", QKeySequence::ZoomIn},
        {window.ZoomOutAction, "У&меньшить", QKeySequence::ZoomOut},
        {window.FitAction, "&Показать все объекты", QKeySequence("Ctrl+0")},
        {window.NamesAction, "&Имена объектов", QKeySequence("Ctrl+N")},
        {window.LegendAction, "&Легенда", QKeySequence("Ctrl+L")},
        {window.RefreshAction, "&Обновить список объектов", QKeySequence::Refresh},
        {window.FormatAction, "&Формат сценария", QKeySequence::HelpContents},
        {window.AboutAction, "&О программе...", QKeySequence()}};
    for (const auto& [action, text, key] : commands) {
        EXPECT_EQ(action->text(), text);
        EXPECT_EQ(action->shortcut(), key) << text.toStdString();
    }
    // Ctrl+= zooms in too: on most keyboards + is Shift and =.
    EXPECT_TRUE(window.ZoomInAction->shortcuts().contains(QKeySequence("Ctrl+=")));
    // Nothing to save before some results were shown.
    EXPECT_FALSE(window.SaveReportAction->isEnabled());

    window.FormatAction->trigger();
    const auto help = window.findChildren<THelpWindow*>();
    ASSERT_EQ(help.size(), 1);
    // The users' reference is the Russian one.
    EXPECT_TRUE(help[0]->Text->toPlainText().contains("Язык файла"));
    EXPECT_TRUE(help[0]->Text->toPlainText().contains("war.ini"));
    // As the README says: war.ini is read from the scenario's folder, the
    // working folder plays no part.
    EXPECT_TRUE(help[0]->Text->toPlainText().contains("из папки сценария"));
    EXPECT_FALSE(help[0]->Text->toPlainText().contains("рабочей папки"));
    window.FormatAction->trigger();
    EXPECT_EQ(window.findChildren<THelpWindow*>().size(), 1);
}

// What the user set up is there again at the next start: the window's size,
// its splitters, names and legend on the map, the speed; the series dialog's
// run count and changes of keys.
TEST(MainWindowSettings, TheWorkingStateSurvivesARestart) {
    testing_support::TempDir dir;
    std::filesystem::copy_file(KELMORA_SOURCE_DIR "/tests/golden/sam_site/war.ini", dir.Path() + "/war.ini");
    for (const char* group : {"view", "windows", "batch"}) QSettings().remove(group);
    bool names = false, legend = false;
    QList<int> fieldSizes, listSizes;
    {
        TMainWindow first;
        first.show();
        first.resize(1000, 720);
        QCoreApplication::processEvents();
        first.FieldSplitter->setSizes({520, 470});
        first.ListSplitter->setSizes({300, 300});
        fieldSizes = first.FieldSplitter->sizes();
        listSizes = first.ListSplitter->sizes();
        names = !first.NamesAction->isChecked();
        legend = !first.LegendAction->isChecked();
        first.NamesAction->setChecked(names);
        first.LegendAction->setChecked(legend);
        first.TimeTrack->setValue(33);
        TBatchOptions options(&first);
        options.OverridesField->Fill(dir.Path());
        options.NumRunsEdit->setValue(17);
        options.OverridesField->Edit->setText("set_sam.maxR=45000");
        options.OkButtonClick();
        ASSERT_EQ(options.result(), QDialog::Accepted);
        first.close();
    }
    TMainWindow second;
    second.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(second.size(), QSize(1000, 720));
    EXPECT_EQ(second.FieldSplitter->sizes(), fieldSizes);
    EXPECT_EQ(second.ListSplitter->sizes(), listSizes);
    EXPECT_EQ(second.NamesAction->isChecked(), names);
    EXPECT_EQ(second.Drawing().NamesShown(), names);
    EXPECT_EQ(second.LegendAction->isChecked(), legend);
    EXPECT_EQ(second.TimeTrack->value(), 33);
    EXPECT_EQ(second.CurrentTimeScale(), TimeScaleForTrack(33, second.TimeTrack->maximum()));
    TBatchOptions options(&second);
    EXPECT_EQ(options.NumRunsEdit->value(), 17);
    EXPECT_EQ(options.OverridesField->Edit->text(), "set_sam.maxR=45000");
    for (const char* group : {"view", "windows", "batch"}) QSettings().remove(group);
}

TEST(MainWindowSpeed, TrackBarSetsTheTimeScale) {
    const std::vector<std::pair<int, int>> table = {{40, 0},  {39, 0},  {35, 2},   {30, 5},
                                                    {25, 15}, {20, 40}, {10, 302}, {0, 2235}};
    TMainWindow window;
    for (const auto& [position, scale] : table) {
        window.TimeTrack->setValue(position);
        window.TimeTrackChange();
        EXPECT_EQ(window.CurrentTimeScale(), scale) << "position " << position;
        EXPECT_EQ(window.SpeedLabel->text(), QString::number(scale) + " мс") << "position " << position;
    }
}

TEST(MainWindowField, ObjectsOfTheRunningModelAndTheTimeOfOnlyItsOwnRun) {
    TMainWindow window;
    window.resize(866, 658);
    window.show();
    window.RedrawTimer->stop();
    window.RedrawTimerTimer();
    EXPECT_EQ(window.TimeLabel->text(), "-:--:--");

    {
        DispatcherScope scope;
        TProtectedObject building(Vector3D(0, 0, 0), MakeTTH("Объект", "6", {{"screenSize", 20000}}));
        scope->AddEvent(
            3725400, [](TWarObject*, int) {}, &building, 0, "wait");
        scope->Step();
        window.RedrawTimerTimer();
        // A model this window did not start (a sweep's) is drawn, but its
        // time is not the time of this window's run.
        EXPECT_EQ(window.TimeLabel->text(), "-:--:--");
        const QImage& image = window.FieldImage();
        EXPECT_EQ(image.size(), window.WarField->size());
        int yellow = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) yellow += image.pixel(x, y) == qRgb(255, 255, 0);
        EXPECT_GT(yellow, 20);
    }
    // Without a run the field is black and the time keeps its last text.
    window.RedrawTimerTimer();
    EXPECT_EQ(window.TimeLabel->text(), "-:--:--");
    const QImage& image = window.FieldImage();
    for (int y = 0; y < image.height(); y += 7)
        for (int x = 0; x < image.width(); x += 7) ASSERT_EQ(image.pixel(x, y), qRgb(0, 0, 0));
}

TEST(MainWindowField, ClickSelectsZoomButtonsScaleRightDragPans) {
    TMainWindow window;
    window.show();
    DispatcherScope scope;
    TProtectedObject building(Vector3D(20000, 10000, 0), MakeTTH("Объект", "6", {{"screenSize", 3000}}));
    window.RedrawTimerTimer();
    TWarDrawing& drawing = window.Drawing();
    const QPoint onBuilding(drawing.PixelX(20000), drawing.PixelY(10000));

    SendMouse(window.WarField, QEvent::MouseButtonPress, Qt::LeftButton, onBuilding);
    EXPECT_EQ(scope->GetSelected(), &building);
    SendMouse(window.WarField, QEvent::MouseButtonPress, Qt::LeftButton, onBuilding + QPoint(40, 40));
    EXPECT_EQ(scope->GetSelected(), nullptr);

    window.ZoomInButton->click();
    EXPECT_DOUBLE_EQ(drawing.Scale(), 0.002);
    window.ZoomOutButton->click();
    window.ZoomOutButton->click();
    EXPECT_DOUBLE_EQ(drawing.Scale(), 0.0005);

    // The drag goes on outside the field until the button is released.
    SendMouse(window.WarField, QEvent::MouseButtonPress, Qt::RightButton, QPoint(100, 100));
    EXPECT_EQ(QWidget::mouseGrabber(), window.WarField);
    SendMouse(window.WarField, QEvent::MouseMove, Qt::NoButton, QPoint(60, 130));
    SendMouse(window.WarField, QEvent::MouseMove, Qt::NoButton, QPoint(-50, 150));
    SendMouse(window.WarField, QEvent::MouseButtonRelease, Qt::RightButton, QPoint(-80, 160));
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    EXPECT_FLOAT_EQ(drawing.Centre().x, 180 / 0.0005f);
    EXPECT_FLOAT_EQ(drawing.Centre().y, -60 / 0.0005f);
    SendMouse(window.WarField, QEvent::MouseMove, Qt::NoButton, QPoint(0, 0));
    EXPECT_FLOAT_EQ(drawing.Centre().x, 180 / 0.0005f);
}

// A click on an object of the map selects it in the list with its rows; a
// double click opens its window; the tip over it names it with its values.
TEST(MainWindowField, TheMapSelectsInTheListOpensAndTellsTheObject) {
    TMainWindow window;
    window.show();
    DispatcherScope scope;
    TTH* tth = MakeTTH("Склад", "6", {{"screenSize", 3000}});
    auto* farObject = new TProtectedObject(Vector3D(-40000, 0, 0), tth);
    farObject->SetName("Дальний");
    auto* nearObject = new TProtectedObject(Vector3D(20000, 10000, 0), tth);
    nearObject->SetName("Ближний");
    window.UpdateButtonClick();
    window.RedrawTimerTimer();
    TWarDrawing& drawing = window.Drawing();
    const QPoint onNear(drawing.PixelX(20000), drawing.PixelY(10000));

    SendMouse(window.WarField, QEvent::MouseButtonPress, Qt::LeftButton, onNear);
    EXPECT_EQ(SelectedName(window), "Ближний");
    EXPECT_EQ(ViewCell(*window.ObjectView, 0, 1), "Ближний");

    const QString tip = window.FieldToolTip(onNear.x(), onNear.y());
    EXPECT_TRUE(tip.contains("Ближний")) << tip.toStdString();
    EXPECT_TRUE(tip.contains("Склад")) << tip.toStdString();
    EXPECT_TRUE(window.FieldToolTip(onNear.x() + 60, onNear.y() + 60).isEmpty());

    const QPoint onFar(drawing.PixelX(-40000), drawing.PixelY(0));
    QTest::mouseDClick(window.WarField, Qt::LeftButton, Qt::NoModifier, onFar);
    EXPECT_EQ(SelectedName(window), "Дальний");
    const auto forms = window.findChildren<TObjectInfoForm*>();
    ASSERT_EQ(forms.size(), 1);
    EXPECT_EQ(forms[0]->windowTitle(), "Информация об объекте: Дальний");
}

// The names and labels of a large scenario never overlap, however far it
// is zoomed in from the view of all its objects; they stay in the field.
TEST(MainWindowField, LabelsNeverOverlapOnTheLargeScenario) {
    ModalWatcher modals;
    TMainWindow window(nullptr, KELMORA_SOURCE_DIR "/scenarios/large");
    window.resize(1024, 700);
    window.show();
    ASSERT_TRUE(window.OpenScenarioFolder(KELMORA_SOURCE_DIR "/scenarios/large"));
    window.FitClick();
    for (int step = 0; step < 3; ++step) {
        SCOPED_TRACE(step);
        window.RedrawTimerTimer();
        const std::vector<TPlacedLabel>& placed = window.Drawing().PlacedLabels();
        EXPECT_GE(placed.size(), 3u);
        const TLabelBox field{0, 0, window.WarField->width(), window.WarField->height()};
        for (std::size_t i = 0; i < placed.size(); ++i) {
            EXPECT_TRUE(placed[i].Box.Inside(field)) << placed[i].Text;
            for (std::size_t j = i + 1; j < placed.size(); ++j)
                EXPECT_FALSE(placed[i].Box.Intersects(placed[j].Box)) << placed[i].Text << " / " << placed[j].Text;
        }
        window.ZoomInButtonClick();
    }
}

class ObjectListTest : public ::testing::Test {
protected:
    ObjectListTest() : tth(MakeTTH("Склад", "6")) {
        for (const char* name : {"Альфа", "Бета", "Гамма"}) {
            objects.push_back(new TProtectedObject(Vector3D(0, 0, 0), tth));
            objects.back()->SetName(name);
        }
        new TProtectedObject(Vector3D(0, 0, 0), tth);  // nameless: never listed
        window.show();
    }

    DispatcherScope scope;
    TTH* tth;
    std::vector<TProtectedObject*> objects;
    TMainWindow window;
};

TEST_F(ObjectListTest, ListsNamedObjectsWithTheRowsOfTheSelectedOne) {
    window.UpdateButton->click();
    EXPECT_EQ(ListedNames(window), QStringList({"Альфа", "Бета", "Гамма"}));
    EXPECT_EQ(window.ObjectView->rowCount(), 0);

    Select(window, "Бета");
    ASSERT_EQ(window.ObjectView->rowCount(), 2);
    EXPECT_EQ(ViewCell(*window.ObjectView, 0, 0), "Имя");
    EXPECT_EQ(ViewCell(*window.ObjectView, 0, 1), "Бета");
    EXPECT_EQ(ViewCell(*window.ObjectView, 1, 0), "ТТХ");
    EXPECT_EQ(ViewCell(*window.ObjectView, 1, 1), "Склад");
    EXPECT_TRUE(window.ObjectView->item(0, 0)->font().bold());
    EXPECT_FALSE(window.ObjectView->item(0, 1)->font().bold());
}

TEST_F(ObjectListTest, RefreshKeepsTheSelectionWhileItsObjectLives) {
    window.UpdateButtonClick();
    Select(window, "Гамма");
    delete objects[0];
    window.UpdateButtonClick();
    EXPECT_EQ(ListedNames(window), QStringList({"Бета", "Гамма"}));
    EXPECT_EQ(SelectedName(window), "Гамма");
    EXPECT_EQ(ViewCell(*window.ObjectView, 0, 1), "Гамма");

    delete objects[2];
    window.UpdateButtonClick();
    EXPECT_EQ(ListedNames(window), QStringList({"Бета"}));
    EXPECT_EQ(SelectedName(window), QString());
    EXPECT_EQ(window.ObjectView->rowCount(), 0);
}

TEST_F(ObjectListTest, ClickOnAnEntryWhoseObjectIsGoneLeavesTheRows) {
    window.UpdateButtonClick();
    Select(window, "Альфа");
    delete objects[0];
    window.ObjectsListClick();
    EXPECT_EQ(ViewCell(*window.ObjectView, 0, 1), "Альфа");
    scope.Destroy();
    window.UpdateButtonClick();
    EXPECT_EQ(window.ObjectsList->count(), 0);
    EXPECT_EQ(window.ObjectView->rowCount(), 0);
}

TEST_F(RunWindowTest, PlayRunsStopShowsNoStatisticsAndReenablesPlay) {
    window.TimeTrack->setValue(40);
    window.PlayButton->click();
    EXPECT_TRUE(window.IsRunning());
    EXPECT_FALSE(window.PlayButton->isEnabled());
    EXPECT_TRUE(window.PauseButton->isEnabled());
    EXPECT_TRUE(window.StopButton->isEnabled());
    EXPECT_FALSE(window.StatButton->isEnabled());
    EXPECT_NE(WarStatistics.load(), nullptr);
    ASSERT_TRUE(WaitForEvents(50));
    window.UpdateButtonClick();
    EXPECT_GE(window.ObjectsList->count(), 3);

    window.StopButton->click();
    EXPECT_FALSE(window.IsRunning());
    EXPECT_TRUE(window.PlayButton->isEnabled());
    EXPECT_FALSE(window.PauseButton->isEnabled());
    EXPECT_FALSE(window.StopButton->isEnabled());
    EXPECT_TRUE(window.StatButton->isEnabled());
    EXPECT_EQ(window.ObjectsList->count(), 0);
    EXPECT_EQ(WarStatistics.load(), nullptr);
    EXPECT_EQ(window.Worker(), nullptr);
    QCoreApplication::processEvents();
    EXPECT_TRUE(modals.Titles.empty());
}

TEST_F(RunWindowTest, ARunThatEndsShowsItsStatisticsOnce) {
    scene.endTime = 3000;
    window.TimeTrack->setValue(40);
    window.PlayButton->click();
    ASSERT_TRUE(WaitUntil([&] { return !window.IsRunning(); }));
    ASSERT_EQ(modals.Classes, (std::vector<std::string>{"TStatWindow"}));
    EXPECT_EQ(modals.Titles[0], "Статистика");
    EXPECT_EQ(WarStatistics.load(), nullptr);
    EXPECT_TRUE(window.PlayButton->isEnabled());
    EXPECT_EQ(window.ObjectsList->count(), 0);

    // A second run starts afresh with a new worker.
    window.PlayButton->click();
    ASSERT_TRUE(WaitUntil([&] { return !window.IsRunning(); }));
    EXPECT_EQ(modals.Classes.size(), 2u);
}

TEST_F(RunWindowTest, ARunEndingDuringADragLeavesTheMouseFree) {
    scene.endTime = 3000;
    window.TimeTrack->setValue(33);
    window.PlayButton->click();
    SendMouse(window.WarField, QEvent::MouseButtonPress, Qt::RightButton, QPoint(100, 100));
    ASSERT_EQ(QWidget::mouseGrabber(), window.WarField);
    ASSERT_TRUE(WaitUntil([&] { return !window.IsRunning(); }));
    EXPECT_EQ(modals.Classes, (std::vector<std::string>{"TStatWindow"}));
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    // The button released later pans no more.
    const Vector3D centre = window.Drawing().Centre();
    SendMouse(window.WarField, QEvent::MouseButtonRelease, Qt::RightButton, QPoint(300, 300));
    EXPECT_EQ(window.Drawing().Centre(), centre);
}

TEST_F(RunWindowTest, PauseHoldsTheRunAndStopEndsItWithoutUnpausing) {
    window.TimeTrack->setValue(40);
    window.PlayButton->click();
    ASSERT_TRUE(WaitForEvents(20));
    window.PauseButton->click();
    EXPECT_TRUE(window.PauseButton->isChecked());
    EXPECT_TRUE(Worker()->IsPaused());
    // The event in progress ends, then the worker holds.
    const int atClick = Worker()->EventsRun();
    ASSERT_TRUE(WaitUntil([&] { return Worker()->Held(); }));
    const int held = Worker()->EventsRun();
    EXPECT_LE(held, atClick + 1);

    window.PauseButton->click();
    EXPECT_FALSE(window.PauseButton->isChecked());
    ASSERT_TRUE(WaitForEvents(held + 20));
    window.PauseButton->click();
    window.StopButton->click();
    EXPECT_FALSE(window.IsRunning());
    EXPECT_FALSE(window.PauseButton->isChecked());
    EXPECT_TRUE(modals.Titles.empty());
}

TEST_F(RunWindowTest, StopAtTheSlowestSpeedDoesNotWaitForThePause) {
    // 2.2 s of waiting for each model second.
    scene.tickMs = 1000;
    window.TimeTrack->setValue(0);
    window.PlayButton->click();
    ASSERT_TRUE(WaitUntil([&] { return Worker() && Worker()->Pacing(); }));
    QElapsedTimer stopping;
    stopping.start();
    window.StopButton->click();
    EXPECT_LT(stopping.elapsed(), 1000);
    EXPECT_FALSE(window.IsRunning());
}

TEST_F(RunWindowTest, ClosingDuringARunStopsItFirst) {
    window.TimeTrack->setValue(30);
    window.PlayButton->click();
    ASSERT_TRUE(WaitForEvents(5));
    window.close();
    EXPECT_FALSE(window.IsRunning());
    EXPECT_EQ(window.Worker(), nullptr);
    EXPECT_EQ(WarStatistics.load(), nullptr);
    TDispatcherAccess dispatcher(window.WatchedRun());
    EXPECT_FALSE(dispatcher);
    EXPECT_TRUE(modals.Titles.empty());
}

// The run commands of the menu act through the buttons and show their
// state: Play is off while a run goes on, Pause and Stop only then.
TEST_F(RunWindowTest, RunCommandsFollowTheButtons) {
    EXPECT_TRUE(window.PlayAction->isEnabled());
    EXPECT_FALSE(window.StopAction->isEnabled());
    window.PlayAction->trigger();
    ASSERT_TRUE(window.IsRunning());
    EXPECT_FALSE(window.PlayAction->isEnabled());
    EXPECT_FALSE(window.OpenFolderAction->isEnabled());
    EXPECT_FALSE(window.BatchAction->isEnabled());
    EXPECT_TRUE(window.PauseAction->isEnabled());
    window.PauseAction->trigger();
    EXPECT_TRUE(window.Worker()->IsPaused());
    EXPECT_TRUE(window.PauseAction->isChecked());
    // Play's key during a run does nothing.
    window.PlayAction->trigger();
    window.StopAction->trigger();
    EXPECT_FALSE(window.IsRunning());
    EXPECT_TRUE(window.PlayAction->isEnabled());
    EXPECT_FALSE(window.PauseAction->isChecked());
    EXPECT_TRUE(window.OpenFolderAction->isEnabled());
    EXPECT_TRUE(modals.Titles.empty());
}

// A radar that looks every 20 s and a plant: a run of it goes on until it
// is stopped.
const char* const kRadarAndPlant =
    "[set_radar]\nsection_type = \"tth\"\nname = \"Radar\"\nclassid = \"Radar\"\nview_period = 20\nmaxR = 1000\n"
    "[set_plant]\nsection_type = \"tth\"\nname = \"Plant\"\nclassid = \"protected object\"\n"
    "[obj_plant]\nsection_type = \"object\"\nname = \"Plant 1\"\ntth = \"Plant\"\nX = 5000\nY = 0\nZ = 0\n"
    "[obj_radar]\nsection_type = \"object\"\nname = \"Radar 1\"\ntth = \"Radar\"\nX = 0\nY = 0\nZ = 0\n";

// A folder with war.ini becomes the scenario of the next runs and heads the
// recent folders; one without leaves the scenario as it was and says why.
// The working directory is never changed.
TEST_F(RunWindowTest, OpeningAScenarioFolder) {
    testing_support::TempDir dir;
    const QString start = QDir::currentPath();
    QSettings().remove("scenario/folders");
    QDir().mkdir("with");
    QDir().mkdir("without");
    // The program's own worker: the folder is loaded and held at time zero.
    window.MakeWorker = nullptr;
    testing_support::WriteFile("with/war.ini", kRadarAndPlant);
    const QString with = QDir("with").absolutePath();

    EXPECT_TRUE(window.OpenScenarioFolder("with"));
    EXPECT_EQ(window.ScenarioFolder(), with);
    EXPECT_EQ(QDir::currentPath(), start);
    EXPECT_EQ(TMainWindow::RecentFolders(), QStringList({with}));
    EXPECT_EQ(window.ScenarioLabel->text(), "Сценарий: with");
    EXPECT_TRUE(modals.Titles.empty());

    EXPECT_FALSE(window.OpenScenarioFolder("without"));
    EXPECT_EQ(window.ScenarioFolder(), with);
    EXPECT_EQ(TMainWindow::RecentFolders(), QStringList({with}));
    ASSERT_EQ(modals.Titles.size(), 1u);
    EXPECT_EQ(modals.Titles[0], "Открыть папку сценария");
    EXPECT_TRUE(modals.Texts[0].contains("нет файла сценария war.ini")) << modals.Texts[0].toStdString();
    EXPECT_TRUE(modals.Texts[0].contains("Сценарий остается прежним"));

    // Opened again it moves to the head; no folder is listed twice.
    testing_support::WriteFile("war.ini", kRadarAndPlant);
    EXPECT_TRUE(window.OpenScenarioFolder("."));
    EXPECT_EQ(window.ScenarioFolder(), start);
    EXPECT_TRUE(window.OpenScenarioFolder(with));
    EXPECT_EQ(TMainWindow::RecentFolders(), QStringList({with, start}));

    // Not while a run goes on.
    window.PlayButton->click();
    modals.Titles.clear();
    EXPECT_FALSE(window.OpenScenarioFolder("."));
    EXPECT_EQ(window.ScenarioFolder(), with);
    EXPECT_EQ(QDir::currentPath(), start);
    EXPECT_EQ(modals.Titles.size(), 1u);
    window.StopButton->click();
    QSettings().remove("scenario/folders");
}

// The report of the results last shown is saved from the main window the
// way the statistics window saves it: a failed save leaves nothing.
TEST_F(RunWindowTest, SavesTheReportOfTheResultsLastShown) {
    testing_support::TempDir dir;
    window.KeepReport(";\r\nreport\r\n");
    EXPECT_TRUE(window.SaveReportAction->isEnabled());
    EXPECT_TRUE(window.SaveReportTo("report.txt"));
    EXPECT_EQ(testing_support::ReadFile("report.txt"), ";\r\nreport\r\n");
    EXPECT_FALSE(window.SaveReportTo("missing/report.txt"));
    ASSERT_EQ(modals.Titles.size(), 2u);
    EXPECT_EQ(modals.Texts[0], "Файл статистики успешно сохранен");
    EXPECT_EQ(modals.Texts[1], "Ошибка при записи файла");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
}

// A run that cannot even create its dispatcher fails before loading: the
// user is told why and no statistics appear.
TEST_F(RunWindowTest, ARunThatNeverLoadedShowsItsErrorAndNoStatistics) {
    // A folder without its scenario file: the program's worker cannot load.
    testing_support::TempDir dir;
    window.MakeWorker = nullptr;
    window.PlayButton->click();
    ASSERT_TRUE(WaitUntil([&] { return !window.IsRunning(); }));
    ASSERT_EQ(modals.Titles.size(), 1u);
    EXPECT_EQ(modals.Titles[0], "Ошибка");
    EXPECT_TRUE(modals.Texts[0].contains("war.ini")) << modals.Texts[0].toStdString();
    EXPECT_EQ(WarStatistics.load(), nullptr);
    EXPECT_TRUE(window.PlayButton->isEnabled());
}

// The program's own worker on a scenario file whose first event is due
// after 20 model seconds: at the slowest speed the worker waits 44.7 s for
// it, and a stop must not.
TEST_F(RunWindowTest, StopCutsShortTheWaitOfTheProgramsWorker) {
    testing_support::TempDir dir;
    testing_support::WriteFile("war.ini", kRadarAndPlant);
    window.MakeWorker = nullptr;
    ASSERT_TRUE(window.OpenScenarioFolder(QDir::currentPath()));
    window.TimeTrack->setValue(0);
    window.PlayButton->click();
    // Once the objects are listed the worker has loaded them and goes
    // straight on to wait for the first event.
    ASSERT_TRUE(WaitUntil([&] {
        window.UpdateButtonClick();
        return window.ObjectsList->count() == 2;
    }));
    QElapsedTimer stopping;
    stopping.start();
    window.StopButton->click();
    EXPECT_LT(stopping.elapsed(), 1000);
    EXPECT_FALSE(window.IsRunning());
    EXPECT_TRUE(modals.Titles.empty());
}

// The demo scenario run by the program's own worker without pacing: the
// field shows the battle, and its end brings the statistics, once.
TEST_F(RunWindowTest, TheDemoScenarioRunsToItsStatistics) {
    window.MakeWorker = nullptr;
    ASSERT_TRUE(window.OpenScenarioFolder(KELMORA_SOURCE_DIR "/scenarios/demo"));
    // Unpaced the run is over in a few dozen milliseconds: it is paused after
    // its first event to be looked at, then let go.
    window.TimeTrack->setValue(40);
    window.PlayButton->click();
    window.PauseButton->click();
    bool drawn = false;
    WaitUntil(
        [&] {
            window.RedrawTimerTimer();
            const QImage& image = window.FieldImage();
            for (int y = 0; y < image.height() && !drawn; y += 2)
                for (int x = 0; x < image.width() && !drawn; x += 2) drawn = image.pixel(x, y) != qRgb(0, 0, 0);
            return drawn;
        },
        10000);
    window.PauseButton->click();
    ASSERT_TRUE(WaitUntil([&] { return !window.IsRunning(); }, 120000));
    EXPECT_TRUE(drawn);
    EXPECT_EQ(window.Worker()->GetError(), "");
    ASSERT_EQ(modals.Classes, (std::vector<std::string>{"TStatWindow"}));
    // The statistics show the single run among the per-run results too.
    EXPECT_EQ(modals.RecordedRuns, (std::vector<int>{1}));
    // The time of the run's last event, tens of model minutes into the
    // battle, however early the last redraw came in the unpaced run.
    const QStringList time = window.TimeLabel->text().split(':');
    ASSERT_EQ(time.size(), 3) << window.TimeLabel->text().toStdString();
    EXPECT_GE(time[0].toInt() * 60 + time[1].toInt(), 10) << window.TimeLabel->text().toStdString();
    EXPECT_EQ(WarStatistics.load(), nullptr);
}

struct FailedLoadCase {
    const char* name;
    const char* scenario;  // null: no war.ini at all
    // What the error box says besides the message: where the failure was
    // met, as far as the reader knows it.
    std::vector<QString> place;
};

void PrintTo(const FailedLoadCase& c, std::ostream* out) { *out << c.name; }

class FailedLoadTest : public RunWindowTest, public ::testing::WithParamInterface<FailedLoadCase> {};

// The run ends at once; the user is told why, where and with the message of
// the run log, and no statistics appear.
// The folder opened with a scenario that loads; the file is then changed,
// and the run reads it afresh.
TEST_P(FailedLoadTest, ShowsTheErrorAndNoStatistics) {
    testing_support::TempDir dir;
    testing_support::WriteFile("war.ini",
                               "[set_plant]\nsection_type = \"tth\"\nname = \"Plant\"\nclassid = \"protected object\"\n"
                               "[obj_plant]\nsection_type = \"object\"\nname = \"Plant 1\"\ntth = \"Plant\"\n"
                               "X = 0\nY = 0\nZ = 0\n");
    window.MakeWorker = nullptr;
    ASSERT_TRUE(window.OpenScenarioFolder(QDir::currentPath()));
    if (GetParam().scenario)
        testing_support::WriteFile("war.ini", GetParam().scenario);
    else
        ASSERT_TRUE(QFile::remove("war.ini"));
    window.PlayButton->click();
    ASSERT_TRUE(WaitUntil([&] { return !window.IsRunning(); }));
    ASSERT_EQ(modals.Titles.size(), 1u);
    EXPECT_EQ(modals.Titles[0], "Ошибка");
    EXPECT_EQ(modals.Classes[0], "TErrorBox");
    const std::string& message = window.Worker()->GetError();
    ASSERT_FALSE(message.empty());
    const QString text = modals.Texts[0];
    // The run log's message is there to be matched with the log.
    const QString logged = QString::fromStdString(message).section('\n', 0, 0);
    EXPECT_TRUE(text.contains("(" + logged + ")") || text.endsWith("\nЗапись в журнале прогона: " + logged))
        << text.toStdString();
    for (const QString& part : GetParam().place) EXPECT_TRUE(text.contains(part)) << text.toStdString();
    // Wide enough for a path and a message.
    EXPECT_GE(modals.Widths[0], TErrorBox::kMinimumTextWidth);
    EXPECT_EQ(WarStatistics.load(), nullptr);
    EXPECT_TRUE(window.PlayButton->isEnabled());
}

const char* const kPlantWithoutZ =
    "[set_plant]\nsection_type = \"tth\"\nname = \"Plant\"\nclassid = \"protected object\"\n"
    "[obj_plant]\nsection_type = \"object\"\nname = \"Plant 1\"\ntth = \"Plant\"\nX = 5000\nY = 0\n";

INSTANTIATE_TEST_SUITE_P(
    Scenarios, FailedLoadTest,
    ::testing::Values(
        FailedLoadCase{"SyntaxError",
                       "[tth]\nname = = \"Радар\"\n",
                       {"Синтаксическая ошибка (Syntax error): файл war.ini, строка 2, секция [tth], ключ name."}},
        FailedLoadCase{"WordForANumber",
                       "[set_sam]\nsection_type = \"tth\"\ngamma = abc\n",
                       {"Синтаксическая ошибка (Syntax error): файл war.ini, строка 3, секция [set_sam], ключ gamma, "
                        "значение «abc»."}},
        FailedLoadCase{"MissingFile", nullptr, {"Не удается открыть файл «war.ini»"}},
        FailedLoadCase{
            "MissingKey",
            kPlantWithoutZ,
            {"Ключ отсутствует или его значение имеет неверный тип (Wrong type): секция [obj_plant], ключ Z."}},
        // The set's class is wrong, not the object that uses it.
        FailedLoadCase{
            "UnknownClassOfASet",
            "[set_plant]\nsection_type = \"tth\"\nname = \"Plant\"\nclassid = \"bunker\"\n"
            "[obj_plant]\nsection_type = \"object\"\nname = \"Plant 1\"\ntth = \"Plant\"\nX = 5000\nY = 0\n"
            "Z = 0\n",
            {"Неизвестный класс объекта (Unknown class id): файл war.ini, строка 4, секция [set_plant], ключ "
             "classid, значение «\"bunker\"»."}},
        // The file includes itself from its third line.
        FailedLoadCase{"IncludeCycle",
                       "# loops\n[radar]\n{war.ini}\n",
                       {"файл war.ini, строка 3, секция [radar].\nПодробности: файлы включают друг друга: "}},
        // Loads, then fails: no figures either.
        FailedLoadCase{"ModelTimeLimit",
                       "[run]\nsection_type = \"run\"\nmax_model_time = 0.001\n"
                       "[r]\nsection_type = \"tth\"\nname = \"R\"\n"
                       "classid = \"Radar\"\nview_period = 1\n"
                       "[o]\nsection_type = \"object\"\nname = \"Eye\"\n"
                       "tth = \"R\"\nX = 0\nY = 0\nZ = 0\n",
                       {"Достигнут предел модельного времени: прогон не закончился за max_model_time = 0.001 с."}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
