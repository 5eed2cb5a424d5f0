// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <QtCharts/QBoxPlotSeries>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <filesystem>
#include <sstream>
#include <string>

#include "ModalScript.h"
#include "UiTestSupport.h"
#include "series/SweepRunner.h"
#include "stats/SweepTable.h"
#include "support/TestSupport.h"
#include "ui/Comparewnd.h"
#include "ui/KeyPicker.h"
#include "ui/OverridesField.h"
#include "ui/RunTable.h"
#include "ui/StudyMenu.h"
#include "ui/SweepResults.h"
#include "ui/Sweepwnd.h"
#include "ui/Warstat.h"

using testing_support::ReadFile;
using testing_support::TempDir;
using ui_testing::ModalScript;

namespace {

// The golden SAM-site fixture in a folder of its own, which is the working
// folder while the test runs.
class SweepDialogTest : public testing::Test {
protected:
    // The fields of one test's sweep are not offered to the next.
    void TearDown() override { QSettings().remove("sweep"); }
    void SetUp() override {
        QSettings().remove("sweep");
        std::filesystem::copy_file(std::string(KELMORA_SOURCE_DIR) + "/tests/golden/sam_site/war.ini",
                                   dir.Path() + "/war.ini");
    }

    static void Fill(TSweepDialog& dialog, const char* key, const char* values, int runs, const char* seed) {
        dialog.KeyEdit->setText(key);
        dialog.ValuesEdit->setText(values);
        dialog.RunsSpin->setValue(runs);
        dialog.SeedEdit->setText(seed);
    }

    // The same sweep run serially by the batch tool's code.
    static std::vector<TSweepRow> SerialSweep(const std::string& key, const std::string& values, int runs,
                                              std::uint64_t seed) {
        TSweepAxis axis;
        std::string error;
        EXPECT_TRUE(ParseSweepAxis(key + "=" + values, axis, error)) << error;
        TSweepSettings settings;
        settings.RunCount = runs;
        settings.Seed = seed;
        settings.Variants = MakeSweepVariants(TScenarioOverrides(), {axis});
        TSweepRunner sweep(settings);
        sweep.RunAll();
        return CompareSweep(sweep.Settings(), sweep.TakeStatistics());
    }

    TempDir dir;
};

// The dialog chains a runner per variant on the event loop; its comparison
// must be the serial sweep's to the last digit, and the comparison window
// that started it shows it.
TEST_F(SweepDialogTest, RunsTheVariantsAsTheBatchToolDoes) {
    TCompareWindow window;
    window.SweepClick();
    auto* dialog = window.findChild<TSweepDialog*>();
    ASSERT_NE(dialog, nullptr);
    dialog->SetThreads(3);
    Fill(*dialog, "set_sam.num_channels", "1,2,3", 4, "11");
    ASSERT_TRUE(dialog->StartSweep()) << dialog->ErrorText().toStdString();
    EXPECT_TRUE(dialog->IsRunning());
    EXPECT_EQ(dialog->Progress->maximum(), 12);
    ASSERT_TRUE(ui_testing::WaitUntil([&] { return window.Rows().size() == 3; }, 60000));

    const std::vector<TSweepRow> serial = SerialSweep("set_sam.num_channels", "1,2,3", 4, 11);
    EXPECT_EQ(FormatSweepCsv(window.Rows()), FormatSweepCsv(serial));
    EXPECT_EQ(window.Rows()[2].Settings, "set_sam.num_channels=3");
    EXPECT_TRUE(window.FileLabel->text().startsWith("set_sam.num_channels = 1,2,3"));
    ASSERT_NE(window.Sweep(), nullptr);
    EXPECT_TRUE(window.SaveRunsCsvButton->isEnabled());
    EXPECT_TRUE(window.SaveComparisonCsvButton->isEnabled());
}

// What the dialog refuses, with the reason shown in Russian and nothing
// started.
TEST_F(SweepDialogTest, RefusesBadFieldsBeforeAnyRun) {
    struct TCase {
        const char* Key;
        const char* Values;
        const char* Seed;
        const char* Message;
    };
    const TCase cases[] = {
        // Empty fields say which field to fill, not that "=" is no change.
        {"", "", "0", "Выберите ключ в списке «Ключ из сценария» или впишите его в поле «Раздел.ключ»."},
        {" ", "1,2", "0", "Выберите ключ"},
        {"set_sam.num_channels", "", "0", "Впишите в поле «Значения через запятую» значения ключа"},
        {"set_sam.num_channels", "1,,2", "0", "пустое значение в списке «1,,2»"},
        {"set_sam", "1,2", "0", "«set_sam=1,2» — не замена ключа: пишите СЕКЦИЯ.КЛЮЧ=ЗНАЧЕНИЕ"},
        {"set_sam.no_such_key", "1,2", "0", "set_sam.no_such_key: неизвестный ключ: секция [set_sam] его не задает"},
        {"set_sam.maxR", "1000,far", "0", "set_sam.maxR: нужно число (цифры и не больше одной точки), а не «far»"},
        {"no_such_section.maxR", "1,2", "0", "no_such_section.maxR: в сценарии нет секции [no_such_section]"},
        {"set_sam.maxR", "1000,2000", "-1", "Зерно"},
        {"set_sam.maxR", "1000,2000", "12x", "Зерно"},
    };
    for (const TCase& c : cases) {
        TSweepDialog dialog;
        Fill(dialog, c.Key, c.Values, 2, c.Seed);
        EXPECT_FALSE(dialog.StartSweep()) << c.Key << "=" << c.Values;
        EXPECT_FALSE(dialog.IsRunning());
        EXPECT_TRUE(dialog.ErrorText().contains(QString::fromUtf8(c.Message)))
            << c.Key << "=" << c.Values << ": " << dialog.ErrorText().toStdString();
        EXPECT_EQ(dialog.StatusLabel->text(), dialog.ErrorText());
    }
}

// "Отмена" in a long sweep keeps the rounds every variant completed: the
// comparison shown, marked as interrupted after k of N, is the one of a whole
// sweep of k runs, and a new sweep can start. The close box stops it alike
// and closes the dialog once the comparison is shown.
TEST_F(SweepDialogTest, CancelKeepsTheCompleteRounds) {
    const struct {
        const char* Name;
        bool CloseBox;
    } ways[] = {{"Отмена", false}, {"close box", true}};
    for (const auto& way : ways) {
        SCOPED_TRACE(way.Name);
        TCompareWindow window;
        window.SweepClick();
        QPointer<TSweepDialog> dialog = window.findChild<TSweepDialog*>();
        ASSERT_NE(dialog, nullptr);
        dialog->show();
        dialog->SetThreads(2);
        Fill(*dialog, "set_sam.num_channels", "1,2,3", 50000, "7");
        ASSERT_TRUE(dialog->StartSweep());
        ASSERT_TRUE(ui_testing::WaitUntil([&] { return dialog->Progress->value() >= 7; }, 60000));
        if (way.CloseBox)
            dialog->close();
        else
            dialog->CancelButton->click();
        ASSERT_TRUE(ui_testing::WaitUntil([&] { return window.Sweep() != nullptr; }, 60000));
        EXPECT_FALSE(TStudyTicket::Busy());

        const TSweepResults& kept = *window.Sweep();
        const int rounds = kept.Settings.RunCount;
        EXPECT_GE(rounds, 2);
        EXPECT_LT(rounds, 50000);
        EXPECT_TRUE(kept.Interrupted());
        EXPECT_EQ(kept.Records.size(), 3u);
        const std::vector<TSweepRow> whole = SerialSweep("set_sam.num_channels", "1,2,3", rounds, 7);
        EXPECT_EQ(FormatSweepCsv(window.Rows()), FormatSweepCsv(whole));
        const QString mark = QString("(прервано: %1 из 50000)").arg(rounds);
        EXPECT_TRUE(window.FileLabel->text().contains(mark)) << window.FileLabel->text().toStdString();
        if (way.CloseBox) {
            ASSERT_TRUE(ui_testing::WaitUntil([&] { return !dialog || !dialog->isVisible(); }, 10000));
        } else {
            ASSERT_TRUE(dialog);
            EXPECT_FALSE(dialog->IsRunning());
            EXPECT_TRUE(dialog->StatusLabel->text().contains(QString("%1 из 50000").arg(rounds)));
        }
    }
    // Nothing of the stopped sweeps is left running: a new one starts.
    TSweepDialog dialog;
    bool finished = false;
    dialog.OnFinished = [&](std::shared_ptr<const TSweepResults>) { finished = true; };
    Fill(dialog, "set_sam.num_channels", "1,2", 2, "0");
    ASSERT_TRUE(dialog.StartSweep());
    ASSERT_TRUE(ui_testing::WaitUntil([&] { return finished; }, 60000));
    EXPECT_EQ(dialog.Rows().size(), 2u);
    EXPECT_FALSE(dialog.Results()->Interrupted());
}

// The studies have a menu of their own, with keys; the comparison action is
// the tool bar's.
TEST_F(SweepDialogTest, TheMenuOfStudies) {
    TMainWindow main;
    QStringList menus;
    for (QAction* menu : main.menuBar()->actions()) menus << menu->text();
    EXPECT_TRUE(menus.contains("&Исследование")) << menus.join(", ").toStdString();
    const std::vector<std::tuple<QAction*, QString, QKeySequence>> commands = {
        {main.Studies->SeriesAction, "&Серия прогонов…", QKeySequence("Ctrl+B")},
        {main.Studies->SweepAction, "&Вариация параметра…", QKeySequence("Ctrl+Shift+B")},
        {main.Studies->CompareAction, "С&равнение вариантов…", QKeySequence("Ctrl+Shift+C")}};
    for (const auto& [action, text, key] : commands) {
        EXPECT_EQ(action->text(), text);
        EXPECT_EQ(action->shortcut(), key) << text.toStdString();
    }
    EXPECT_EQ(main.Studies->SeriesAction, main.BatchAction);
    EXPECT_EQ(main.Studies->CompareAction, main.CompareAction);

    // The sweep needs no file: the menu opens its dialog, the same one twice.
    main.Studies->SweepAction->trigger();
    TSweepDialog* dialog = main.Studies->SweepDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    main.Studies->SweepAction->trigger();
    EXPECT_EQ(main.Studies->SweepDialog(), dialog);
    dialog->close();

    // With no sweep run yet, the comparison asks for a table; without one
    // its window stays, from which a table or a sweep can be had.
    ModalScript script;
    script.On("QFileDialog", [](QWidget* widget) { static_cast<QDialog*>(widget)->reject(); });
    main.CompareAction->trigger();
    EXPECT_EQ(script.Count("QFileDialog"), 1);
    ASSERT_NE(main.Studies->CompareWindow(), nullptr);
    EXPECT_TRUE(main.Studies->CompareWindow()->isVisible());
    EXPECT_TRUE(main.Studies->CompareWindow()->SweepButton->isEnabled());
    EXPECT_FALSE(main.Studies->CompareWindow()->SaveComparisonCsvButton->isEnabled());
}

// A sweep started from the menu ends in the comparison window, whose two
// tables are the bytes kelmora-batch writes for the same sweep.
TEST_F(SweepDialogTest, ASweepOfTheWindowSavesTheTablesOfTheBatchTool) {
    TMainWindow main;
    main.Studies->SweepAction->trigger();
    TSweepDialog* dialog = main.Studies->SweepDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->SetThreads(2);
    Fill(*dialog, "set_sam.num_channels", "1,2,3", 5, "17");
    ASSERT_TRUE(dialog->StartSweep()) << dialog->ErrorText().toStdString();
    ASSERT_TRUE(ui_testing::WaitUntil([&] { return main.Studies->LastSweep() != nullptr; }, 60000));
    TCompareWindow* compare = main.Studies->CompareWindow();
    ASSERT_NE(compare, nullptr);
    EXPECT_TRUE(compare->isVisible());
    ASSERT_EQ(compare->Rows().size(), 3u);
    // Reopened from the menu, the comparison shows the same sweep.
    compare->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    main.CompareAction->trigger();
    ASSERT_NE(main.Studies->CompareWindow(), nullptr);
    compare = main.Studies->CompareWindow();
    ASSERT_NE(compare->Sweep(), nullptr);

    // Saved through the buttons, as a user does.
    const std::vector<std::string> names = {dir.Path() + "/window-runs.csv", dir.Path() + "/window-sweep.csv"};
    std::size_t next = 0;
    ModalScript script;
    script.On("QFileDialog", [&](QWidget* widget) {
        auto* name = widget->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(name, nullptr);
        name->setText(QString::fromStdString(names.at(next++)));
        static_cast<QDialog*>(widget)->accept();
    });
    compare->SaveRunsCsvButton->click();
    compare->SaveComparisonCsvButton->click();
    ASSERT_EQ(next, 2u);

    QProcess batch;
    batch.setWorkingDirectory(QString::fromStdString(dir.Path()));
    batch.start(KELMORA_BATCH, {"--runs", "5", "--rng", "philox", "--seed", "17", "--sweep",
                                "set_sam.num_channels=1,2,3", "--csv", "batch-runs.csv", "--sweep-csv",
                                "batch-sweep.csv", "--jobs", "1", "--dir", QString::fromStdString(dir.Path())});
    ASSERT_TRUE(batch.waitForFinished(120000));
    ASSERT_EQ(batch.exitCode(), 0) << batch.readAllStandardError().toStdString();
    EXPECT_EQ(ReadFile(names[0]), ReadFile(dir.Path() + "/batch-runs.csv"));
    EXPECT_EQ(ReadFile(names[1]), ReadFile(dir.Path() + "/batch-sweep.csv"));
    EXPECT_NE(ReadFile(names[0]).find("# variant 3: set_sam.num_channels=3"), std::string::npos);
}

// Several keys, picked one after another, run every combination of their
// values with the fixed changes, and the tables are the batch tool's for
// the same --sweep and --set; a key given twice is refused.
TEST_F(SweepDialogTest, SeveralKeysAndFixedChangesRunAsTheBatchToolsSweep) {
    TSweepDialog dialog;
    dialog.SetThreads(2);
    dialog.show();
    Fill(dialog, "set_sam.num_channels", "1,2", 3, "11");
    dialog.AddKeyButton->click();
    EXPECT_TRUE(dialog.KeyEdit->text().isEmpty());
    EXPECT_TRUE(dialog.ValuesEdit->text().isEmpty());
    EXPECT_EQ(dialog.MoreKeysEdit->toPlainText(), "set_sam.num_channels=1,2");

    dialog.KeyEdit->setText("set_sam.num_channels");
    dialog.ValuesEdit->setText("3");
    EXPECT_FALSE(dialog.StartSweep());
    EXPECT_TRUE(dialog.ErrorText().contains("перебирается дважды")) << dialog.ErrorText().toStdString();

    dialog.KeyEdit->setText("set_sam.maxR");
    dialog.ValuesEdit->setText("12000,16000");
    dialog.FixedField->Edit->setText("set_sam.gamma=90");
    std::shared_ptr<const TSweepResults> results;
    dialog.OnFinished = [&](std::shared_ptr<const TSweepResults> finished) { results = std::move(finished); };
    ASSERT_TRUE(dialog.StartSweep()) << dialog.ErrorText().toStdString();
    ASSERT_TRUE(ui_testing::WaitUntil([&] { return results != nullptr; }, 120000));
    EXPECT_EQ(results->Settings.Variants.size(), 4u);
    std::string error;
    ASSERT_TRUE(results->WriteRunsCsv(dir.Path() + "/window-runs.csv", &error)) << error;
    ASSERT_TRUE(results->WriteComparisonCsv(dir.Path() + "/window-sweep.csv", &error)) << error;

    QProcess batch;
    batch.setWorkingDirectory(QString::fromStdString(dir.Path()));
    batch.start(KELMORA_BATCH, {"--runs",      "3",
                                "--rng",       "philox",
                                "--seed",      "11",
                                "--sweep",     "set_sam.num_channels=1,2",
                                "--sweep",     "set_sam.maxR=12000,16000",
                                "--set",       "set_sam.gamma=90",
                                "--csv",       "batch-runs.csv",
                                "--sweep-csv", "batch-sweep.csv",
                                "--jobs",      "1",
                                "--dir",       QString::fromStdString(dir.Path())});
    ASSERT_TRUE(batch.waitForFinished(120000));
    ASSERT_EQ(batch.exitCode(), 0) << batch.readAllStandardError().toStdString();
    EXPECT_EQ(ReadFile(dir.Path() + "/window-runs.csv"), ReadFile(dir.Path() + "/batch-runs.csv"));
    EXPECT_EQ(ReadFile(dir.Path() + "/window-sweep.csv"), ReadFile(dir.Path() + "/batch-sweep.csv"));
}

// The fields of the last sweep that read well come back at the next
// opening, here of a sweep that another study kept from starting.
TEST_F(SweepDialogTest, TheFieldsOfTheLastSweepAreOfferedAgain) {
    TStudyTicket other;
    ASSERT_TRUE(other.Take());
    {
        TSweepDialog dialog;
        Fill(dialog, "set_sam.num_channels", "1,2", 40, "5");
        EXPECT_FALSE(dialog.StartSweep());
        EXPECT_EQ(dialog.ErrorText(), TStudyTicket::BusyText());
    }
    other.Release();
    TSweepDialog again;
    EXPECT_EQ(again.KeyEdit->text(), "set_sam.num_channels");
    EXPECT_EQ(again.ValuesEdit->text(), "1,2");
    EXPECT_EQ(again.RunsSpin->value(), 40);
    EXPECT_EQ(again.SeedEdit->text(), "5");
}

// A run on the map while a sweep goes on has a run of its own: the sweep's
// numbers stay those of the sweep alone. A second study is refused, in
// Russian, while the first one runs.
TEST_F(SweepDialogTest, PlayDuringASweepLeavesItsNumbersAndASecondStudyIsRefused) {
    // The run on the map may end at any time from here on.
    ModalScript script;
    script.On("TStatWindow", [](QWidget* widget) { static_cast<QDialog*>(widget)->accept(); });
    TMainWindow main;
    main.show();
    main.TimeTrack->setValue(main.TimeTrack->maximum());
    main.Studies->SweepAction->trigger();
    TSweepDialog* dialog = main.Studies->SweepDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->SetThreads(2);
    Fill(*dialog, "set_sam.num_channels", "1,2", 40, "5");
    ASSERT_TRUE(dialog->StartSweep());

    main.PlayButton->click();
    EXPECT_TRUE(main.IsRunning());

    TSweepDialog second;
    Fill(second, "set_sam.num_channels", "1,2", 2, "0");
    EXPECT_FALSE(second.StartSweep());
    EXPECT_EQ(second.ErrorText(), TStudyTicket::BusyText());
    {
        TBatchOptions options(&main);
        options.OkButtonClick();
        bool refused = false;
        for (const ModalScript::TSeen& seen : script.Seen)
            refused = refused || (seen.Class == "QMessageBox" && seen.Text == TStudyTicket::BusyText());
        EXPECT_TRUE(refused);
        EXPECT_EQ(options.result(), 0);
    }
    ASSERT_TRUE(ui_testing::WaitUntil([&] { return main.Studies->LastSweep() != nullptr; }, 120000));
    ASSERT_TRUE(ui_testing::WaitUntil([&] { return !main.IsRunning(); }, 120000));
    const std::vector<TSweepRow> serial = SerialSweep("set_sam.num_channels", "1,2", 40, 5);
    EXPECT_EQ(FormatSweepCsv(main.Studies->LastSweep()->Rows), FormatSweepCsv(serial));
    EXPECT_FALSE(TStudyTicket::Busy());
}

// A number of the scenario reads as the file wrote it: the shortest decimal
// that gives the same single-precision value back.
TEST(KeyPicker, NumbersReadAsTheFileWritesThem) {
    const struct {
        float Value;
        const char* Text;
    } cases[] = {{0.9f, "0.9"}, {0.05f, "0.05"}, {14000.0f, "14000"}, {0.00002f, "0.00002"}, {-1.5f, "-1.5"}};
    for (const auto& one : cases) {
        EXPECT_EQ(ScenarioNumberText(one.Value), one.Text);
        EXPECT_EQ(std::stof(ScenarioNumberText(one.Value)), one.Value);
    }
}

// The keys of the open scenario are offered with their values and units;
// a key picked or typed is checked against the scenario with the values,
// the reason of a refusal said in Russian.
TEST_F(SweepDialogTest, TheKeyPickerAndTheCheckAsYouType) {
    TSweepDialog dialog;
    dialog.show();
    const int section = dialog.Picker->SectionBox->findText("set_sam");
    ASSERT_GE(section, 0);
    dialog.Picker->SectionBox->setCurrentIndex(section);
    const int key = dialog.Picker->KeyBox->findText("maxR = 14000 м");
    ASSERT_GE(key, 0) << dialog.Picker->KeyBox->itemText(0).toStdString();
    EXPECT_EQ(dialog.Picker->KeyBox->findText("classid", Qt::MatchStartsWith), -1);
    dialog.Picker->KeyBox->setCurrentIndex(key);
    emit dialog.Picker->KeyBox->activated(key);
    EXPECT_EQ(dialog.KeyEdit->text(), "set_sam.maxR");
    EXPECT_EQ(dialog.Picker->ValueLabel->text(), "сейчас: 14000 м");
    // Values as the file writes them, units in Russian; the box shows the
    // longest key whole.
    for (const char* shown : {"rocketRalpha = 0.05 1/м", "gamma = 120 °"})
        EXPECT_GE(dialog.Picker->KeyBox->findText(shown), 0) << shown;
    QCoreApplication::processEvents();
    int widest = 0;
    for (int i = 0; i < dialog.Picker->KeyBox->count(); ++i)
        widest = std::max(widest,
                          dialog.Picker->KeyBox->fontMetrics().horizontalAdvance(dialog.Picker->KeyBox->itemText(i)));
    EXPECT_GT(dialog.Picker->KeyBox->width(), widest);

    struct TCase {
        const char* Key;
        const char* Values;
        const char* Message;  // empty: accepted
    };
    const TCase cases[] = {
        {"set_sam.maxR", "12000,16000", ""},
        {"set_sam.maxR", "12000,far", "нужно число"},
        {"set_sam.no_such_key", "1,2", "неизвестный ключ"},
        {"no_such_section.maxR", "1", "в сценарии нет секции [no_such_section]"},
    };
    for (const TCase& c : cases) {
        dialog.KeyEdit->clear();
        QTest::keyClicks(dialog.KeyEdit, c.Key);
        dialog.ValuesEdit->clear();
        QTest::keyClicks(dialog.ValuesEdit, c.Values);
        // The check follows a pause in the typing, with no click.
        if (*c.Message != 0)
            EXPECT_TRUE(ui_testing::WaitUntil([&] {
                return dialog.CheckLabel->text().contains(QString::fromUtf8(c.Message));
            })) << c.Key
                << ": " << dialog.CheckLabel->text().toStdString();
        else
            EXPECT_TRUE(dialog.CheckTyped().isEmpty()) << dialog.CheckLabel->text().toStdString();
    }
}

}  // namespace

namespace {

struct TRunValues {
    float Destroyed = 0, Breakthrough = 0, Duration = 0;
    bool operator==(const TRunValues&) const = default;
};
std::ostream& operator<<(std::ostream& out, const TRunValues& v) {
    return out << v.Destroyed << "/" << v.Breakthrough << "/" << v.Duration;
}

TRunValues ValuesOf(const TRunResult& run) { return {run.DestroyedTargets, run.Breakthrough, run.Duration}; }

// Run k of the scenario with one override, computed by the batch tool alone;
// its per-run table holds the run's number, start and three values first.
TRunValues BatchToolRun(const std::string& folder, const std::string& override, std::uint64_t seed, int run) {
    const QString csv = QString::fromStdString(folder + "/one-run.csv");
    QProcess tool;
    tool.start(KELMORA_BATCH, {"--dir", QString::fromStdString(folder), "--rng", "philox", "--seed",
                               QString::number(seed), "--first-run", QString::number(run), "--runs", "1", "--set",
                               QString::fromStdString(override), "--csv", csv});
    EXPECT_TRUE(tool.waitForFinished(60000));
    EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    std::istringstream in(ReadFile(csv.toStdString()));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#') lines.push_back(line);
    if (lines.size() < 2) {
        ADD_FAILURE() << "no run in the batch tool's table";
        return {};
    }
    std::vector<std::string> cells;
    std::stringstream fields(lines[1]);
    for (std::string cell; std::getline(fields, cell, ',');) cells.push_back(cell);
    EXPECT_EQ(cells.at(0), std::to_string(run));
    return {std::stof(cells.at(2)), std::stof(cells.at(3)), std::stof(cells.at(4))};
}

}  // namespace

// The comparison window lists every run of every variant of a sweep run in
// the window. A click on a variant's estimate shows its runs; a double click
// replays a run on the map with its variant's overrides, which gives what
// kelmora-batch --set <override> --first-run k --runs 1 gives, and not what
// the scenario's own value would.
TEST_F(SweepDialogTest, TheRunsOfASweepAndTheReplayOfOneWithItsVariant) {
    ui_testing::ModalWatcher modals;
    TMainWindow main;
    main.TimeTrack->setValue(main.TimeTrack->maximum());
    main.Studies->SweepAction->trigger();
    TSweepDialog* dialog = main.Studies->SweepDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->SetThreads(2);
    const int runs = 6;
    // The scenario has 2 channels: variant 1 differs from it.
    Fill(*dialog, "set_sam.num_channels", "1,2,3", runs, "23");
    ASSERT_TRUE(dialog->StartSweep()) << dialog->ErrorText().toStdString();
    ASSERT_TRUE(ui_testing::WaitUntil([&] { return main.Studies->LastSweep() != nullptr; }, 60000));
    TCompareWindow* compare = main.Studies->CompareWindow();
    ASSERT_NE(compare, nullptr);
    ASSERT_NE(compare->RunsTable, nullptr);
    TRunTable& table = *compare->RunsTable;
    const TSweepResults& sweep = *compare->Sweep();

    // Variant by variant, each in run order, the variant named first.
    ASSERT_EQ(table.Table->rowCount(), 3 * runs);
    EXPECT_FALSE(table.Table->isColumnHidden(TRunTable::kVariantColumn));
    EXPECT_EQ(table.Table->horizontalHeader()->visualIndex(TRunTable::kVariantColumn), 0);
    for (int row = 0; row < table.Table->rowCount(); ++row) {
        const int variant = row / runs;
        EXPECT_EQ(table.RunOfRow(row).Run, 1 + row % runs);
        EXPECT_EQ(table.Table->item(row, TRunTable::kVariantColumn)->text(),
                  QString("%1: set_sam.num_channels=%2").arg(variant + 1).arg(variant + 1));
        EXPECT_EQ(table.Table->item(row, TRunTable::kDurationColumn)->data(Qt::UserRole).toFloat(),
                  sweep.Records[variant]->Series().Runs()[row % runs].Duration);
    }

    // A click on the estimate of variant 2 shows its runs only.
    auto* boxes = qobject_cast<QBoxPlotSeries*>(compare->QuantityPages[0].MeanChart->chart()->series().front());
    ASSERT_NE(boxes, nullptr);
    emit boxes->clicked(boxes->boxSets().at(1));
    EXPECT_EQ(compare->Pages->currentWidget(), compare->RunsTable);
    int shown = 0;
    for (int row = 0; row < table.Table->rowCount(); ++row)
        if (!table.Table->isRowHidden(row)) {
            ++shown;
            EXPECT_EQ(table.RunOfRow(row).Overrides.Items().front().Value, "2");
        }
    EXPECT_EQ(shown, runs);
    table.SetVariantFilter(-1);

    // A run in which one channel gave another outcome than the scenario's two.
    const TSeriesResults& oneChannel = sweep.Records[0]->Series();
    const TSeriesResults& scenarioOwn = sweep.Records[1]->Series();
    int run = 0;
    for (int i = 0; i < runs && run == 0; ++i)
        if (!(ValuesOf(oneChannel.Runs()[i]) == ValuesOf(scenarioOwn.Runs()[i]))) run = 1 + i;
    ASSERT_NE(run, 0) << "no run of the sweep tells the variants apart";
    table.Table->sortByColumn(TRunTable::kDurationColumn, Qt::DescendingOrder);
    int row = 0;
    while (row < table.Table->rowCount() &&
           !(table.RunOfRow(row).Run == run && table.RunOfRow(row).Overrides.Items().front().Value == "1"))
        ++row;
    ASSERT_LT(row, table.Table->rowCount());
    emit table.Table->cellDoubleClicked(row, TRunTable::kRunColumn);
    ASSERT_TRUE(ui_testing::WaitUntil([&] { return !main.IsRunning(); }, 60000));
    ASSERT_NE(main.LastRunRecord(), nullptr);
    const TRunRecord& replayed = *main.LastRunRecord();
    EXPECT_EQ(replayed.Error, "");
    const TRunValues values{replayed.RunValue(kDestroyedTargetsLabel), replayed.RunValue(kBreakthroughLabel),
                            replayed.RunValue(kDurationLabel)};
    EXPECT_EQ(values, ValuesOf(oneChannel.Runs()[run - 1]));
    EXPECT_EQ(values, BatchToolRun(dir.Path(), "set_sam.num_channels=1", 23, run));
    ASSERT_TRUE(main.ShownRun().has_value());
    EXPECT_EQ(main.ShownRun()->Run, run);
    EXPECT_TRUE(modals.Titles.empty());
}
