// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/Warstat.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <iterator>

#include "ui/ErrorBox.h"
#include "ui/OverridesField.h"
#include "ui/RunTable.h"
#include "ui/ScenarioFolder.h"
#include "ui/Statwnd.h"
#include "ui/StudyRunner.h"
#include "ui/Warbatch.h"

namespace {
// The generator chosen last and its seed, offered again at the next opening.
const char* const kGeneratorKey = "batch/generator";
const char* const kSeedKey = "batch/seed";
// The run count and the changes of keys of the last "Запустить серию".
const char* const kRunsKey = "batch/runs";
const char* const kOverridesKey = "batch/overrides";
// The largest seed has 20 digits; the field shows them all.
const QString kWidestSeed = "18446744073709551615";

// Why a file cannot be the run log, or empty: its folder must exist and an
// existing file must be writable.
QString RefusedLogFile(const QString& path) {
    const QFileInfo info(path);
    if (!info.absoluteDir().exists()) return "Папка не существует:\n" + QDir::toNativeSeparators(info.absolutePath());
    if (info.exists() && !info.isWritable())
        return "Файл доступен только для чтения:\n" + QDir::toNativeSeparators(info.absoluteFilePath());
    return QString();
}
}  // namespace

void ShowBatchOptions(QWidget* parent) {
    TBatchOptions options(parent);
    options.Execute();
}

TBatchOptions::TBatchOptions(QWidget* parent) : QDialog(parent) {
    // Named for what it does: it runs a series; its statistics come after.
    setWindowTitle("Серия прогонов");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    GroupBox1 = new QGroupBox("Параметры", this);
    Label1 = new QLabel("Количество прогонов:", GroupBox1);
    NumRunsEdit = new QSpinBox(GroupBox1);
    NumRunsEdit->setRange(1, kMaxClassicRuns);
    NumRunsEdit->setValue(2);
    RunsNote = new QLabel(GroupBox1);
    RunsNote->setEnabled(false);
    WriteLog = new QCheckBox("Вести файл журнала:", GroupBox1);
    LogFile = new QLineEdit(GroupBox1);
    LogFile->setEnabled(false);
    ShowLogFile(QDir(ScenarioFolderOf(this)).absoluteFilePath("kelmora.log"));
    Browse = new QPushButton("Обзор...", GroupBox1);
    Browse->setEnabled(false);
    GeneratorLabel = new QLabel("Генератор:", GroupBox1);
    GeneratorBox = new QComboBox(GroupBox1);
    GeneratorBox->addItems({"классический", "счётчиковый (Philox)"});
    GeneratorBox->setToolTip("Счётчиковый генератор задает каждый прогон зерном и номером прогона");
    SeedLabel = new QLabel("Зерно:", GroupBox1);
    SeedEdit = new QLineEdit("0", GroupBox1);
    SeedEdit->setToolTip("Целое число от 0 до " + kWidestSeed);
    SeedEdit->setEnabled(false);
    SeedEdit->setMinimumWidth(SeedEdit->fontMetrics().horizontalAdvance(kWidestSeed + "00") +
                              SeedEdit->textMargins().left() + SeedEdit->textMargins().right());
    const QSettings settings;
    GeneratorBox->setCurrentIndex(settings.value(kGeneratorKey, 0).toInt() == 1 ? 1 : 0);
    SeedEdit->setText(settings.value(kSeedKey, "0").toString());
    GeneratorChanged();
    NumRunsEdit->setValue(settings.value(kRunsKey, NumRunsEdit->value()).toInt());
    connect(GeneratorBox, &QComboBox::currentIndexChanged, this, &TBatchOptions::GeneratorChanged);
    connect(WriteLog, &QCheckBox::clicked, this, &TBatchOptions::WriteLogClick);
    connect(Browse, &QPushButton::clicked, this, &TBatchOptions::BrowseClick);

    auto* grid = new QGridLayout(GroupBox1);
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(NumRunsEdit, 0, 1, Qt::AlignLeft);
    auto* generatorRow = new QHBoxLayout;
    generatorRow->addWidget(GeneratorBox);
    generatorRow->addWidget(SeedLabel);
    generatorRow->addWidget(SeedEdit, 1);
    grid->addWidget(GeneratorLabel, 1, 0);
    grid->addLayout(generatorRow, 1, 1, 1, 2);
    grid->addWidget(RunsNote, 2, 1, 1, 2);
    grid->addWidget(WriteLog, 3, 0);
    grid->addWidget(LogFile, 3, 1);
    grid->addWidget(Browse, 3, 2);
    OverridesLabel = new QLabel("Изменения параметров:", GroupBox1);
    OverridesField = new TOverridesField(GroupBox1);
    OverridesField->Edit->setText(settings.value(kOverridesKey).toString());
    grid->addWidget(OverridesLabel, 4, 0, Qt::AlignTop);
    grid->addWidget(OverridesField, 4, 1, 1, 2);
    grid->setColumnStretch(1, 1);
    LogFile->setMinimumWidth(LogFile->fontMetrics().horizontalAdvance(QString(28, '0')));

    OkButton = new QPushButton("Запустить серию", this);
    OkButton->setDefault(true);
    BitBtn2 = new QPushButton("Закрыть", this);
    connect(OkButton, &QPushButton::clicked, this, &TBatchOptions::OkButtonClick);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(OkButton);
    buttons->addWidget(BitBtn2);
    buttons->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(GroupBox1, 1);
    layout->addLayout(buttons);
    // As large as its texts need in the font of the desktop, and no larger.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // Tab goes down the rows as they stand, then to the buttons.
    QWidget* order[] = {NumRunsEdit, GeneratorBox,   SeedEdit, WriteLog, LogFile,
                        Browse,      OverridesField, OkButton, BitBtn2};
    for (std::size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);
}

TBatchOptions::~TBatchOptions() = default;

// The keys offered and checked are those of the scenario open now.
void TBatchOptions::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    OverridesField->Fill(ScenarioFileIn(ScenarioFolderOf(this)).Folder);
}

void TBatchOptions::Execute() {
    while (exec() == QDialog::Accepted) RunBatch();
}

// The field is narrow: it shows the end of the path, the tip the whole.
void TBatchOptions::ShowLogFile(const QString& path) {
    LogFile->setText(QDir::toNativeSeparators(path));
    LogFile->setToolTip(LogFile->text());
    LogFile->setCursorPosition(LogFile->text().size());
}

void TBatchOptions::GeneratorChanged() {
    const bool counter = GeneratorBox->currentIndex() == 1;
    SeedEdit->setEnabled(counter);
    NumRunsEdit->setMaximum(counter ? kMaxCounterRuns : kMaxClassicRuns);
    RunsNote->setText(counter ? QString("До 100 000 прогонов, на всех ядрах процессора (%1).").arg(UsableCores())
                              : QString("До %1 прогонов: каждый прогон продолжает последовательность\n"
                                        "предыдущего, и прогоны идут друг за другом на одном ядре.")
                                    .arg(kMaxClassicRuns));
    QSettings().setValue(kGeneratorKey, GeneratorBox->currentIndex());
}

void TBatchOptions::WriteLogClick() { Browse->setEnabled(WriteLog->isChecked()); }

void TBatchOptions::BrowseClick() {
    QFileDialog dialog(this, "Выбор файла журнала", ".");
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    UseSuffixOfFirstFilter(dialog, {"Файлы журнализации (*.log)", "Все файлы (*)"}, "log");
    for (;;) {
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
        const QString path = dialog.selectedFiles().constFirst();
        const QString refusal = RefusedLogFile(path);
        if (refusal.isEmpty()) {
            ShowLogFile(QFileInfo(path).absoluteFilePath());
            return;
        }
        QMessageBox::warning(this, "Выбор файла журнала", refusal);
    }
}

void TBatchOptions::OkButtonClick() {
    if (TStudyTicket::Busy()) {
        QMessageBox::warning(this, "Серия прогонов", TStudyTicket::BusyText());
        return;
    }
    const bool counter = GeneratorBox->currentIndex() == 1;
    bool isSeed = true;
    const QString seedText = SeedEdit->text().trimmed();
    const std::uint64_t seedValue = counter && !seedText.isEmpty() ? seedText.toULongLong(&isSeed, 10) : 0;
    if (!isSeed) {
        QMessageBox::warning(this, "Ошибка",
                             "Зерно генератора — целое число от 0 до 18446744073709551615:\n" + seedText);
        return;
    }
    TScenarioOverrides changes;
    QString refusal;
    if (!OverridesField->Read(changes, refusal)) {
        QMessageBox::warning(this, "Ошибка", "Изменения параметров не приняты:\n" + refusal);
        return;
    }
    overrides = std::move(changes);
    generator = counter ? TRandomKind::Philox : TRandomKind::Classic;
    seed = seedValue;
    if (counter) QSettings().setValue(kSeedKey, QString::number(seed));
    bool isNumber = false;
    const int value = NumRunsEdit->cleanText().toInt(&isNumber);
    runCount = isNumber ? std::clamp(value, NumRunsEdit->minimum(), NumRunsEdit->maximum()) : 1;
    QSettings kept;
    kept.setValue(kRunsKey, runCount);
    kept.setValue(kOverridesKey, OverridesField->Edit->text());
    logFileName = WriteLog->isChecked() ? QFile::encodeName(QDir::fromNativeSeparators(LogFile->text())).toStdString()
                                        : std::string();
    accept();
}

std::unique_ptr<TBatchModeling> TBatchOptions::CreateBatch(int runs, const std::string& logFile) {
    return std::make_unique<TBatchModeling>(runs, logFile, parentWidget());
}

// Runs while this window is hidden; Execute shows it again afterwards.
void TBatchOptions::RunBatch() {
    TStudyTicket ticket;
    if (!ticket.Take()) return;
    // The folder of the batch, which its runs replay from later.
    const TScenarioFile scenario = ScenarioFileIn(ScenarioFolderOf(this));
    std::unique_ptr<TBatchModeling> batch = CreateBatch(runCount, logFileName);
    batch->SetGenerator(generator, seed);
    batch->SetOverrides(overrides);
    batch->SetThreads(threadCount);
    batch->Execute();
    std::unique_ptr<TWarStatistics> record = batch->TakeStatistics();
    const int failed = batch->FailedRuns();
    const std::string firstError = batch->FirstError();
    const bool interrupted = batch->Interrupted();
    const int done = batch->RunsDone();
    batch.reset();
    ticket.Release();
    if (!record) return;
    if (failed > 0) ReportFailedRuns(failed, done, firstError);
    // Only failed runs: the record holds zeros, not figures to read or save.
    if (failed == done) return;
    TStatWindow window(parentWidget());
    if (interrupted) window.MarkInterrupted(done, runCount);
    // A run of the batch replays with the batch's changes.
    if (window.RunsTable) {
        window.RunsTable->SetRunOverrides(overrides);
        window.RunsTable->SetRunScenario(scenario);
    }
    window.exec();
}

// The record's means leave failed runs out; the user learns of them before
// reading means over fewer runs than were asked for.
void TBatchOptions::ReportFailedRuns(int failed, int done, const std::string& firstError) {
    const QString text = QString("Прогонов, завершившихся ошибкой: %1 из %2.\nПервая ошибка: %3")
                             .arg(failed)
                             .arg(done)
                             .arg(ErrorText(firstError)) +
                         (failed == done ? "\nНи один прогон не завершился: статистики нет." : "");
    QMessageBox::warning(parentWidget(), "Ошибка", text);
}
