// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QSlider>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "ModalScript.h"
#include "UiTestSupport.h"
#include "core/Dispatcher.h"
#include "core/Log.h"
#include "core/WarStatistics.h"
#include "stats/Report.h"
#include "stats/SeriesReport.h"
#include "support/TestSupport.h"
#include "ui/ErrorBox.h"
#include "ui/KeyPicker.h"
#include "ui/OverridesField.h"
#include "ui/RunTable.h"
#include "ui/Statwnd.h"
#include "ui/Warbatch.h"
#include "ui/Warstat.h"
#include "ui/Warwindow.h"

using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;
using ui_testing::ModalScript;

namespace {
// One protected object and nothing else: the run ends at once.
const char* const kOneObjectScenario =
    "[plant]\nsection_type = \"tth\"\nname = \"Plant\"\nclassid = \"protected object\"\n"
    "[depot]\nsection_type = \"object\"\nname = \"Depot\"\ntth = \"Plant\"\nX = 0\nY = 0\nZ = 0\n";
// Statements must stand on lines of their own.
const char* const kBrokenScenario = "[s] x = 1\n";

// What a batch did, kept by the test beyond the batch's life.
struct BatchTrace {
    std::vector<int> Progress;
    int CallsAtEnd = -1;
    std::atomic<int> RunsStarted{0};
    std::atomic<int> RunsEnded{0};
    std::atomic<bool> LastRunStopped{false};
};

// A batch run of a scene built in code, reporting its end as a batch worker
// does.
class SceneBatchThread : public ui_testing::SceneThread {
public:
    SceneBatchThread(const ui_testing::SceneOptions& options, BatchTrace& trace_)
        : SceneThread([options] { ui_testing::BuildScene(options); }), trace(trace_) {}

protected:
    void Execute() override {
        trace.RunsStarted++;
        SceneThread::Execute();
        trace.LastRunStopped = Terminated();
        trace.RunsEnded++;
    }

private:
    BatchTrace& trace;
};

// The progress dialog with its steps noted; from run endlessFrom on (0:
// never) its runs are scenes that go on until stopped, the runs before them
// read war.ini.
class ObservedBatch : public TBatchModeling {
public:
    ObservedBatch(int runs, const std::string& log, QWidget* parent, BatchTrace& trace_, int endlessFrom_)
        : TBatchModeling(runs, log, parent), trace(trace_), endlessFrom(endlessFrom_) {
        connect(ProgressBar, &QProgressBar::valueChanged, this, [this](int value) { trace.Progress.push_back(value); });
    }
    ~ObservedBatch() override { trace.CallsAtEnd = Calls(); }
    SceneBatchThread* current = nullptr;

protected:
    std::unique_ptr<TWarThread> CreateWorker() override {
        if (endlessFrom == 0) return TBatchModeling::CreateWorker();
        ui_testing::SceneOptions options;
        options.endTime = Calls() >= endlessFrom ? 0 : 300;
        auto worker = std::make_unique<SceneBatchThread>(options, trace);
        current = worker.get();
        return worker;
    }

private:
    BatchTrace& trace;
    int endlessFrom;
};

class ObservedOptions : public TBatchOptions {
public:
    explicit ObservedOptions(BatchTrace& trace_, int endlessFrom_ = 0) : trace(trace_), endlessFrom(endlessFrom_) {}
    ObservedBatch* batch = nullptr;  // while a batch runs

protected:
    std::unique_ptr<TBatchModeling> CreateBatch(int runs, const std::string& log) override {
        auto created = std::make_unique<ObservedBatch>(runs, log, parentWidget(), trace, endlessFrom);
        batch = created.get();
        return created;
    }

private:
    BatchTrace& trace;
    int endlessFrom;
};

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::vector<QString> TreeTexts(const TStatWindow& window) {
    std::vector<QString> texts;
    for (int i = 0; i < window.TreeView->topLevelItemCount(); ++i)
        texts.push_back(window.TreeView->topLevelItem(i)->text(0));
    return texts;
}

bool Contains(const std::vector<QString>& texts, const QString& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// The options' remembered generator is put back to the default before and
// after a test that chooses another one, so that no other test sees it.
class DefaultBatchSettings {
public:
    DefaultBatchSettings() { QSettings().remove("batch"); }
    ~DefaultBatchSettings() { QSettings().remove("batch"); }
};

std::string DefaultLogPath() { return (std::filesystem::current_path() / "kelmora.log").string(); }
}  // namespace

// Tab walks the fields down the rows as they stand, then to the buttons;
// it never jumps back up.
TEST(BatchOptions, TabFollowsTheRows) {
    TempDir dir;
    DefaultBatchSettings defaults;
    TBatchOptions options;
    options.show();
    options.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&options));
    // Every field enabled, so that Tab visits them all.
    options.GeneratorBox->setCurrentIndex(1);
    options.WriteLog->click();
    options.NumRunsEdit->setFocus();
    std::vector<QWidget*> visited{QApplication::focusWidget()};
    for (int i = 0; i < 20; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        if (QApplication::focusWidget() == visited.front()) break;
        visited.push_back(QApplication::focusWidget());
    }
    ASSERT_GE(visited.size(), 4u);
    EXPECT_EQ(visited.front(), options.NumRunsEdit);
    EXPECT_EQ(visited[visited.size() - 2], options.OkButton);
    EXPECT_EQ(visited.back(), options.BitBtn2);
    int lastTop = -1;
    for (QWidget* field : visited) {
        if (!options.GroupBox1->isAncestorOf(field)) continue;
        const int top = field->mapTo(&options, QPoint(0, 0)).y();
        EXPECT_GE(top, lastTop - 2) << field->metaObject()->className();
        lastTop = std::max(lastTop, top);
    }
    for (QWidget* field :
         {static_cast<QWidget*>(options.GeneratorBox), static_cast<QWidget*>(options.SeedEdit),
          static_cast<QWidget*>(options.WriteLog), static_cast<QWidget*>(options.OverridesField->Edit)})
        EXPECT_NE(std::find(visited.begin(), visited.end(), field), visited.end()) << field->metaObject()->className();
}

TEST(BatchOptions, ControlsAndTheLogFileChoice) {
    TempDir dir;
    DefaultBatchSettings defaults;
    TBatchOptions options;
    options.show();
    EXPECT_EQ(options.windowTitle(), "Серия прогонов");
    EXPECT_EQ(options.minimumSize(), options.maximumSize());
    // Every text is shown whole, and the seed field holds the largest seed.
    for (QAbstractButton* button : options.findChildren<QAbstractButton*>())
        EXPECT_GE(button->width(), button->sizeHint().width()) << button->text().toStdString();
    for (QLabel* label : options.findChildren<QLabel*>())
        EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
    EXPECT_GE(options.GeneratorBox->width(), options.GeneratorBox->sizeHint().width());
    EXPECT_GT(options.SeedEdit->width(), options.SeedEdit->fontMetrics().horizontalAdvance("18446744073709551615"));
    EXPECT_TRUE(options.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(options.GroupBox1->title(), "Параметры");
    EXPECT_EQ(options.Label1->text(), "Количество прогонов:");
    EXPECT_EQ(options.NumRunsEdit->minimum(), 1);
    EXPECT_EQ(options.NumRunsEdit->maximum(), 100);
    EXPECT_EQ(options.NumRunsEdit->value(), 2);
    EXPECT_EQ(options.WriteLog->text(), "Вести файл журнала:");
    EXPECT_FALSE(options.WriteLog->isChecked());
    EXPECT_FALSE(options.LogFile->isEnabled());
    EXPECT_EQ(options.LogFile->text().toStdString(), DefaultLogPath());
    EXPECT_FALSE(options.Browse->isEnabled());
    EXPECT_EQ(options.Browse->text(), "Обзор...");
    EXPECT_EQ(options.OkButton->text(), "Запустить серию");
    EXPECT_TRUE(options.OkButton->isDefault());
    EXPECT_EQ(options.BitBtn2->text(), "Закрыть");
    EXPECT_EQ(options.GeneratorBox->currentText(), "классический");
    EXPECT_EQ(options.GeneratorBox->itemText(1), "счётчиковый (Philox)");
    EXPECT_EQ(options.GeneratorBox->count(), 2);
    EXPECT_FALSE(options.SeedEdit->isEnabled());
    options.GeneratorBox->setCurrentIndex(1);
    EXPECT_TRUE(options.SeedEdit->isEnabled());
    options.GeneratorBox->setCurrentIndex(0);
    EXPECT_FALSE(options.SeedEdit->isEnabled());

    QTest::mouseClick(options.WriteLog, Qt::LeftButton);
    EXPECT_TRUE(options.Browse->isEnabled());
    EXPECT_FALSE(options.LogFile->isEnabled());

    // The first choice lies in a folder that does not exist and is refused;
    // the second, a bare name, gets ".log".
    ModalScript script;
    std::vector<QString> typed = {"missing/series.log", "series"};
    QFileDialog* seenDialog = nullptr;
    QString folder;
    QStringList filters;
    bool confirmsOverwrite = false;
    script.On("QFileDialog", [&](QWidget* widget) {
        auto* dialog = static_cast<QFileDialog*>(widget);
        seenDialog = dialog;
        folder = dialog->directory().canonicalPath();
        filters = dialog->nameFilters();
        confirmsOverwrite = !dialog->testOption(QFileDialog::DontConfirmOverwrite);
        auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(name, nullptr);
        name->clear();
        QTest::keyClicks(name, typed.front());
        typed.erase(typed.begin());
        static_cast<QDialog*>(dialog)->accept();
    });
    QTest::mouseClick(options.Browse, Qt::LeftButton);
    EXPECT_TRUE(typed.empty());
    ASSERT_NE(seenDialog, nullptr);
    EXPECT_EQ(script.Classes(), std::vector<std::string>({"QFileDialog", "QMessageBox", "QFileDialog"}));
    EXPECT_EQ(script.Seen[0].Title, "Выбор файла журнала");
    EXPECT_EQ(folder, QDir(QString::fromStdString(dir.Path())).canonicalPath());
    EXPECT_EQ(filters, QStringList({"Файлы журнализации (*.log)", "Все файлы (*)"}));
    EXPECT_TRUE(confirmsOverwrite);
    const QString chosen = options.LogFile->text();
    EXPECT_TRUE(QFileInfo(chosen).isAbsolute()) << chosen.toStdString();
    EXPECT_EQ(QDir(QFileInfo(chosen).absolutePath()).canonicalPath(),
              QDir(QString::fromStdString(dir.Path())).canonicalPath());
    EXPECT_EQ(QFileInfo(chosen).fileName(), "series.log");

    // Unchecking disables only "Обзор..."; the name stays.
    QTest::mouseClick(options.WriteLog, Qt::LeftButton);
    EXPECT_FALSE(options.Browse->isEnabled());
    EXPECT_FALSE(options.LogFile->isEnabled());
    EXPECT_EQ(options.LogFile->text(), chosen);
    QTest::mouseClick(options.WriteLog, Qt::LeftButton);
    EXPECT_EQ(options.LogFile->text(), chosen);
}

TEST(BatchOptions, EscapeClosesWithoutABatch) {
    TempDir dir;
    BatchTrace trace;
    ObservedOptions options(trace);
    ModalScript script;
    script.On("TBatchOptions", [](QWidget* widget) { QTest::keyClick(widget, Qt::Key_Escape); });
    options.Execute();
    EXPECT_EQ(script.Classes(), std::vector<std::string>({"TBatchOptions"}));
    EXPECT_EQ(trace.CallsAtEnd, -1);
}

// Real runs of war.ini: the progress, the statistics of the batch, the run
// log and the report of failed runs.
TEST(BatchModeling, RunsTheScenarioAndShowsItsStatistics) {
    struct Case {
        const char* Name;
        const char* Scenario;
        int Runs;
        bool WriteLog;
        const char* LogMessage;  // every run's line; null: the log is not touched
        int FailedRuns;
    };
    const std::vector<Case> cases = {
        {"one run, no log", kOneObjectScenario, 1, false, nullptr, 0},
        {"three runs with a log", kOneObjectScenario, 3, true, "End of modeling", 0},
        {"failing runs with a log", kBrokenScenario, 3, true, "Syntax error", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TempDir dir;
        WriteFile("war.ini", c.Scenario);
        const std::string oldLog = "an older series\n";
        WriteFile("kelmora.log", oldLog);

        BatchTrace trace;
        ObservedOptions options(trace);
        ModalScript script;
        std::vector<QString> tree;
        std::size_t seriesRuns = 0, failedInSeries = 0;
        bool logOpenDuringStatistics = true;
        script.On("TBatchOptions", [&](QWidget*) {
            if (script.Count("TBatchOptions") > 1) {
                options.BitBtn2->click();
                return;
            }
            options.NumRunsEdit->setValue(c.Runs);
            if (c.WriteLog) QTest::mouseClick(options.WriteLog, Qt::LeftButton);
            QTest::mouseClick(options.OkButton, Qt::LeftButton);
        });
        script.On("TBatchModeling", [](QWidget*) {});
        script.On("TStatWindow", [&](QWidget* widget) {
            auto* window = static_cast<TStatWindow*>(widget);
            tree = TreeTexts(*window);
            const TWarStatistics* record = WarStatistics.load();
            if (record) {
                seriesRuns = record->Series().Runs().size();
                for (const TRunResult& run : record->Series().Runs()) failedInSeries += run.Failed ? 1 : 0;
            }
            logOpenDuringStatistics = IsLogOpen();
            window->Close->click();
        });
        options.Execute();

        std::vector<int> progress;
        for (int i = 0; i <= c.Runs; ++i) progress.push_back(i);
        EXPECT_EQ(trace.Progress, progress);
        EXPECT_EQ(script.Count("TBatchOptions"), 2);
        // A batch of failed runs only has no figures to show.
        const bool shown = c.FailedRuns < c.Runs;
        EXPECT_EQ(script.Count("TStatWindow"), shown ? 1 : 0);
        if (shown) {
            EXPECT_TRUE(Contains(tree, QString("Количество испытаний: %1").arg(c.Runs)));
            EXPECT_EQ(seriesRuns, static_cast<std::size_t>(c.Runs));
            EXPECT_EQ(failedInSeries, static_cast<std::size_t>(c.FailedRuns));
            EXPECT_FALSE(logOpenDuringStatistics);
        }
        EXPECT_EQ(WarStatistics.load(), nullptr);

        // The failed runs are reported before the statistics. These
        // scenarios draw no random number, so every run after the first
        // starts where it did and repeats it: the batch says so too.
        const auto classes = script.Classes();
        std::vector<std::size_t> errorBoxes, repeatBoxes;
        for (std::size_t i = 0; i < script.Seen.size(); ++i) {
            if (classes[i] != "QMessageBox") continue;
            (script.Seen[i].Title == "Повторы прогонов" ? repeatBoxes : errorBoxes).push_back(i);
        }
        EXPECT_EQ(repeatBoxes.size(), c.Runs > 1 ? 1u : 0u);
        for (std::size_t i : repeatBoxes)
            EXPECT_TRUE(script.Seen[i].Text.startsWith("Прогон 2 начинается там же, где прогон 1"))
                << script.Seen[i].Text.toStdString();
        const auto box = errorBoxes.empty() ? classes.end() : classes.begin() + errorBoxes.front();
        if (c.FailedRuns > 0) {
            ASSERT_NE(box, classes.end());
            EXPECT_LT(box, std::find(classes.begin(), classes.end(), "TStatWindow"));
            const auto& seen = script.Seen[static_cast<std::size_t>(box - classes.begin())];
            EXPECT_EQ(seen.Title, "Ошибка");
            EXPECT_EQ(seen.Text, QString("Прогонов, завершившихся ошибкой: %1 из %2.\nПервая ошибка: %3")
                                         .arg(c.FailedRuns)
                                         .arg(c.Runs)
                                         .arg(ErrorText(c.LogMessage)) +
                                     (shown ? "" : "\nНи один прогон не завершился: статистики нет."));
        } else {
            EXPECT_EQ(box, classes.end());
        }

        // The log file is untouched without the check box, and otherwise
        // emptied first and then filled by every run.
        const std::string log = ReadFile("kelmora.log");
        if (!c.LogMessage) {
            EXPECT_EQ(log, oldLog);
            EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 2);
            continue;
        }
        const std::regex line(R"(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d (.*))");
        int runLines = 0;
        for (const std::string& text : Lines(log)) {
            std::smatch match;
            ASSERT_TRUE(std::regex_match(text, match, line)) << text;
            runLines += match[1] == c.LogMessage ? 1 : 0;
        }
        EXPECT_EQ(runLines, c.Runs) << log;
        EXPECT_EQ(log.find("older"), std::string::npos);
    }
}

// The generator and the seed of the last "Запуск" are offered at the next
// opening; a refused seed is not kept.
TEST(BatchOptions, RemembersTheGeneratorBetweenOpenings) {
    TempDir dir;
    DefaultBatchSettings defaults;
    {
        TBatchOptions options;
        options.GeneratorBox->setCurrentIndex(1);
        options.SeedEdit->setText("12345678901234567890");
        options.OkButtonClick();
    }
    {
        TBatchOptions options;
        EXPECT_EQ(options.GeneratorBox->currentIndex(), 1);
        EXPECT_TRUE(options.SeedEdit->isEnabled());
        EXPECT_EQ(options.SeedEdit->text(), "12345678901234567890");
        options.GeneratorBox->setCurrentIndex(0);
    }
    TBatchOptions options;
    EXPECT_EQ(options.GeneratorBox->currentIndex(), 0);
    EXPECT_FALSE(options.SeedEdit->isEnabled());
}

// The generator chosen in the options places the batch's runs: philox runs
// from the seed and their numbers, named in the statistics window; a seed
// that is not a 64-bit number is refused before any run.
TEST(BatchOptions, ThePhiloxChoiceRunsTheBatchFromItsSeed) {
    TempDir dir;
    DefaultBatchSettings defaults;
    WriteFile("war.ini", kOneObjectScenario);
    BatchTrace trace;
    ObservedOptions options(trace);
    ModalScript script;
    std::vector<TRandomStart> starts;
    QString runsText;
    script.On("TBatchOptions", [&](QWidget*) {
        if (script.Count("TBatchOptions") > 1) {
            options.BitBtn2->click();
            return;
        }
        options.NumRunsEdit->setValue(3);
        options.GeneratorBox->setCurrentIndex(1);
        options.SeedEdit->setText("18446744073709551616");
        QTest::mouseClick(options.OkButton, Qt::LeftButton);
        options.SeedEdit->setText(" 42 ");
        QTest::mouseClick(options.OkButton, Qt::LeftButton);
    });
    script.On("TBatchModeling", [](QWidget*) {});
    script.On("TStatWindow", [&](QWidget* widget) {
        auto* window = static_cast<TStatWindow*>(widget);
        for (const TRunResult& run : WarStatistics.load()->Series().Runs()) starts.push_back(run.Start);
        runsText = window->RunsLabel->text();
        window->Close->click();
    });
    options.Execute();

    const auto classes = script.Classes();
    ASSERT_GE(classes.size(), 2u);
    EXPECT_EQ(classes[1], "QMessageBox");
    EXPECT_TRUE(script.Seen[1].Text.contains("18446744073709551616")) << script.Seen[1].Text.toStdString();
    // A batch of three short runs may end before its progress dialog is
    // seen; it is never shown twice.
    EXPECT_LE(script.Count("TBatchModeling"), 1);
    EXPECT_EQ(options.Generator(), TRandomKind::Philox);
    EXPECT_EQ(options.Seed(), 42u);
    ASSERT_EQ(starts.size(), 3u);
    for (std::size_t i = 0; i < starts.size(); ++i) {
        EXPECT_EQ(starts[i].Kind, TRandomKind::Philox);
        EXPECT_EQ(starts[i].Seed, 42u);
        EXPECT_EQ(starts[i].Run, i + 1);
    }
    EXPECT_TRUE(runsText.contains("Генератор: счётчиковый (Philox), зерно 42, прогоны 1–3.")) << runsText.toStdString();
    SelectRandomGenerator(TRandomKind::Classic);
}

TEST(BatchModeling, CancellingStopsTheCurrentRunAndKeepsTheFinishedOnes) {
    TempDir dir;
    BatchTrace trace;
    ObservedOptions options(trace, 3);
    ModalScript script;
    bool runThreeWasGoing = false;
    script.On("TBatchOptions", [&](QWidget*) {
        if (script.Count("TBatchOptions") > 1) {
            options.BitBtn2->click();
            return;
        }
        options.NumRunsEdit->setValue(10);
        QTest::mouseClick(options.WriteLog, Qt::LeftButton);
        QTest::mouseClick(options.OkButton, Qt::LeftButton);
    });
    script.On("TBatchModeling", [&](QWidget*) {
        runThreeWasGoing = ui_testing::WaitUntil([&] {
            return options.batch->Calls() == 3 && trace.RunsStarted == 3 && options.batch->current &&
                   options.batch->current->EventsRun() > 50;
        });
        QTest::mouseClick(options.batch->CancelButton, Qt::LeftButton);
    });
    QString title, note;
    std::size_t recordedRuns = 0;
    script.On("TStatWindow", [&](QWidget* widget) {
        auto* window = static_cast<TStatWindow*>(widget);
        title = window->windowTitle();
        note = window->InterruptedLabel->isVisible() ? window->InterruptedLabel->text() : QString();
        recordedRuns = WarStatistics.load() ? WarStatistics.load()->Series().Runs().size() : 0;
        window->Close->click();
    });
    options.Execute();

    EXPECT_TRUE(runThreeWasGoing);
    EXPECT_EQ(trace.RunsStarted, 3);
    EXPECT_EQ(trace.RunsEnded, 3);
    EXPECT_TRUE(trace.LastRunStopped);
    EXPECT_EQ(trace.CallsAtEnd, 3);
    EXPECT_EQ(trace.Progress, std::vector<int>({0, 1, 2}));
    // The two runs finished before the cancel are the batch's statistics,
    // marked as cut short.
    EXPECT_EQ(script.Count("TStatWindow"), 1);
    EXPECT_EQ(recordedRuns, 2u);
    EXPECT_EQ(title, "Статистика (прервано: 2 из 10)");
    EXPECT_TRUE(note.startsWith("Серия прервана: выполнено прогонов — 2 из 10.")) << note.toStdString();
    EXPECT_EQ(script.Count("TBatchOptions"), 2);
    EXPECT_EQ(WarStatistics.load(), nullptr);
    EXPECT_FALSE(IsLogOpen());
}

// From the main window: the map is still drawn while the options are open,
// and a single run after a batch is paced by the speed setting again.
TEST(BatchModeling, ASingleRunAfterABatchIsPacedAgain) {
    TempDir dir;
    WriteFile("war.ini", kOneObjectScenario);
    ui_testing::SceneWindow window;
    window.show();
    window.TimeTrack->setValue(20);
    window.TimeTrackChange();
    ASSERT_EQ(window.CurrentTimeScale(), 40);

    ModalScript script;
    bool timerRanDuringOptions = true;
    script.On("TBatchOptions", [&](QWidget* widget) {
        auto* options = static_cast<TBatchOptions*>(widget);
        timerRanDuringOptions = timerRanDuringOptions && window.RedrawTimer->isActive();
        if (script.Count("TBatchOptions") > 1) {
            options->BitBtn2->click();
            return;
        }
        options->NumRunsEdit->setValue(3);
        QTest::mouseClick(options->OkButton, Qt::LeftButton);
    });
    script.On("TBatchModeling", [](QWidget*) {});
    script.On("TStatWindow", [](QWidget* widget) { static_cast<TStatWindow*>(widget)->Close->click(); });
    window.StatButtonClick();
    EXPECT_TRUE(timerRanDuringOptions);
    EXPECT_TRUE(window.RedrawTimer->isActive());
    EXPECT_EQ(script.Count("TStatWindow"), 1);

    // 5 s of model time at 40 ms per model second take about 200 ms; unpaced
    // they would take a few.
    window.MakeWorker = [] {
        ui_testing::SceneOptions options;
        options.endTime = 5000;
        return std::make_unique<ui_testing::SceneThread>([options] { ui_testing::BuildScene(options); });
    };
    QElapsedTimer clock;
    clock.start();
    window.PlayButtonClick();
    ASSERT_TRUE(ui_testing::WaitUntil([&] { return !window.IsRunning(); }));
    EXPECT_GE(clock.elapsed(), 100);
    EXPECT_EQ(script.Count("TStatWindow"), 2);
}

// A run replayed while the series dialog is open (as from the run table of
// its statistics) plays on the map: the clock and the picture move on
// before the dialog is closed.
TEST(BatchModeling, AReplayUnderTheSeriesDialogIsDrawn) {
    TempDir dir;
    std::filesystem::copy_file(KELMORA_SOURCE_DIR "/tests/golden/sam_site/war.ini", dir.Path() + "/war.ini");
    TMainWindow window;
    window.show();
    // About 5 ms per model second: the run lasts seconds, not milliseconds.
    window.TimeTrack->setValue(30);
    ModalScript script;
    QString clockAtStart, clockLater;
    bool pictureMoved = false;
    script.On("TBatchOptions", [&](QWidget* widget) {
        ASSERT_TRUE(window.ReplayRun(TRunIdentity{1, TRandomStart{TRandomKind::Classic, 4321, 0, 0}}));
        clockAtStart = window.TimeLabel->text();
        ui_testing::WaitUntil([&] { return window.TimeLabel->text() != clockAtStart; }, 5000);
        const QImage first = window.FieldImage().copy();
        pictureMoved = ui_testing::WaitUntil([&] { return window.FieldImage() != first; }, 5000);
        clockLater = window.TimeLabel->text();
        static_cast<TBatchOptions*>(widget)->BitBtn2->click();
    });
    window.StatButtonClick();
    window.StopButtonClick();
    EXPECT_EQ(script.Count("TBatchOptions"), 1);
    EXPECT_NE(clockLater, clockAtStart);
    EXPECT_TRUE(pictureMoved);
}

namespace {
// The SAM-site fixture, whose runs draw random numbers, in a folder of its
// own that is the working folder.
class PhiloxBatchTest : public testing::Test {
protected:
    void SetUp() override {
        std::filesystem::copy_file(std::string(KELMORA_SOURCE_DIR) + "/tests/golden/sam_site/war.ini",
                                   dir.Path() + "/war.ini");
    }

    // kelmora-batch's per-run table and report of the same runs, on one thread.
    void RunTheBatchTool(int runs, const char* seed, const QStringList& more = {}) {
        QProcess tool;
        tool.start(KELMORA_BATCH,
                   QStringList{"--runs", QString::number(runs), "--rng", "philox", "--seed", seed, "--csv", "tool.csv",
                               "--report", "tool.txt", "--jobs", "1", "--dir", QString::fromStdString(dir.Path())} +
                       more);
        ASSERT_TRUE(tool.waitForFinished(120000));
        ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    }

    // The window's files, compared later with the batch tool's.
    static void ExpectTheBatchToolsFilesLater(const TWarStatistics& record) {
        std::string error;
        ASSERT_TRUE(WriteSeriesCsv("window.csv", record.Series(), &error)) << error;
        ASSERT_TRUE(WriteReport("window.txt", record, &error)) << error;
    }

    void ExpectTheBatchToolsFiles(const TWarStatistics& record) {
        std::string error;
        ASSERT_TRUE(WriteSeriesCsv("window.csv", record.Series(), &error)) << error;
        ASSERT_TRUE(WriteReport("window.txt", record, &error)) << error;
        EXPECT_EQ(ReadFile("window.csv"), ReadFile("tool.csv"));
        EXPECT_EQ(ReadFile("window.txt"), ReadFile("tool.txt"));
    }

    TempDir dir;
};
}  // namespace

// The counter-based generator's runs go on two threads and are added in run
// order: the record is kelmora-batch's to the byte.
TEST_F(PhiloxBatchTest, RunsOnThreadsAsTheBatchToolDoes) {
    ModalScript script;
    script.On("TBatchModeling", [](QWidget*) {});
    TBatchModeling batch(30, "", nullptr);
    batch.SetGenerator(TRandomKind::Philox, 99);
    batch.SetThreads(2);
    ASSERT_EQ(batch.Execute(), TBatchModeling::TResult::Finished);
    EXPECT_FALSE(batch.Interrupted());
    EXPECT_EQ(batch.ProgressBar->value(), 30);
    EXPECT_TRUE(batch.ProgressLabel->text().startsWith("прогон 30 из 30, прошло "))
        << batch.ProgressLabel->text().toStdString();
    std::unique_ptr<TWarStatistics> record = batch.TakeStatistics();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(WarStatistics.load(), record.get());
    RunTheBatchTool(30, "99");
    ExpectTheBatchToolsFiles(*record);
}

// A cancel keeps the runs added before it, which are always the first ones:
// the same as kelmora-batch's series of that many runs.
TEST_F(PhiloxBatchTest, CancelKeepsTheFirstRuns) {
    ModalScript script;
    TBatchModeling batch(100000, "", nullptr);
    batch.SetGenerator(TRandomKind::Philox, 3);
    batch.SetThreads(2);
    bool progressed = false;
    QString shown;
    script.On("TBatchModeling", [&](QWidget*) {
        progressed = ui_testing::WaitUntil([&] { return batch.ProgressBar->value() >= 20; }, 60000);
        shown = batch.ProgressLabel->text();
        batch.CancelButton->click();
    });
    EXPECT_EQ(batch.Execute(), TBatchModeling::TResult::Cancelled);
    ASSERT_TRUE(progressed);
    EXPECT_TRUE(shown.contains(" из 100000, прошло ") && shown.contains(", осталось ")) << shown.toStdString();
    ASSERT_TRUE(batch.Interrupted());
    std::unique_ptr<TWarStatistics> record = batch.TakeStatistics();
    ASSERT_NE(record, nullptr);
    const int done = batch.RunsDone();
    EXPECT_GE(done, 20);
    EXPECT_LT(done, 100000);
    ASSERT_EQ(record->Series().Runs().size(), static_cast<std::size_t>(done));
    RunTheBatchTool(done, "3");
    ExpectTheBatchToolsFiles(*record);
}

// The classic generator keeps its 1 to 100 runs and the dialog says why; the
// counter-based one allows 100 000.
TEST(BatchOptions, TheRunLimitFollowsTheGenerator) {
    TempDir dir;
    DefaultBatchSettings defaults;
    TBatchOptions options;
    EXPECT_EQ(options.NumRunsEdit->maximum(), 100);
    EXPECT_TRUE(options.RunsNote->text().contains("друг за другом на одном ядре"))
        << options.RunsNote->text().toStdString();
    options.GeneratorBox->setCurrentIndex(1);
    EXPECT_EQ(options.NumRunsEdit->maximum(), 100000);
    EXPECT_TRUE(options.RunsNote->text().contains("на всех ядрах")) << options.RunsNote->text().toStdString();
    options.NumRunsEdit->setValue(5000);
    options.GeneratorBox->setCurrentIndex(0);
    EXPECT_EQ(options.NumRunsEdit->value(), 100);
}

namespace {
struct TRunValues {
    float Destroyed = 0, Breakthrough = 0, Duration = 0;
    bool operator==(const TRunValues&) const = default;
};
std::ostream& operator<<(std::ostream& out, const TRunValues& v) {
    return out << v.Destroyed << "/" << v.Breakthrough << "/" << v.Duration;
}
TRunValues ValuesOf(const TRunResult& run) { return {run.DestroyedTargets, run.Breakthrough, run.Duration}; }
}  // namespace

// The batch dialog's changes of the scenario's keys are checked as they are
// typed, in Russian; the batch runs with them, giving kelmora-batch's files
// for --set, and a run of it replayed from the statistics window runs with
// them too, not with the scenario's own values.
TEST_F(PhiloxBatchTest, TheChangesOfTheDialogRunTheBatchAndItsReplays) {
    DefaultBatchSettings defaults;
    constexpr int kRuns = 8;
    // The same runs with the scenario's own two channels.
    std::vector<TRunResult> own;
    {
        TSeriesSettings settings;
        settings.RunCount = kRuns;
        settings.Run.Watched = false;
        settings.Run.Scenario = TScenarioFile(dir.Path(), "war.ini");
        TSeriesRunner series(settings, std::make_unique<TCounterGenerator>(5));
        series.RunAll();
        own = series.TakeStatistics()->Series().Runs();
    }
    TMainWindow main;
    main.TimeTrack->setValue(main.TimeTrack->maximum());
    TBatchOptions options(&main);
    options.SetThreads(2);
    ModalScript script;
    script.On("TBatchOptions", [&](QWidget*) {
        if (script.Count("TBatchOptions") > 1) {
            options.BitBtn2->click();
            return;
        }
        TOverridesField& field = *options.OverridesField;
        const struct {
            const char* Text;
            const char* Refusal;
        } typed[] = {
            {"set_sam.num_channels", "не замена ключа"},
            {"set_sam.num_channels=3; set_sam.no_such_key=1", "set_sam.no_such_key: неизвестный ключ"},
            {"set_sam.maxR=far", "set_sam.maxR: нужно число"},
            {"no_such_section.maxR=1", "в сценарии нет секции [no_such_section]"},
            {"set_sam.num_channels=3; set_sam.maxR=40000", ""},
            {"", ""},
        };
        for (const auto& c : typed) {
            field.Edit->setText(c.Text);
            const QString refusal = field.CheckTyped();
            EXPECT_EQ(refusal.isEmpty(), *c.Refusal == 0) << c.Text << ": " << refusal.toStdString();
            EXPECT_TRUE(refusal.contains(QString::fromUtf8(c.Refusal))) << c.Text << ": " << refusal.toStdString();
            EXPECT_EQ(field.CheckLabel->text(), refusal);
        }
        // A key picked among the scenario's comes with its value.
        field.Picker->SectionBox->setCurrentText("set_sam");
        const int key = field.Picker->KeyBox->findText("num_channels = 2", Qt::MatchStartsWith);
        ASSERT_GE(key, 0);
        field.Picker->KeyBox->setCurrentIndex(key);
        emit field.Picker->KeyBox->activated(key);
        EXPECT_EQ(field.Edit->text(), "set_sam.num_channels=2");
        // A refused change starts nothing.
        field.Edit->setText("set_sam.num_channels=many");
        options.GeneratorBox->setCurrentIndex(1);
        options.SeedEdit->setText("5");
        options.NumRunsEdit->setValue(kRuns);
        QTest::mouseClick(options.OkButton, Qt::LeftButton);
        field.Edit->setText("set_sam.num_channels=1");
        QTest::mouseClick(options.OkButton, Qt::LeftButton);
    });
    script.On("TBatchModeling", [](QWidget*) {});
    std::vector<TRunValues> replays;
    std::vector<TRunResult> batchRuns;
    script.On("TStatWindow", [&](QWidget* widget) {
        auto* window = static_cast<TStatWindow*>(widget);
        ExpectTheBatchToolsFilesLater(*WarStatistics.load());
        batchRuns = WarStatistics.load()->Series().Runs();
        TRunTable& table = *window->RunsTable;
        // Every run in which one channel gave another outcome than two.
        for (int row = 0; row < table.Table->rowCount(); ++row) {
            const int run = table.RunOfRow(row).Run;
            if (ValuesOf(batchRuns[run - 1]) == ValuesOf(own[run - 1])) continue;
            emit table.Table->cellDoubleClicked(row, TRunTable::kRunColumn);
            if (!ui_testing::WaitUntil([&] { return !main.IsRunning(); }, 60000)) break;
            const TRunRecord* replayed = main.LastRunRecord();
            if (!replayed) break;
            replays.push_back({replayed->RunValue(kDestroyedTargetsLabel), replayed->RunValue(kBreakthroughLabel),
                               replayed->RunValue(kDurationLabel)});
            EXPECT_EQ(replays.back(), ValuesOf(batchRuns[run - 1])) << "run " << run;
        }
        window->Close->click();
    });
    options.Execute();

    const auto classes = script.Classes();
    ASSERT_GE(classes.size(), 2u);
    EXPECT_EQ(classes[1], "QMessageBox");
    EXPECT_TRUE(script.Seen[1].Text.contains("set_sam.num_channels: нужно число")) << script.Seen[1].Text.toStdString();
    EXPECT_EQ(options.Overrides().Items().size(), 1u);
    ASSERT_EQ(batchRuns.size(), static_cast<std::size_t>(kRuns));
    EXPECT_FALSE(replays.empty()) << "no run of the batch tells one channel from two";
    RunTheBatchTool(kRuns, "5", {"--set", "set_sam.num_channels=1"});
    // The tool heads its table with the change; the rows are the same.
    const std::string heading = "# override: set_sam.num_channels=1\r\n";
    const std::string tool = ReadFile("tool.csv");
    ASSERT_EQ(tool.compare(0, heading.size(), heading), 0) << tool.substr(0, 80);
    EXPECT_EQ(ReadFile("window.csv"), tool.substr(heading.size()));
    EXPECT_EQ(ReadFile("window.txt"), ReadFile("tool.txt"));
    SelectRandomGenerator(TRandomKind::Classic);
}
