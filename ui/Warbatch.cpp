#include "ui/Warbatch.h"

#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "core/Dispatcher.h"
#include "core/Log.h"
#include "core/Random.h"

TBatchModeling::TBatchModeling(int runCount_, std::string logFileName_, QWidget* parent)
    : QDialog(parent), runCount(runCount_), logFileName(std::move(logFileName_)) {
    setWindowTitle("Идет моделирование...");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    ProgressBar = new QProgressBar(this);
    ProgressBar->setMinimum(0);
    CancelButton = new QPushButton("Отмена", this);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(CancelButton);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ProgressBar);
    layout->addLayout(buttons);
    setFixedSize(498, 93);
}

TBatchModeling::~TBatchModeling() {
    if (started && !closed) {
        if (result == TResult::None) result = TResult::Cancelled;
        FormClose();
    }
}

TBatchModeling::TResult TBatchModeling::Execute() {
    FormCreate();
    if (result == TResult::None) exec();
    FormClose();
    return result;
}

void TBatchModeling::FormCreate() {
    started = true;
    ProgressBar->setMaximum(runCount);
    ProgressBar->setValue(0);
    statistics = std::make_unique<TWarStatistics>();
    if (!logFileName.empty()) OpenLog(logFileName.c_str());
    savedTimeScale = TimeScale.load();
    TimeScale = 0;
    worker.reset();
    calls = 0;
    NextRun();
}

void TBatchModeling::NextRunProc(void* data) { static_cast<TBatchModeling*>(data)->NextRun(); }

void TBatchModeling::NextRun() {
    if (result != TResult::None) return;
    if (worker) EndRun();
    ProgressBar->setValue(calls);
    ProgressBar->repaint();
    ++calls;
    if (calls > runCount) {
        result = TResult::Finished;
        QDialog::done(QDialog::Accepted);
        return;
    }
    ReleaseEndedWorkers();
    worker = CreateWorker();
    // No worker runs here: the previous one is done with the generator.
    statistics->Series().BeginRun(GetRandomState());
    worker->SetPaused(false);
    worker->Resume();
}

// The worker that has just called NextRun is blocked in that call: it is
// kept until its thread has ended.
void TBatchModeling::EndRun() {
    const std::string& error = worker->GetError();
    if (!error.empty() && failedRuns++ == 0) firstError = error;
    if (statistics) statistics->Series().EndRun(!error.empty());
    endingWorkers.push_back(std::move(worker));
}

void TBatchModeling::ReleaseEndedWorkers() {
    std::erase_if(endingWorkers, [](const std::unique_ptr<TWarThread>& ending) { return ending->Finished(); });
}

void TBatchModeling::WaitForWorkers() {
    if (worker) endingWorkers.push_back(std::move(worker));
    for (auto& ending : endingWorkers) ending->WaitFor();
    endingWorkers.clear();
}

std::unique_ptr<TWarThread> TBatchModeling::CreateWorker() {
    return std::make_unique<TWarThread>(true, this, &TBatchModeling::NextRunProc);
}

void TBatchModeling::done(int code) {
    if (result == TResult::None) result = TResult::Cancelled;
    QDialog::done(code);
}

// A cancelled batch detaches its record before it stops the run, so that
// the stopped run adds nothing; the worker's end notification, handled while
// WaitFor waits, finds the result set and starts nothing. The log is closed
// only when no worker of the batch is left.
void TBatchModeling::FormClose() {
    closed = true;
    const bool cancelled = result != TResult::Finished;
    if (cancelled) {
        TWarStatistics* record = statistics.get();
        WarStatistics.compare_exchange_strong(record, nullptr);
        if (worker) worker->Stop();
    }
    WaitForWorkers();
    if (cancelled) statistics.reset();
    TimeScale = savedTimeScale;
    CloseLog();
}
