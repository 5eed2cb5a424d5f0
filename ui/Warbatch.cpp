// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/Warbatch.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "core/Log.h"
#include "ui/ScenarioFolder.h"
#include "ui/Statwnd.h"
#include "ui/StudyRunner.h"

namespace {
// The progress of runs on threads is read this often; the runs never wait
// for the window.
constexpr int kProgressPeriod = 200;
}  // namespace

TBatchModeling::TBatchModeling(int runCount_, std::string logFileName_, QWidget* parent)
    : QDialog(parent), runCount(runCount_), logFileName(std::move(logFileName_)) {
    setWindowTitle("Идет моделирование...");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    ProgressBar = new QProgressBar(this);
    ProgressBar->setMinimum(0);
    ProgressLabel = new QLabel(StudyProgressText(0, runCount, 0), this);
    CancelButton = new QPushButton("Отмена", this);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    progressTimer = new QTimer(this);
    progressTimer->setInterval(kProgressPeriod);
    connect(progressTimer, &QTimer::timeout, this, [this] { ShowProgress(study ? study->Added() : calls - 1); });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(CancelButton);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ProgressBar);
    layout->addWidget(ProgressLabel);
    layout->addLayout(buttons);
    setFixedSize(498, sizeHint().height());
}

TBatchModeling::~TBatchModeling() {
    if (started && !closed) {
        if (result == TResult::None) result = TResult::Cancelled;
        FormClose();
    }
}

void TBatchModeling::SetGenerator(TRandomKind kind, std::uint64_t seed) {
    generatorKind = kind;
    generatorSeed = seed;
}

TBatchModeling::TResult TBatchModeling::Execute() {
    FormCreate();
    if (result == TResult::None) exec();
    FormClose();
    if (result == TResult::Finished) TellRepeats();
    return result;
}

// Repeated runs leave fewer distinct runs than the user asked for; the
// statistics window notes it too, but this is where the series ends.
void TBatchModeling::TellRepeats() {
    const QString note = statistics ? RepeatNoteText(statistics->Series()) : QString();
    if (!note.isEmpty()) QMessageBox::information(parentWidget(), "Повторы прогонов", note);
}

void TBatchModeling::FormCreate() {
    started = true;
    ProgressBar->setMaximum(runCount);
    ProgressBar->setValue(0);
    if (!logFileName.empty()) OpenLog(logFileName.c_str());
    clock.start();
    progressTimer->start();
    if (generatorKind == TRandomKind::Philox) {
        StartOnThreads();
        return;
    }
    TSeriesSettings settings;
    settings.RunCount = runCount;
    settings.Run.Scenario = ScenarioFileIn(ScenarioFolderOf(this));
    if (!overrides.Empty()) settings.Run.Overrides = &overrides;
    runner = std::make_unique<TSeriesRunner>(settings);
    runner->SetWorkerFactory([this] { return CreateWorker(); });
    runner->OnRunEnd = [this](const TRunRecord&) { NextRun(); };
    runner->OnSeriesEnd = [this](TSeriesRunner::TOutcome outcome) { SeriesEnded(outcome); };
    calls = 0;
    NextRun();
    runner->Start();
}

// Every run of the counter-based generator is placed by its number alone,
// so the runs go on side by side; their records are added in run order on
// the study's thread, where the batch's record is made and finished.
void TBatchModeling::StartOnThreads() {
    TSeriesSettings settings;
    settings.RunCount = runCount;
    // The folder of this moment: another one opened meanwhile is not read.
    settings.Run.Scenario = ScenarioFileIn(ScenarioFolderOf(this));
    settings.Run.Watched = false;
    if (!overrides.Empty()) settings.Run.Overrides = &overrides;
    const int threads = SeriesThreads(false, threadCount, runCount);
    threaded = std::make_shared<TThreadedBatch>();
    study = std::make_unique<TStudyThread>();
    study->Start(
        [settings, seed = generatorSeed, threads, batch = threaded](TStudyThread& thread) {
            TThreadedSeries series;
            series.Settings = settings;
            series.MakeGenerator = [seed] { return std::make_unique<TCounterGenerator>(seed); };
            series.OnRunAdded = [&thread, &batch](const TComputedRun& run, const TWarStatistics&) {
                if (run.Record.Failed && batch->FailedRuns++ == 0) batch->FirstError = run.Record.Error;
                thread.RunAdded();
            };
            batch->Record = RunSeriesOnThreads(series, threads, thread.Threads()).Record;
        },
        this, [this](const std::string& error) { ThreadsEnded(error); });
}

void TBatchModeling::NextRun() {
    if (result != TResult::None) return;
    ShowProgress(calls);
    ProgressBar->repaint();
    ++calls;
}

void TBatchModeling::ShowProgress(int done) {
    if (result != TResult::None || done < 0) return;
    ProgressBar->setValue(done);
    ProgressLabel->setText(StudyProgressText(done, runCount, clock.elapsed() / 1000.0));
}

void TBatchModeling::SeriesEnded(TSeriesRunner::TOutcome outcome) {
    if (outcome != TSeriesRunner::TOutcome::Finished || result != TResult::None) return;
    statistics = runner->TakeStatistics();
    runsDone = statistics ? static_cast<int>(statistics->Series().Runs().size()) : 0;
    failedRuns = runner->FailedRuns();
    firstError = runner->FirstError();
    result = TResult::Finished;
    QDialog::done(QDialog::Accepted);
}

// Every run was added, unless the batch was cancelled meanwhile (then
// FormClose takes what was added) or a run could not be computed at all.
void TBatchModeling::ThreadsEnded(const std::string& error) {
    if (result != TResult::None) return;
    ShowProgress(study->Added());
    study.reset();
    if (!error.empty() && firstError.empty()) firstError = error;
    KeepRecord(std::move(threaded->Record));
    if (runsDone < runCount) {
        result = TResult::Cancelled;
        QDialog::done(QDialog::Rejected);
        return;
    }
    result = TResult::Finished;
    QDialog::done(QDialog::Accepted);
}

// The record becomes the window thread's current one, which the statistics
// window reads.
void TBatchModeling::KeepRecord(std::unique_ptr<TWarStatistics> record) {
    statistics = std::move(record);
    runsDone = statistics ? static_cast<int>(statistics->Series().Runs().size()) : 0;
    failedRuns = threaded->FailedRuns;
    if (firstError.empty()) firstError = threaded->FirstError;
    if (statistics) WarStatistics.store(statistics.get());
}

std::unique_ptr<TWarThread> TBatchModeling::CreateWorker() { return std::make_unique<TWarThread>(); }

void TBatchModeling::done(int code) {
    if (result == TResult::None) result = TResult::Cancelled;
    QDialog::done(code);
}

// A cancel stops the runs under way, which add nothing; the runs finished
// before them are kept in the record. The log is closed only when no worker
// of the batch is left.
void TBatchModeling::FormClose() {
    closed = true;
    progressTimer->stop();
    if (runner) {
        runner->Cancel();
        if (result != TResult::Finished) {
            statistics = runner->FinishPartial();
            if (statistics && statistics->Series().Runs().empty()) statistics.reset();
            runsDone = statistics ? static_cast<int>(statistics->Series().Runs().size()) : 0;
            failedRuns = runner->FailedRuns();
            firstError = runner->FirstError();
        }
    }
    runner.reset();
    if (study) {
        study->RequestCancel();
        study.reset();
        KeepRecord(std::move(threaded->Record));
    }
    CloseLog();
}
