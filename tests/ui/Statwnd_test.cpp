#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <QtCharts/QBarCategoryAxis>
#include <QtCharts/QBarSeries>
#include <QtCharts/QBarSet>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QLabel>
#include <QLineEdit>
#include <filesystem>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "ModalScript.h"
#include "UiTestSupport.h"
#include "core/Encoding.h"
#include "stats/Confidence.h"
#include "stats/Report.h"
#include "stats/SeriesReport.h"
#include "stats/WarStatistics.h"
#include "support/TestSupport.h"
#include "ui/Statwnd.h"

using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;
using ui_testing::ModalScript;

namespace {
struct ObjectValue {
    std::string Object;
    std::string Label;
    float Value;
};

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
    auto record = std::make_unique<TWarStatistics>();
    std::int32_t state = 100;
    for (const RunOutcome& run : runs) {
        record->Series().BeginRun(state++);
        for (const ObjectValue& value : run.Objects) record->AddForObject(value.Object, value.Label, value.Value);
        record->Add(kDestroyedTargetsLabel, run.Destroyed);
        record->Add(kBreakthroughLabel, run.Breakthrough);
        record->Add(kDurationLabel, run.Duration);
        record->Series().EndRun(run.Failed);
    }
    record->Finish(static_cast<int>(runs.size()));
    return record;
}

std::vector<QString> TopLevelTexts(const QTreeWidget& tree) {
    std::vector<QString> texts;
    for (int i = 0; i < tree.topLevelItemCount(); ++i) texts.push_back(tree.topLevelItem(i)->text(0));
    return texts;
}

std::string ReportBytes(const std::vector<std::string>& utf8Lines) {
    std::string bytes;
    for (const std::string& line : utf8Lines) bytes += Utf8ToCp1251(line) + "\r\n";
    return bytes;
}

const std::vector<std::string> kHeader = {";", ";Файл статистики моделирования",
                                          ";Сгенерировано программой Kelmora 0.9a", ";", ""};

std::vector<std::string> WithHeader(std::vector<std::string> lines) {
    lines.insert(lines.begin(), kHeader.begin(), kHeader.end());
    return lines;
}

QBarSet* OnlyBarSet(QChartView* view) {
    auto* bars = qobject_cast<QBarSeries*>(view->chart()->series().value(0));
    return bars && bars->count() == 1 ? bars->barSets().value(0) : nullptr;
}

QStringList Categories(QChartView* view) {
    auto axes = view->chart()->axes(Qt::Horizontal);
    auto* axis = axes.isEmpty() ? nullptr : qobject_cast<QBarCategoryAxis*>(axes.first());
    return axis ? axis->categories() : QStringList();
}

QString Fixed2(double value) { return QString::number(value, 'f', 2); }
}  // namespace

TEST(StatWindow, IsAFixedDialogThatOnlyCloseEnds) {
    auto record = FinishedSeries({{}});
    TStatWindow window;
    EXPECT_EQ(window.windowTitle(), "Статистика");
    EXPECT_EQ(window.size(), QSize(480, 362));
    EXPECT_EQ(window.minimumSize(), window.maximumSize());
    EXPECT_FALSE(window.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(window.windowFlags() & Qt::CustomizeWindowHint);
    EXPECT_EQ(window.GroupBox1->title(), "Статистика");
    EXPECT_EQ(window.Save->text(), "Сохранить...");
    EXPECT_EQ(window.Close->text(), "Закрыть");
    ASSERT_EQ(window.Pages->count(), 2);
    EXPECT_EQ(window.Pages->currentIndex(), 0);
    EXPECT_EQ(window.Pages->tabText(1), "Распределения");
    EXPECT_EQ(window.TreeView->indentation(), 19);
    EXPECT_EQ(window.TreeView->editTriggers(), QAbstractItemView::NoEditTriggers);

    // Escape and the window system's close request leave it open; "Закрыть"
    // ends it.
    int result = -1;
    bool openAfterEscape = false, openAfterCloseRequest = false;
    QTimer::singleShot(0, &window, [&] {
        QTest::keyClick(&window, Qt::Key_Escape);
        openAfterEscape = window.isVisible();
        window.close();
        openAfterCloseRequest = window.isVisible();
        QTest::mouseClick(window.Close, Qt::LeftButton);
    });
    QTimer::singleShot(5000, &window, [&] { window.done(-2); });
    result = window.exec();
    EXPECT_TRUE(openAfterEscape);
    EXPECT_TRUE(openAfterCloseRequest);
    EXPECT_EQ(result, QDialog::Accepted);
}

// Names from war.ini are bytes in the file's encoding: the tree shows them
// readably and in byte order either way, and the report copies them as they
// stand, in the same order.
TEST(StatWindow, ListsRunValuesThenObjectsInByteOrderInEitherEncoding) {
    const std::vector<std::string> utf8Names = {"Zulu", "а-склад", "Alpha", "Я-узел", "Б-завод"};
    const std::vector<QString> shownOrder = {"Alpha", "Zulu", "Б-завод", "Я-узел", "а-склад"};
    for (const bool cp1251 : {false, true}) {
        SCOPED_TRACE(cp1251 ? "Windows-1251 names" : "UTF-8 names");
        RunOutcome run{3, 1, 42.5f, false, {}};
        for (const std::string& name : utf8Names) {
            const std::string bytes = cp1251 ? Utf8ToCp1251(name) : name;
            run.Objects.push_back({bytes, "Эффективность", 0.5f});
            run.Objects.push_back({bytes, "Получено ЦУ", 2});
        }
        auto record = FinishedSeries({run});
        TStatWindow window;
        const std::vector<QString> expected = {"Вероятность прорыва: 1.00",
                                               "Количество испытаний: 1.00",
                                               "МОЖ числа уничтоженных целей: 3.00",
                                               "Продолжительность боя (мин): 42.50"};
        std::vector<QString> texts = TopLevelTexts(*window.TreeView);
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
        std::size_t previous = 0;
        for (const QString& shown : shownOrder) {
            const std::string utf8 = shown.toStdString();
            const std::string bytes = (cp1251 ? Utf8ToCp1251(utf8) : utf8) + "\r\n\t";
            const std::size_t at = report.find(bytes);
            ASSERT_NE(at, std::string::npos) << utf8;
            EXPECT_GT(at, previous) << utf8;
            previous = at;
        }
    }
}

TEST(StatWindow, ANodeExpandsWhenSelected) {
    auto record = FinishedSeries({{1, 0, 5, false, {{"SAM1", "Выпущено ракет", 4}}}});
    TStatWindow window;
    window.show();
    QTreeWidgetItem* object = window.TreeView->topLevelItem(window.TreeView->topLevelItemCount() - 1);
    ASSERT_EQ(object->text(0), "SAM1");
    EXPECT_FALSE(object->isExpanded());
    window.TreeView->setCurrentItem(object);
    EXPECT_TRUE(object->isExpanded());
}

TEST(StatReport, WindowWritesTheReportFile) {
    struct Case {
        const char* Name;
        std::vector<RunOutcome> Runs;
        std::vector<std::string> Lines;
    };
    const std::vector<Case> cases = {
        {"run values only", {{2, 0, 1.5f, false, {}}, {4, 1, 2.5f, false, {}}},
         WithHeader({"Вероятность прорыва: 0.50", "Количество испытаний: 2.00",
                     "МОЖ числа уничтоженных целей: 3.00", "Продолжительность боя (мин): 2.00"})},
        {"two decimals, rounded", {{1234.5f, 0, -0.004f, false, {{"SAM1", "Выпущено ракет", 1234.5f}}}},
         WithHeader({"Вероятность прорыва: 0.00", "Количество испытаний: 1.00",
                     "МОЖ числа уничтоженных целей: 1234.50", "Продолжительность боя (мин): -0.00", "SAM1",
                     "\tВыпущено ракет: 1234.50"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TempDir dir;
        auto record = FinishedSeries(c.Runs);
        TStatWindow window;
        ModalScript script;
        EXPECT_TRUE(window.SaveTo("report.txt"));
        ASSERT_TRUE(ui_testing::WaitUntil([&] { return script.Seen.size() == 1; }));
        EXPECT_EQ(script.Seen[0].Title, "Информация");
        EXPECT_EQ(script.Seen[0].Text, "Файл статистики успешно сохранен");
        const std::string written = ReadFile("report.txt");
        EXPECT_EQ(written, ReportBytes(c.Lines));
        // One writer for the window and the batch tool.
        EXPECT_EQ(written, FormatReport(*record));
    }
}

TEST(StatReport, SavingAgainReplacesTheFile) {
    TempDir dir;
    auto record = FinishedSeries({{1, 0, 1, false, {{"SAM1", "Выпущено ракет", 2}}}});
    WriteFile("report.txt", std::string(5000, 'x'));
    TStatWindow window;
    ModalScript script;
    ASSERT_TRUE(window.SaveTo("report.txt"));
    EXPECT_EQ(ReadFile("report.txt"), FormatReport(*record));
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
    for (const char* path : {"missing/report.txt", "folder"}) {
        SCOPED_TRACE(path);
        ModalScript script;
        EXPECT_FALSE(window.SaveTo(path));
        ASSERT_TRUE(ui_testing::WaitUntil([&] { return script.Seen.size() == 1; }));
        EXPECT_EQ(script.Seen[0].Title, "Ошибка");
        EXPECT_EQ(script.Seen[0].Text, "Ошибка при записи файла");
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
    const std::vector<Case> cases = {
        {0, "report", "report.txt"}, {0, "report.rep", "report.rep"}, {1, "report", "report"}, {0, "report", nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Typed) + " filter " + std::to_string(c.FilterDowns));
        TempDir dir;
        auto record = FinishedSeries({{}});
        TStatWindow window;
        ModalScript script;
        QStringList filters;
        script.On("QFileDialog", [&](QWidget* widget) {
            auto* dialog = static_cast<QFileDialog*>(widget);
            filters = dialog->nameFilters();
            dialog->setDirectory(QString::fromStdString(dir.Path()));
            auto* combo = dialog->findChild<QComboBox*>("fileTypeCombo");
            for (int i = 0; combo && i < c.FilterDowns; ++i) QTest::keyClick(combo, Qt::Key_Down);
            auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
            ASSERT_NE(name, nullptr);
            name->clear();
            QTest::keyClicks(name, c.Typed);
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
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
    }
}

TEST(StatDistributions, ShowTheRunsOfAFinishedSeries) {
    TempDir dir;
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
    EXPECT_EQ(Categories(window.DestroyedChart), QStringList({"2", "3", "4", "5"}));
    ASSERT_EQ(destroyed->count(), 4);
    EXPECT_EQ(std::vector<double>({destroyed->at(0), destroyed->at(1), destroyed->at(2), destroyed->at(3)}),
              std::vector<double>({1, 2, 0, 1}));
    QBarSet* duration = OnlyBarSet(window.DurationChart);
    ASSERT_NE(duration, nullptr);
    double durationRuns = 0;
    for (int i = 0; i < duration->count(); ++i) durationRuns += duration->at(i);
    EXPECT_EQ(durationRuns, 4);

    const TInterval wilson = WilsonInterval(1, 4);
    const QString title = window.BreakthroughChart->chart()->title();
    EXPECT_TRUE(title.contains("0.25")) << title.toStdString();
    EXPECT_TRUE(title.contains(Fixed2(wilson.Low)) && title.contains(Fixed2(wilson.High))) << title.toStdString();
    EXPECT_TRUE(window.RunsLabel->text().contains("Прогонов: 4, с ошибкой: 1"));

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
        record->Series().BeginRun(700 + (run < 3 ? run : run - 2));
        if (run >= 3) record->Series().MarkRepeatOf(run - 1);
        record->Add(kDestroyedTargetsLabel, destroyed[run]);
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
    EXPECT_TRUE(text.contains("Прогон 4 начинается там же, где прогон 2, и повторяет его: серия повторяет цикл из 2 "
                              "прогонов, различных прогонов 3 из 5."))
        << text.toStdString();
}

TEST(StatDistributions, OneRunHasNoInterval) {
    auto record = FinishedSeries({{4, 1, 7, false, {}}});
    TStatWindow window;
    ASSERT_NE(window.BreakthroughChart, nullptr);
    const QString title = window.BreakthroughChart->chart()->title();
    EXPECT_TRUE(title.contains("1.00")) << title.toStdString();
    EXPECT_TRUE(title.contains("интервала нет")) << title.toStdString();
    QBarSet* destroyed = OnlyBarSet(window.DestroyedChart);
    ASSERT_NE(destroyed, nullptr);
    ASSERT_EQ(destroyed->count(), 1);
    EXPECT_EQ(destroyed->at(0), 1);
    EXPECT_TRUE(window.RunsLabel->text().contains("Прогонов: 1"));
}

TEST(StatDistributions, ARecordWithoutRunsSaysSo) {
    TWarStatistics record;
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
        std::vector<std::tuple<double, double, int>> Bins;  // low, high, count
    };
    const std::vector<Case> cases = {
        {"none", {}, true, 12, {}},
        {"one count", {4}, true, 12, {{4, 5, 1}}},
        {"counts, a bar each", {0, 2, 2, 3}, true, 12, {{0, 1, 1}, {1, 2, 0}, {2, 3, 2}, {3, 4, 1}}},
        {"counts, wide bars", {0, 9, 10, 19}, true, 4, {{0, 5, 1}, {5, 10, 1}, {10, 15, 1}, {15, 20, 1}}},
        {"equal measures", {7.5, 7.5}, false, 12, {{7.5, 7.5, 2}}},
        {"measures", {0, 1, 2, 3, 4, 8}, false, 12, {{0, 2, 2}, {2, 4, 2}, {4, 6, 1}, {6, 8, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::vector<THistogramBin> bins = MakeHistogram(c.Values, c.Integral, c.MaxBins);
        ASSERT_EQ(bins.size(), c.Bins.size());
        for (std::size_t i = 0; i < bins.size(); ++i) {
            EXPECT_DOUBLE_EQ(bins[i].Low, std::get<0>(c.Bins[i])) << i;
            EXPECT_DOUBLE_EQ(bins[i].High, std::get<1>(c.Bins[i])) << i;
            EXPECT_EQ(bins[i].Count, std::get<2>(c.Bins[i])) << i;
        }
    }
}
