// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGraphicsTextItem>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSvgRenderer>
#include <QTabWidget>
#include <QTest>
#include <QToolTip>
#include <QTreeWidget>
#include <QtCharts/QBarCategoryAxis>
#include <QtCharts/QBarSeries>
#include <QtCharts/QBarSet>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "ModalScript.h"
#include "UiTestSupport.h"
#include "core/Encoding.h"
#include "core/WarStatistics.h"
#include "stats/Confidence.h"
#include "stats/Report.h"
#include "stats/SeriesReport.h"
#include "support/TestSupport.h"
#include "ui/Statwnd.h"

using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;
using ui_testing::ModalScript;

namespace {
// One AddForObject call held as data. Object is raw bytes rather than decoded text, so a test can
// pass the same name in UTF-8 or in Windows-1251.
struct ObjectValue {
    std::string Object;
    std::string Label;
    float Value;
};

// What one run reports. The defaults make {} a successful run of three zeros, so
// FinishedSeries({{}}) is a series of one such run, not an empty series.
struct RunOutcome {
    float Destroyed = 0;
    float Breakthrough = 0;
    float Duration = 0;
    bool Failed = false;
    std::vector<ObjectValue> Objects;
};

// A record filled as a series fills it: every run opened, its values added
// by the objects and then the dispatcher, closed; finished with the count.
std::unique_ptr<TWarStatistics> FinishedSeries(const std::vector<RunOutcome>& runs) {
    // TStatWindow is constructed without being given the record, yet it shows the record's figures
    // and reads them again when saving. Tests therefore keep the record alive for as long as the
    // window; declared before the window, it is destroyed after it.
    auto record = std::make_unique<TWarStatistics>();
    // States count up from 100, so no two runs of the series begin alike and none is a repeat.
    // Tests that need repeats fill a record by hand with MarkRepeatOf.
    std::int32_t state = 100;
    for (const RunOutcome& run : runs) {
        record->Series().BeginRun(state++);
        for (const ObjectValue& value : run.Objects) record->AddForObject(value.Object, value.Label, value.Value);
        record->Add(kDestroyedTargetsLabel, run.Destroyed);
        record->Add(kBreakthroughLabel, run.Breakthrough);
        record->Add(kDurationLabel, run.Duration);
        record->Series().EndRun(run.Failed);
    }
    // Finish turns the totals into means per run: 2 and 4 destroyed over two runs become 3.00. The
    // count passed includes failed runs.
    record->Finish(static_cast<int>(runs.size()));
    return record;
}

// Reads column 0 of the top-level rows in the order shown. Children are not visited, so an object
// with all its values counts as one entry.
std::vector<QString> TopLevelTexts(const QTreeWidget& tree) {
    std::vector<QString> texts;
    for (int i = 0; i < tree.topLevelItemCount(); ++i) texts.push_back(tree.topLevelItem(i)->text(0));
    return texts;
}

// Builds the exact bytes expected on disk: each line is converted to Windows-1251 and ended with
// CR LF, the last one included.
std::string ReportBytes(const std::vector<std::string>& utf8Lines) {
    std::string bytes;
    for (const std::string& line : utf8Lines) bytes += Utf8ToCp1251(line) + "\r\n";
    return bytes;
}

// The last of these five lines is empty, so the first value of a report follows a blank line. They
// are UTF-8 here and are converted along with the rest by ReportBytes.
const std::vector<std::string> kHeader = {";", ";Файл статистики моделирования",
                                          ";Сгенерировано программой Kelmora 0.9a", ";", ""};

std::vector<std::string> WithHeader(std::vector<std::string> lines) {
    lines.insert(lines.begin(), kHeader.begin(), kHeader.end());
    return lines;
}

// Returns null when the first series is missing, is not a bar series, or holds any number of sets
// other than one. The view itself must not be null, so tests assert that first where the chart
// might be absent.
QBarSet* OnlyBarSet(QChartView* view) {
    auto* bars = qobject_cast<QBarSeries*>(view->chart()->series().value(0));
    return bars && bars->count() == 1 ? bars->barSets().value(0) : nullptr;
}

// The bar captions in order, taken from the first horizontal axis. A chart with no such axis, or
// one of another type, gives an empty list, which then fails the caller's comparison instead of
// crashing.
QStringList Categories(QChartView* view) {
    auto axes = view->chart()->axes(Qt::Horizontal);
    auto* axis = axes.isEmpty() ? nullptr : qobject_cast<QBarCategoryAxis*>(axes.first());
    return axis ? axis->categories() : QStringList();
}

// QString::number ignores the locale, so the decimal separator is a point, as in the window's own
// texts.
QString Fixed2(double value) { return QString::number(value, 'f', 2); }
}  // namespace

TEST(StatWindow, IsAResizableDialogThatEscapeAndTheCloseBoxEnd) {
    auto record = FinishedSeries({{}});
    TStatWindow window;
    EXPECT_EQ(window.windowTitle(), "Статистика");
    EXPECT_EQ(window.size(), QSize(TStatWindow::kDefaultWidth, TStatWindow::kDefaultHeight));
    EXPECT_EQ(window.minimumSize(), QSize(480, 362));
    // A window of fixed size would have its maximum equal to its default size; a large maximum
    // shows that it can still grow.
    EXPECT_GT(window.maximumWidth(), 2000);
    EXPECT_FALSE(window.windowFlags() & Qt::WindowContextHelpButtonHint);
    EXPECT_EQ(window.GroupBox1->title(), "Статистика");
    EXPECT_EQ(window.Save->text(), "Сохранить...");
    EXPECT_EQ(window.Close->text(), "Закрыть");
    ASSERT_EQ(window.Pages->count(), 3);
    EXPECT_EQ(window.Pages->currentIndex(), 0);
    EXPECT_EQ(window.Pages->tabText(1), "Распределения");
    EXPECT_EQ(window.Pages->tabText(2), "Прогоны");
    EXPECT_EQ(window.TreeView->indentation(), 19);
    EXPECT_EQ(window.TreeView->editTriggers(), QAbstractItemView::NoEditTriggers);

    // Escape, the window system's close request and "Закрыть" each end it,
    // as they end any other dialog.
    const struct {
        const char* Name;
        std::function<void(TStatWindow&)> Act;
    } ways[] = {
        {"Escape", [](TStatWindow& w) { QTest::keyClick(&w, Qt::Key_Escape); }},
        {"close box", [](TStatWindow& w) { w.close(); }},
        {"Закрыть", [](TStatWindow& w) { QTest::mouseClick(w.Close, Qt::LeftButton); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.Name);
        // exec() blocks, so the action is queued beforehand and runs once the dialog's own event
        // loop turns. Capturing way and window by reference works because both outlive that loop.
        QTimer::singleShot(0, &window, [&] { way.Act(window); });
        // A watchdog: if the action fails to end the dialog, this ends it with -2, a code checked
        // for below, so the test fails instead of hanging. The window is the timer's context, so a
        // timer still pending dies with it.
        QTimer::singleShot(5000, &window, [&] { window.done(-2); });
        const int result = window.exec();
        EXPECT_NE(result, -2);
        EXPECT_FALSE(window.isVisible());
    }
}

// Names from war.ini are bytes in the file's encoding: the tree shows them
// readably and in byte order either way, and the report copies them as they
// stand, in the same order.
TEST(StatWindow, ListsRunValuesThenObjectsInByteOrderInEitherEncoding) {
    const std::vector<std::string> utf8Names = {"Zulu", "а-склад", "Alpha", "Я-узел", "Б-завод"};
    // Byte order puts Latin before Cyrillic and capitals before small letters. Б, Я, а are D0 91,
    // D0 AF, D0 B0 in UTF-8 and C1, DF, E0 in Windows-1251, so one expected list serves both
    // encodings. Alphabetical order would put "а-склад" ahead of "Б-завод".
    const std::vector<QString> shownOrder = {"Alpha", "Zulu", "Б-завод", "Я-узел", "а-склад"};
    for (const bool cp1251 : {false, true}) {
        SCOPED_TRACE(cp1251 ? "Windows-1251 names" : "UTF-8 names");
        RunOutcome run{3, 1, 42.5f, false, {}};
        for (const std::string& name : utf8Names) {
            const std::string bytes = cp1251 ? Utf8ToCp1251(name) : name;
            // The labels are added in the reverse of the order expected in the tree, so the check
            // on the children below proves that they are sorted too, not just kept as they came.
            run.Objects.push_back({bytes, "Эффективность", 0.5f});
            run.Objects.push_back({bytes, "Получено ЦУ", 2});
        }
        auto record = FinishedSeries({run});
        TStatWindow window;
        // With a single run there is no interval to append, so these texts can be compared whole.
        // The number of runs is shown as "1" here, while the report writes it as "1.00".
        const std::vector<QString> expected = {"Вероятность прорыва: 1.00", "Количество испытаний: 1",
                                               "МОЖ числа уничтоженных целей: 3.00",
                                               "Продолжительность боя (мин): 42.50"};
        std::vector<QString> texts = TopLevelTexts(*window.TreeView);
        // The size must match before the loops index into the list; run values take the first four
        // places and the objects follow.
        ASSERT_EQ(texts.size(), expected.size() + shownOrder.size());
        for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(texts[i], expected[i]);
        for (std::size_t i = 0; i < shownOrder.size(); ++i) {
            QTreeWidgetItem* node = window.TreeView->topLevelItem(static_cast<int>(expected.size() + i));
            EXPECT_EQ(node->text(0), shownOrder[i]);
            ASSERT_EQ(node->childCount(), 2);
            EXPECT_EQ(node->child(0)->text(0), "Получено ЦУ: 2.00");
            EXPECT_EQ(node->child(1)->text(0), "Эффективность: 0.50");
            EXPECT_FALSE(node->isExpanded());
        }

        // The report holds the names byte for byte, in the tree's order.
        const std::string report = FormatReport(*record);
        // Zero works as a start because the report opens with its header, so even the first
        // object's name is found at a later offset.
        std::size_t previous = 0;
        for (const QString& shown : shownOrder) {
            const std::string utf8 = shown.toStdString();
            // The line end and the tab after the name tie the match to an object's heading, which
            // is followed by an indented value, and not to the same letters elsewhere.
            const std::string bytes = (cp1251 ? Utf8ToCp1251(utf8) : utf8) + "\r\n\t";
            const std::size_t at = report.find(bytes);
            ASSERT_NE(at, std::string::npos) << utf8;
            EXPECT_GT(at, previous) << utf8;
            previous = at;
        }
    }
}

// The tree shows the number of runs as a count and, beside each figure that
// kelmora-batch gives an interval for, the same interval.
TEST(StatWindow, RunValuesCarryTheIntervalsOfTheBatchTool) {
    auto record = FinishedSeries({{2, 0, 10.0f, false, {}}, {5, 1, 14.0f, false, {}}, {3, 0, 11.5f, false, {}}});
    TStatWindow window;
    const std::vector<QString> texts = TopLevelTexts(*window.TreeView);
    // The expected intervals are taken from the batch tool's text instead of being written out, so
    // the two outputs are held to each other whatever the formula gives.
    const std::string batch = FormatConfidenceSummary(record->Series());
    for (const char* label : {kDestroyedTargetsLabel, kBreakthroughLabel, kDurationLabel}) {
        SCOPED_TRACE(label);
        // "<label>: mean [low; high] (...)" in the batch tool's summary.
        const std::size_t line = batch.find(std::string(label) + ": ");
        ASSERT_NE(line, std::string::npos) << batch;
        // If both brackets are missing, both positions are npos and the strict comparison below
        // fails, so substr is not reached with a bad offset.
        const std::size_t open = batch.find('[', line), close = batch.find(']', line);
        ASSERT_LT(open, close);
        // The + 1 keeps the closing bracket, so the whole "[low; high]" is compared and not just
        // its beginning.
        const QString interval = QString::fromStdString(batch.substr(open, close - open + 1));
        const auto shown = std::find_if(texts.begin(), texts.end(),
                                        [&](const QString& text) { return text.startsWith(QString::fromUtf8(label)); });
        ASSERT_NE(shown, texts.end());
        EXPECT_TRUE(shown->contains(interval)) << shown->toStdString() << " / " << interval.toStdString();
    }
    // The whole text is matched, so a count written as "3.00" or followed by an interval would
    // fail.
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Количество испытаний: 3"), texts.end());
}

// The run counts of a histogram fall on round numbers, never on 34, 68, 102.
TEST(StatWindow, CountAxisStepsAreRound) {
    // The cases sit on both sides of each change. They fit the smallest step of the form 1, 2 or 5
    // times a power of ten that reaches the highest bar in four steps: 20 is 4 × 5, while 21 needs
    // 10. Zero still gives a step of 1, so an axis with no runs has a usable step.
    const struct {
        int Highest, Step;
    } cases[] = {{0, 1},  {1, 1},   {4, 1},    {5, 2},      {8, 2},         {9, 5},
                 {20, 5}, {21, 10}, {136, 50}, {1000, 500}, {100000, 50000}};
    for (const auto& one : cases) {
        SCOPED_TRACE(one.Highest);
        EXPECT_EQ(CountAxisStep(one.Highest), one.Step);
        // At most five ticks above zero cover the highest bar.
        EXPECT_LE((one.Highest + one.Step - 1) / one.Step, 5);
    }
}

TEST(StatWindow, ANodeExpandsWhenSelected) {
    auto record = FinishedSeries({{1, 0, 5, false, {{"SAM1", "Выпущено ракет", 4}}}});
    TStatWindow window;
    window.show();
    // Objects come after the run values, so the last top-level row is the only object added here.
    // The assertion on its text guards that assumption.
    QTreeWidgetItem* object = window.TreeView->topLevelItem(window.TreeView->topLevelItemCount() - 1);
    ASSERT_EQ(object->text(0), "SAM1");
    EXPECT_FALSE(object->isExpanded());
    // Selection is made from code, without a mouse click or a key, so expanding must hang on the
    // change of current item.
    window.TreeView->setCurrentItem(object);
    EXPECT_TRUE(object->isExpanded());
}

TEST(StatReport, WindowWritesTheReportFile) {
    // Lines is the complete expected file, header included. A negative value that rounds to zero
    // keeps its sign: -0.004 is written as "-0.00".
    struct Case {
        const char* Name;
        std::vector<RunOutcome> Runs;
        std::vector<std::string> Lines;
    };
    const std::vector<Case> cases = {
        {"run values only",
         {{2, 0, 1.5f, false, {}}, {4, 1, 2.5f, false, {}}},
         WithHeader({"Вероятность прорыва: 0.50", "Количество испытаний: 2.00", "МОЖ числа уничтоженных целей: 3.00",
                     "Продолжительность боя (мин): 2.00"})},
        {"two decimals, rounded",
         {{1234.5f, 0, -0.004f, false, {{"SAM1", "Выпущено ракет", 1234.5f}}}},
         WithHeader({"Вероятность прорыва: 0.00", "Количество испытаний: 1.00", "МОЖ числа уничтоженных целей: 1234.50",
                     "Продолжительность боя (мин): -0.00", "SAM1", "\tВыпущено ракет: 1234.50"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Relative names such as "report.txt" land in this directory, for both the window and
        // ReadFile, so each case starts with no file left from the one before.
        TempDir dir;
        auto record = FinishedSeries(c.Runs);
        TStatWindow window;
        // It has to exist before SaveTo, which reports its outcome in a message box; the script
        // records that box so that its title and text can be checked.
        ModalScript script;
        EXPECT_TRUE(window.SaveTo("report.txt"));
        ASSERT_TRUE(ui_testing::WaitUntil([&] { return script.Seen.size() == 1; }));
        EXPECT_EQ(script.Seen[0].Title, "Информация");
        EXPECT_EQ(script.Seen[0].Text, "Файл статистики успешно сохранен");
        const std::string written = ReadFile("report.txt");
        // Comparing with literal bytes fixes the format itself. The comparison with FormatReport
        // alone would still pass if the format changed.
        EXPECT_EQ(written, ReportBytes(c.Lines));
        // One writer for the window and the batch tool.
        EXPECT_EQ(written, FormatReport(*record));
    }
}

TEST(StatReport, SavingAgainReplacesTheFile) {
    TempDir dir;
    auto record = FinishedSeries({{1, 0, 1, false, {{"SAM1", "Выпущено ракет", 2}}}});
    // The old file is made longer than the report on purpose: a save that overwrote without
    // truncating would leave a tail of x's behind.
    WriteFile("report.txt", std::string(5000, 'x'));
    TStatWindow window;
    ModalScript script;
    ASSERT_TRUE(window.SaveTo("report.txt"));
    EXPECT_EQ(ReadFile("report.txt"), FormatReport(*record));
    // The record changes while the window is open, and the second save must contain SAM2. The
    // report is therefore built from the record at each save, not from a copy taken when the
    // window was made.
    record->AddForObject("SAM2", "Выпущено ракет", 1);
    ASSERT_TRUE(window.SaveTo("report.txt"));
    EXPECT_EQ(ReadFile("report.txt"), FormatReport(*record));
    EXPECT_NE(ReadFile("report.txt").find("SAM2"), std::string::npos);
}

TEST(StatReport, AFileThatCannotBeOpenedShowsTheErrorAndWritesNothing) {
    TempDir dir;
    std::filesystem::create_directory("folder");
    auto record = FinishedSeries({{}});
    TStatWindow window;
    // Two ways for a save to fail: the parent directory does not exist, and the name belongs to a
    // directory. The window is reused, so a failed save must leave it able to report the next one.
    for (const char* path : {"missing/report.txt", "folder"}) {
        SCOPED_TRACE(path);
        ModalScript script;
        EXPECT_FALSE(window.SaveTo(path));
        ASSERT_TRUE(ui_testing::WaitUntil([&] { return script.Seen.size() == 1; }));
        EXPECT_EQ(script.Seen[0].Title, "Ошибка");
        EXPECT_EQ(script.Seen[0].Text, "Ошибка при записи файла");
        // A failed save must neither create the missing directory nor replace the existing one
        // with a file.
        EXPECT_FALSE(std::filesystem::exists("missing"));
        EXPECT_TRUE(std::filesystem::is_directory("folder"));
    }
}

// The save dialog: ".txt" is added to a bare name while "Текстовые файлы" is
// chosen; cancelling writes nothing and says nothing.
TEST(StatReport, SaveDialogNamesTheFile) {
    struct Case {
        int FilterDowns;  // how far the user moves down the filter list
        const char* Typed;
        const char* Expected;  // null: cancelled
    };
    // "report" gets a suffix under the first filter, "report.rep" keeps the one it has, and moving
    // one filter down leaves "report" bare.
    const std::vector<Case> cases = {
        {0, "report", "report.txt"}, {0, "report.rep", "report.rep"}, {1, "report", "report"}, {0, "report", nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Typed) + " filter " + std::to_string(c.FilterDowns));
        TempDir dir;
        auto record = FinishedSeries({{}});
        TStatWindow window;
        ModalScript script;
        QStringList filters;
        // SaveClick blocks while its dialog is open, so the user's part is registered first and
        // played when a QFileDialog appears. Everything captured by reference must live until
        // SaveClick returns.
        script.On("QFileDialog", [&](QWidget* widget) {
            auto* dialog = static_cast<QFileDialog*>(widget);
            filters = dialog->nameFilters();
            // Points the dialog at the temporary directory, so that a bare typed name is saved
            // there whatever directory the dialog opened in.
            dialog->setDirectory(QString::fromStdString(dir.Path()));
            // These object names belong to the widgets of Qt's own file dialog. A native dialog
            // has no such children, and the assertion on the name field would then fail.
            auto* combo = dialog->findChild<QComboBox*>("fileTypeCombo");
            for (int i = 0; combo && i < c.FilterDowns; ++i) QTest::keyClick(combo, Qt::Key_Down);
            auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
            ASSERT_NE(name, nullptr);
            name->clear();
            QTest::keyClicks(name, c.Typed);
            // QFileDialog::accept is protected, while QDialog::accept is public. Calling through
            // the base still reaches the override, which works out the chosen file from the typed
            // name.
            if (c.Expected)
                static_cast<QDialog*>(dialog)->accept();
            else
                dialog->reject();
        });
        window.SaveClick();
        EXPECT_EQ(filters, QStringList({"Текстовые файлы (*.txt)", "Все файлы (*)"}));
        if (!c.Expected) {
            EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
            EXPECT_EQ(script.Count("QMessageBox"), 0);
            continue;
        }
        ASSERT_TRUE(ui_testing::WaitUntil([&] { return script.Count("QMessageBox") == 1; }));
        EXPECT_EQ(ReadFile(c.Expected), FormatReport(*record));
        // Exactly one entry means that the save left no temporary or second file beside the
        // report. The {} is the end iterator.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
    }
}

TEST(StatDistributions, ShowTheRunsOfAFinishedSeries) {
    TempDir dir;
    // The object's name holds a comma and quotes, characters with a meaning of their own in CSV.
    // The third run is marked failed but has ordinary values, so counting it by mistake would show
    // in the figures.
    auto record = FinishedSeries({{2, 0, 10, false, {{"SAM, \"north\"", "Выпущено ракет", 3}}},
                                  {3, 1, 12.5f, false, {}},
                                  {3, 0, 11, true, {}},
                                  {5, 0, 30, false, {{"SAM, \"north\"", "Выпущено ракет", 1}}}});
    TStatWindow window;
    ASSERT_NE(window.DestroyedChart, nullptr);
    ASSERT_NE(window.DurationChart, nullptr);
    ASSERT_NE(window.BreakthroughChart, nullptr);

    QBarSet* destroyed = OnlyBarSet(window.DestroyedChart);
    ASSERT_NE(destroyed, nullptr);
    // No run destroyed exactly 4 targets, yet 4 keeps its place as an empty bar, so the axis has
    // no hidden gaps.
    EXPECT_EQ(Categories(window.DestroyedChart), QStringList({"2", "3", "4", "5"}));
    ASSERT_EQ(destroyed->count(), 4);
    // The failed third run is no result: left out of every figure.
    EXPECT_EQ(std::vector<double>({destroyed->at(0), destroyed->at(1), destroyed->at(2), destroyed->at(3)}),
              std::vector<double>({1, 1, 0, 1}));
    QBarSet* duration = OnlyBarSet(window.DurationChart);
    ASSERT_NE(duration, nullptr);
    // The sum over the bars does not depend on where the bin edges fall; it only shows that three
    // of the four runs were counted.
    double durationRuns = 0;
    for (int i = 0; i < duration->count(); ++i) durationRuns += duration->at(i);
    EXPECT_EQ(durationRuns, 3);

    // One breakthrough in three successful runs gives 0.33. With the failed run in the denominator
    // it would be 1 / 4 = 0.25.
    const TInterval wilson = WilsonInterval(1, 3);
    const QString title = window.BreakthroughChart->chart()->title();
    EXPECT_TRUE(title.contains("0.33")) << title.toStdString();
    EXPECT_TRUE(title.contains(Fixed2(wilson.Low)) && title.contains(Fixed2(wilson.High))) << title.toStdString();
    EXPECT_TRUE(window.RunsLabel->text().contains("Прогонов: 4, с ошибкой: 1 (в средние не вошли)"))
        << window.RunsLabel->text().toStdString();

    ModalScript script;
    ASSERT_TRUE(window.SaveCsv->isEnabled());
    ASSERT_TRUE(window.SaveCsvTo("runs.csv"));
    EXPECT_EQ(ReadFile("runs.csv"), FormatSeriesCsv(record->Series()));
    ASSERT_TRUE(ui_testing::WaitUntil([&] { return script.Seen.size() == 1; }));
    EXPECT_EQ(script.Seen[0].Title, "Информация");
    EXPECT_FALSE(window.SaveCsvTo("missing/runs.csv"));
}

// Runs 4 and 5 repeat runs 2 and 3: the figures are those of the three
// distinct runs, and the note says which run began the cycle.
TEST(StatDistributions, RepeatedRunsAreNotedAndLeftOutOfTheFigures) {
    auto record = std::make_unique<TWarStatistics>();
    const float destroyed[] = {1, 3, 5, 3, 5};
    for (int run = 0; run < 5; ++run) {
        // The states are 700, 701, 702, 701, 702: the fourth and fifth runs begin where the second
        // and third did.
        record->Series().BeginRun(700 + (run < 3 ? run : run - 2));
        // Runs are numbered from 1 here while the loop counts from 0. For run = 3, the fourth run,
        // the argument is 2, the second run. The mark goes on the open run, after BeginRun and
        // before EndRun.
        if (run >= 3) record->Series().MarkRepeatOf(run - 1);
        record->Add(kDestroyedTargetsLabel, destroyed[run]);
        // Of the distinct runs only the second breaks through, which gives 1 / 3 = 0.33. With the
        // repeats counted it would be 2 / 5 = 0.40, so the title shows which runs were used.
        record->Add(kBreakthroughLabel, run == 1 || run == 3 ? 1.0f : 0.0f);
        record->Add(kDurationLabel, 20);
        record->Series().EndRun(false);
    }
    record->Finish(5);
    TStatWindow window;
    QBarSet* bars = OnlyBarSet(window.DestroyedChart);
    ASSERT_NE(bars, nullptr);
    double counted = 0;
    for (int i = 0; i < bars->count(); ++i) counted += bars->at(i);
    EXPECT_EQ(counted, 3);
    const QString title = window.BreakthroughChart->chart()->title();
    EXPECT_TRUE(title.contains("0.33")) << title.toStdString();
    const QString text = window.RunsLabel->text();
    EXPECT_TRUE(text.contains("Прогонов: 5, из них различных: 3, с ошибкой: 0")) << text.toStdString();
    EXPECT_TRUE(text.contains("Генератор: классический, начальное состояние 700.")) << text.toStdString();
    EXPECT_TRUE(
        text.contains("Прогон 4 начинается там же, где прогон 2, и повторяет его: серия повторяет цикл из 2 "
                      "прогонов, различных прогонов 3 из 5."))
        << text.toStdString();
}

// A single run still has its estimate, 1.00, and its bar; only the place of the interval is taken
// by a dash.
TEST(StatDistributions, OneRunHasNoInterval) {
    auto record = FinishedSeries({{4, 1, 7, false, {}}});
    TStatWindow window;
    ASSERT_NE(window.BreakthroughChart, nullptr);
    const QString title = window.BreakthroughChart->chart()->title();
    EXPECT_TRUE(title.contains("1.00")) << title.toStdString();
    EXPECT_TRUE(title.contains("(Вильсон): —")) << title.toStdString();
    QBarSet* destroyed = OnlyBarSet(window.DestroyedChart);
    ASSERT_NE(destroyed, nullptr);
    ASSERT_EQ(destroyed->count(), 1);
    EXPECT_EQ(destroyed->at(0), 1);
    EXPECT_TRUE(window.RunsLabel->text().contains("Прогонов: 1"));
}

TEST(StatDistributions, ARecordWithoutRunsSaysSo) {
    TWarStatistics record;
    // A value added without BeginRun counts towards the totals but belongs to no run. The tree can
    // therefore show it together with the number of runs, two rows in all, while the charts are
    // not created and there is no CSV to save.
    record.Add(kDestroyedTargetsLabel, 1);
    record.Finish(1);
    TStatWindow window;
    EXPECT_EQ(window.DestroyedChart, nullptr);
    EXPECT_FALSE(window.SaveCsv->isEnabled());
    EXPECT_EQ(window.TreeView->topLevelItemCount(), 2);
}

TEST(Histogram, BinsTheValuesOfASeries) {
    struct Case {
        const char* Name;
        std::vector<double> Values;
        bool Integral;
        int MaxBins;
        // Bars include their low edge and exclude their high one, except that the last bar
        // includes both: in "measures" the 2 falls in 2 to 4, and the 8 falls in 6 to 8.
        std::vector<std::tuple<double, double, int>> Bins;  // low, high, count
    };
    // The bar limit can force a wider step: for 1 to 17 with at most three bars, a width of 5
    // would need four bars from 0 to 20, so the width is 10. Equal measures give one bar of zero
    // width. With one bar allowed across zero, edges on multiples of the width would split it in
    // two, so the values' own ends are used.
    const std::vector<Case> cases = {
        {"none", {}, true, 12, {}},
        {"one count", {4}, true, 12, {{4, 5, 1}}},
        {"counts, a bar each", {0, 2, 2, 3}, true, 12, {{0, 1, 1}, {1, 2, 0}, {2, 3, 2}, {3, 4, 1}}},
        {"counts, wide bars", {0, 9, 10, 19}, true, 4, {{0, 5, 1}, {5, 10, 1}, {10, 15, 1}, {15, 20, 1}}},
        {"equal measures", {7.5, 7.5}, false, 12, {{7.5, 7.5, 2}}},
        {"measures", {0, 1, 2, 3, 4, 8}, false, 12, {{0, 2, 2}, {2, 4, 2}, {4, 6, 1}, {6, 8, 1}}},
        // Round widths from a multiple of the width: bars read as 40–45.
        {"durations", {41.2, 43.9, 47.5, 52.0}, false, 12, {{40, 45, 2}, {45, 50, 1}, {50, 55, 1}}},
        {"fractions", {0.13, 0.18, 0.31}, false, 12, {{0.1, 0.2, 2}, {0.2, 0.3, 0}, {0.3, 0.4, 1}}},
        {"one bar across zero", {-0.1, 0.1}, false, 1, {{-0.1, 0.1, 2}}},
        {"at most the bars allowed",
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17},
         false,
         3,
         {{0, 10, 9}, {10, 20, 8}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::vector<THistogramBin> bins = MakeHistogram(c.Values, c.Integral, c.MaxBins);
        ASSERT_EQ(bins.size(), c.Bins.size());
        for (std::size_t i = 0; i < bins.size(); ++i) {
            // Edges such as 0.3 come from arithmetic on binary fractions and need not be exact, so
            // they are compared within a tolerance; the counts must be equal.
            EXPECT_NEAR(bins[i].Low, std::get<0>(c.Bins[i]), 1e-12) << i;
            EXPECT_NEAR(bins[i].High, std::get<1>(c.Bins[i]), 1e-12) << i;
            EXPECT_EQ(bins[i].Count, std::get<2>(c.Bins[i])) << i;
        }
    }
}

namespace {
// A series as a long batch of the demo gives it: kills spread over a dozen
// counts, durations over some twenty minutes.
std::unique_ptr<TWarStatistics> SpreadSeries(int runs) {
    std::vector<RunOutcome> outcomes;
    for (int i = 0; i < runs; ++i) {
        // 7 and 13 have no common factor, so any 13 successive runs give each count from 0 to 12
        // once, in mixed order.
        const float destroyed = static_cast<float>((i * 7) % 13);
        // Gives 38.0 to 60.9 in steps of a tenth; run 1 lasts 41.7. No duration comes twice within
        // 230 runs.
        const float duration = 38.0f + static_cast<float>((i * 37) % 230) / 10.0f;
        outcomes.push_back({destroyed, i % 3 == 0 ? 1.0f : 0.0f, duration, false, {}});
    }
    return FinishedSeries(outcomes);
}

// The texts of the chart's scene: title, axis titles and axis labels.
QStringList SceneTexts(QChartView* view) {
    QStringList texts;
    // QGraphicsItem is not a QObject, so qobject_cast cannot be used on the scene's items;
    // dynamic_cast picks out those that carry text.
    for (QGraphicsItem* item : view->scene()->items())
        if (auto* text = dynamic_cast<QGraphicsTextItem*>(item)) texts << text->toPlainText();
    return texts;
}

// Shows the distributions page at the window's size and lets the charts
// lay themselves out.
void ShowDistributions(TStatWindow& window) {
    // The page must be the current one before the window is shown, since widgets on a hidden page
    // are neither visible nor laid out at their real size.
    window.Pages->setCurrentWidget(window.DistributionsPage);
    window.show();
    // Layout and painting happen in the event loop. Waiting runs it for a while, and the call
    // after it handles what is still queued; sizes and scene texts read earlier could be stale.
    QTest::qWait(50);
    QCoreApplication::processEvents();
}
}  // namespace

// A spread series whose later runs repeat earlier ones, so that the
// window shows its long note on repeated runs.
std::unique_ptr<TWarStatistics> SpreadSeriesWithRepeats(int runs) {
    auto record = std::make_unique<TWarStatistics>();
    for (int run = 0; run < runs; ++run) {
        // The second half walks through the first again: with 100 runs, run 50 becomes 0 and run
        // 99 becomes 49. The count should be even, as with an odd one the last run would have no
        // original in the first half.
        const int distinct = run < runs / 2 ? run : run - runs / 2;
        record->Series().BeginRun(700 + distinct);
        // MarkRepeatOf numbers runs from 1, hence the + 1. All values below are computed from
        // distinct, so a marked run really does equal the one it names.
        if (distinct != run) record->Series().MarkRepeatOf(distinct + 1);
        record->Add(kDestroyedTargetsLabel, static_cast<float>((distinct * 7) % 13));
        record->Add(kBreakthroughLabel, distinct % 3 == 0 ? 1.0f : 0.0f);
        record->Add(kDurationLabel, 38.0f + static_cast<float>((distinct * 37) % 230) / 10.0f);
        record->Series().EndRun(false);
    }
    record->Finish(runs);
    return record;
}

bool Elided(const QString& text) {
    // Shortened text may end in three dots or in a single character: U+2026 is the horizontal
    // ellipsis and U+22EE the vertical one.
    return text.contains("...") || text.contains(QChar(0x2026)) || text.contains(QChar(0x22EE));
}

// From the least size of the window up, with and without the note on
// repeated runs: every chart is there at no less than its own least size,
// every bar's label, axis title and the summary are drawn in full; what
// does not fit scrolls.
TEST(StatDistributions, ChartsAndLabelsReadInFullFromTheLeastSizeUp) {
    struct Case {
        const char* Name;
        QSize Size;  // empty: the window's least size
        bool Repeats;
    };
    const std::vector<Case> cases = {
        {"least size", QSize(), false},           {"least size with the note", QSize(), true},
        {"default size", QSize(760, 560), false}, {"default size with the note", QSize(760, 560), true},
        {"large", QSize(1600, 1000), false},      {"large with the note", QSize(1600, 1000), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        auto record = c.Repeats ? SpreadSeriesWithRepeats(100) : SpreadSeries(100);
        TStatWindow window;
        // A default QSize is -1 by -1 and so counts as empty, which selects the window's own
        // minimum instead of a number repeated here.
        window.resize(c.Size.isEmpty() ? window.minimumSize() : c.Size);
        ShowDistributions(window);
        EXPECT_EQ(window.RunsLabel->text().contains("повторяет"), c.Repeats);
        for (QChartView* view : {window.DestroyedChart, window.DurationChart, window.BreakthroughChart}) {
            ASSERT_NE(view, nullptr);
            EXPECT_TRUE(view->isVisible());
            EXPECT_GE(view->width(), view->minimumWidth());
            EXPECT_GE(view->height(), view->minimumHeight());
            // A floor independent of the widget's own minimum, which would prove little if it were
            // set very low.
            EXPECT_GE(view->height(), 70);
        }
        for (QChartView* view : {window.DestroyedChart, window.DurationChart}) {
            const QStringList categories = Categories(view);
            // With several bars the captions compete for room, so the check for shortened labels
            // means something.
            ASSERT_GE(categories.size(), 4);
            const QStringList texts = SceneTexts(view);
            for (const QString& category : categories)
                EXPECT_TRUE(texts.contains(category)) << category.toStdString() << " not drawn whole";
            for (const QString& text : texts) EXPECT_FALSE(Elided(text)) << text.toStdString();
        }
        // The summary is laid out whole: as tall as its text needs.
        const QLabel& summary = *window.RunsLabel;
        EXPECT_GE(summary.height(), summary.heightForWidth(summary.width()));
    }
}

// The charts name their axes; durations are in minutes.
TEST(StatDistributions, AxesHaveTitles) {
    auto record = SpreadSeries(100);
    TStatWindow window;
    ShowDistributions(window);
    EXPECT_TRUE(SceneTexts(window.DestroyedChart).contains("Уничтожено целей"));
    EXPECT_TRUE(SceneTexts(window.DestroyedChart).contains("Число прогонов"));
    EXPECT_TRUE(SceneTexts(window.DurationChart).contains("Продолжительность боя, мин"));
    const QStringList minutes = Categories(window.DurationChart);
    // The caption is joined by an en dash, not a hyphen. The edges are multiples of 5 although the
    // shortest duration is 38.0.
    EXPECT_TRUE(minutes.contains("40–45")) << minutes.join(' ').toStdString();
}

// The statistics window as the user sees it: at its default size, with
// charts drawn (many colours), not one flat colour.
TEST(StatDistributions, ScreenshotHasTheWindowsSizeAndContent) {
    auto record = SpreadSeries(40);
    TStatWindow window;
    ShowDistributions(window);
    const QImage shot = window.grab().toImage();
    // The grabbed image is measured in device pixels, so on a scaled screen it is larger than the
    // window until divided by the ratio.
    EXPECT_EQ(shot.size() / shot.devicePixelRatio(), window.size());
    std::set<QRgb> colours;
    // Sampling every third pixel is enough: an undrawn window would give one colour, while text
    // and bars bring in many.
    for (int y = 0; y < shot.height(); y += 3)
        for (int x = 0; x < shot.width(); x += 3) colours.insert(shot.pixel(x, y));
    EXPECT_GT(colours.size(), 20u);
    // Each chart shows more than its background.
    for (QChartView* view : {window.DestroyedChart, window.DurationChart, window.BreakthroughChart}) {
        const QImage chart = view->grab().toImage();
        std::set<QRgb> chartColours;
        for (int y = 0; y < chart.height(); y += 2)
            for (int x = 0; x < chart.width(); x += 2) chartColours.insert(chart.pixel(x, y));
        EXPECT_GT(chartColours.size(), 5u);
    }
}

// Intervals stay within what the quantity can be, and where the runs gave
// fewer than two distinct values there is no interval to show.
TEST(StatDistributions, IntervalsStayInRangeAndNeedTwoDistinctValues) {
    struct Case {
        const char* Name;
        std::vector<RunOutcome> Runs;
        std::vector<QString> Shown;
    };
    // For 3, 4, 5 the mean is 4, the deviation 1 and the error 1 / √3 = 0.577; times Student's
    // 4.303 for two degrees of freedom this is 2.48, hence [1.52; 6.48]. For 0 and 9 the factor is
    // 12.706, so the low end would be about -52.7 and is shown as 0.00.
    const std::vector<Case> cases = {
        {"two runs far apart",
         {{0, 0, 1, false, {}}, {9, 1, 30, false, {}}},
         {"уничтожено 4.50 [0.00; ", "бой 15.50 мин [0.00; "}},
        {"two equal runs",
         {{3, 0, 42, false, {}}, {3, 0, 42, false, {}}},
         {"уничтожено 3.00 [—]", "бой 42.00 мин [—]"}},
        {"one run", {{3, 0, 42, false, {}}}, {"уничтожено 3.00 [—]", "бой 42.00 мин [—]"}},
        {"close runs",
         {{3, 0, 40, false, {}}, {4, 0, 41, false, {}}, {5, 0, 42, false, {}}},
         {"уничтожено 4.00 [1.52; 6.48]", "бой 41.00 мин [38.52; 43.48]"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        auto record = FinishedSeries(c.Runs);
        TStatWindow window;
        const QString text = window.RunsLabel->text();
        for (const QString& shown : c.Shown) EXPECT_TRUE(text.contains(shown)) << text.toStdString();
        // This looks for the hyphen used as a minus sign, so the long dash that stands for a
        // missing interval does not match.
        EXPECT_FALSE(text.contains("[-")) << text.toStdString();
        EXPECT_FALSE(text.contains("; -")) << text.toStdString();
    }
}

TEST(StatDistributions, HoveringABarShowsItsRangeAndCount) {
    // 41 and 44 share the bar 40–45 and 47 falls in the next, while the destroyed counts give the
    // bars 2 and 3. Both the plural and the singular form of the tip are thus covered.
    auto record = FinishedSeries({{2, 0, 41, false, {}}, {2, 0, 44, false, {}}, {3, 0, 47, false, {}}});
    TStatWindow window;
    ShowDistributions(window);
    QBarSet* duration = OnlyBarSet(window.DurationChart);
    ASSERT_NE(duration, nullptr);
    ASSERT_EQ(Categories(window.DurationChart).value(0), "40–45");
    // Emitting the bar set's signal replaces moving a real mouse, whose position would depend on
    // the layout. The index is that of the bar, not its value.
    emit duration->hovered(true, 0);
    EXPECT_EQ(QToolTip::text(), "40–45 мин: 2 прогона");
    QBarSet* destroyed = OnlyBarSet(window.DestroyedChart);
    emit destroyed->hovered(true, 1);
    EXPECT_EQ(QToolTip::text(), "3: 1 прогон");
    emit destroyed->hovered(false, 1);
    // Qt hides a tooltip after a short delay, so its absence is waited for rather than checked at
    // once.
    EXPECT_TRUE(ui_testing::WaitUntil([] { return !QToolTip::isVisible(); }, 3000));
}

// Whether a band of the picture along its edges is one flat colour, that is,
// nothing drawn touches the edge.
bool EdgesAreClear(const QImage& image, int band) {
    // The corner pixel sets the background and the whole frame must equal it exactly, so even a
    // faint antialiased pixel counts as drawn. The image must have at least one pixel.
    const QRgb background = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const bool edge = x < band || y < band || x >= image.width() - band || y >= image.height() - band;
            if (edge && image.pixel(x, y) != background) return false;
        }
    return true;
}

// A chart saves at the size and resolution asked for, not the widget's, as
// PNG or SVG by the name's suffix, through a temporary file: a failed save
// leaves nothing behind. Nothing drawn touches the picture's edges.
TEST(StatDistributions, ChartsSaveAtAChosenSizeAsPngAndSvg) {
    TempDir dir;
    auto record = SpreadSeries(20);
    TStatWindow window;
    ShowDistributions(window);
    const TChartExport size{1600, 1000, 150};
    ASSERT_TRUE(window.SaveChartTo(window.DurationChart, "duration.png", size));
    const QImage png("duration.png", "PNG");
    ASSERT_FALSE(png.isNull());
    EXPECT_EQ(png.size(), QSize(1600, 1000));
    // PNG stores whole dots per metre, and 0.0254 metres make an inch. 150 dots per inch is about
    // 5905.5 per metre and has to be rounded, hence the tolerance.
    EXPECT_NEAR(png.dotsPerMeterX() * 0.0254, 150, 1);
    EXPECT_TRUE(EdgesAreClear(png, 4));

    ASSERT_TRUE(window.SaveChartTo(window.DestroyedChart, "destroyed.svg", size));
    const std::string svg = ReadFile("destroyed.svg");
    EXPECT_NE(svg.find("<svg"), std::string::npos);
    // Finding the title in the file shows that the SVG keeps its text as text and not as outlines.
    EXPECT_NE(svg.find("Уничтожено целей за прогон"), std::string::npos);
    EXPECT_NE(svg.find("Число прогонов"), std::string::npos);
    QSvgRenderer renderer(QString("destroyed.svg"));
    ASSERT_TRUE(renderer.isValid());
    QImage drawn(800, 500, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, and whatever the SVG leaves unpainted would show them;
    // the fill gives the edge check a known background.
    drawn.fill(Qt::white);
    QPainter painter(&drawn);
    renderer.render(&painter);
    painter.end();
    EXPECT_TRUE(EdgesAreClear(drawn, 3));

    // The same chart at twice the resolution: the same layout, finer.
    ASSERT_TRUE(window.SaveChartTo(window.DurationChart, "small.png", {800, 500, 75}));
    EXPECT_EQ(QImage("small.png", "PNG").size(), QSize(800, 500));

    EXPECT_FALSE(window.SaveChartTo(window.DurationChart, "missing/duration.png", size));
    // The three files are the two PNGs and the SVG; a leftover temporary file from any save, the
    // failed one included, would raise the count.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 3);

    // Copied to the clipboard at the size last chosen.
    EXPECT_EQ(window.ChartImage(window.DurationChart, size).size(), QSize(1600, 1000));

    // Each chart offers a window of its own, both formats and a copy.
    const QList<QAction*> actions = window.DurationChart->actions();
    // The position matters: the first action opens the separate window and the last copies. With
    // the ActionsContextMenu policy Qt builds the menu from this very list.
    ASSERT_EQ(actions.size(), 4);
    EXPECT_EQ(actions[3]->text(), "Копировать в буфер обмена");
    EXPECT_EQ(window.DurationChart->contextMenuPolicy(), Qt::ActionsContextMenu);
    actions[0]->trigger();
    // The dialog is already there when trigger() returns, so it does not block as exec() would. It
    // is found among the window's children, which means the window owns it and deletes it.
    const auto opened = window.findChildren<QDialog*>();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0]->windowTitle(), "Продолжительность боя");
    EXPECT_NE(opened[0]->findChild<QChartView*>(), nullptr);
}

// The window hands its report to the nearest keeper among its parents, so
// that it can be saved after the window has closed.
TEST(StatReport, TheKeeperAmongTheParentsGetsTheReport) {
    // A widget and a keeper at once. A local class cannot have Q_OBJECT, so the keeper side is
    // reached through C++ types and not through Qt's meta-object.
    struct Keeper : QWidget, IReportKeeper {
        void KeepReport(std::string bytes) override { Kept = std::move(bytes); }
        std::string Kept;
    } keeper;
    // This plain widget stands between the window and the keeper, so looking at the direct parent
    // alone would find nothing. The order of declaration matters: children on the stack must be
    // destroyed before their parent, or the parent would delete them.
    QWidget inner(&keeper);
    auto record = FinishedSeries({{2, 0, 10, false, {{"SAM1", "Выпущено ракет", 3}}}});
    TStatWindow window(&inner);
    // Constructing the window hands over nothing; the report arrives with show(), as the same
    // bytes that a save would write.
    EXPECT_EQ(keeper.Kept, "");
    window.show();
    EXPECT_EQ(keeper.Kept, FormatReport(*record));
}
