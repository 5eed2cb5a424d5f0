// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <cstdint>
#include <memory>
#include <string>

#include "core/Random.h"
#include "scenario/Overrides.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class TBatchModeling;
class TOverridesField;

// The batch modeling options: shown modally over the parent; returns when
// the user closes them.
void ShowBatchOptions(QWidget* parent);

// The options of a batch: the number of runs, the generator (the classic
// one, going on from its state, or the counter-based one under a seed), the
// changes of the scenario's keys for the batch, and the run log. "Запустить серию" hides
// the window, runs the batch, shows its statistics and brings the window back
// with its settings unchanged; "Закрыть" or Escape returns to the caller.
class TBatchOptions : public QDialog {
    Q_OBJECT
public:
    explicit TBatchOptions(QWidget* parent = nullptr);
    ~TBatchOptions() override;

    // Shows the window until it is closed, running a batch for every
    // "Запустить серию".
    void Execute();

    void WriteLogClick();
    void BrowseClick();
    // The seed field serves the counter-based generator only, which also
    // allows more runs. The choice is kept for the next opening.
    void GeneratorChanged();
    // Takes the settings and ends this showing of the window, so that
    // Execute runs the batch. Refused while a sweep runs.
    void OkButtonClick();
    // The threads of a batch of the counter-based generator; the usable
    // cores unless set.
    void SetThreads(int threads) { threadCount = threads; }

    // The run counts of each generator: the classic one's runs follow one
    // another on one core, the counter-based one's go on every core.
    static constexpr int kMaxClassicRuns = 100;
    static constexpr int kMaxCounterRuns = 100000;

    // The settings of the last "Запустить серию".
    int RunCount() const { return runCount; }
    const std::string& LogFileName() const { return logFileName; }
    TRandomKind Generator() const { return generator; }
    std::uint64_t Seed() const { return seed; }
    const TScenarioOverrides& Overrides() const { return overrides; }

    QGroupBox* GroupBox1;  // "Параметры": the frame of the run settings
    QLabel* Label1;        // "Количество прогонов:", the caption of NumRunsEdit
    QSpinBox* NumRunsEdit;
    QLabel* RunsNote;  // why the generator limits the run count
    QCheckBox* WriteLog;
    QLineEdit* LogFile;
    QPushButton* Browse;
    QLabel* GeneratorLabel;
    // "классический", "счётчиковый (Philox)"; the choice of the last opening.
    QComboBox* GeneratorBox;
    QLabel* SeedLabel;
    QLineEdit* SeedEdit;
    QLabel* OverridesLabel;  // "Изменения параметров:"
    TOverridesField* OverridesField;
    QPushButton* OkButton;
    QPushButton* BitBtn2;  // "Закрыть": closes the dialog (Escape)

protected:
    virtual std::unique_ptr<TBatchModeling> CreateBatch(int runs, const std::string& logFile);

private:
    void ShowLogFile(const QString& path);
    void RunBatch();
    void ReportFailedRuns(int failed, int done, const std::string& firstError);
    void showEvent(QShowEvent* event) override;

    int runCount = 0;
    std::string logFileName;
    TRandomKind generator = TRandomKind::Classic;
    std::uint64_t seed = 0;
    TScenarioOverrides overrides;
    int threadCount = 0;
};
