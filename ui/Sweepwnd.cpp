// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/Sweepwnd.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <charconv>
#include <iterator>

#include "core/Encoding.h"
#include "series/RoundSweep.h"
#include "ui/KeyPicker.h"
#include "ui/Messages.h"
#include "ui/OverridesField.h"
#include "ui/ScenarioFolder.h"
#include "ui/WindowSettings.h"

namespace {
constexpr int kMaxRuns = 100000;
// The progress is read this often; the runs never wait for the window.
constexpr int kProgressPeriod = 200;
}  // namespace

TSweepDialog::TSweepDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Прогон вариантов. Kelmora");
    CreateControls();
    RememberWindowLayout(this, "sweep");
    progressTimer = new QTimer(this);
    progressTimer->setInterval(kProgressPeriod);
    connect(progressTimer, &QTimer::timeout, this, &TSweepDialog::ShowProgress);
    checkTimer = new QTimer(this);
    checkTimer->setSingleShot(true);
    checkTimer->setInterval(300);
    connect(checkTimer, &QTimer::timeout, this, [this] { CheckTyped(); });
    for (QLineEdit* edit : {KeyEdit, ValuesEdit})
        connect(edit, &QLineEdit::textEdited, checkTimer, qOverload<>(&QTimer::start));
}

void TSweepDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (running) return;
    const std::string folder = ScenarioFileIn(ScenarioFolderOf(this)).Folder;
    Picker->Fill(folder);
    FixedField->Fill(folder);
}

void TSweepDialog::AddKeyClick() {
    const QString key = KeyEdit->text().trimmed();
    const QString values = ValuesEdit->text().trimmed();
    if (key.isEmpty() || values.isEmpty()) {
        Refuse("Сначала выберите ключ и впишите его значения, затем добавьте его к перебору.");
        return;
    }
    MoreKeysEdit->appendPlainText(key + "=" + values);
    KeyEdit->clear();
    ValuesEdit->clear();
    CheckLabel->clear();
    Picker->SectionBox->setFocus();
}

QString TSweepDialog::CheckTyped() {
    const QString key = KeyEdit->text().trimmed();
    const QString values = ValuesEdit->text().trimmed();
    QString refusal;
    if (!key.isEmpty() && !values.isEmpty()) {
        TSweepAxis axis;
        std::string error;
        if (!ParseSweepAxis((key + "=" + values).toStdString(), axis, error)) {
            refusal = RussianMessage(error);
        } else {
            const TScenarioFile scenario = ScenarioFileIn(ScenarioFolderOf(this));
            const std::vector<std::string> errors =
                CheckSweepVariants(scenario, MakeSweepVariants(TScenarioOverrides(), {axis}));
            if (!errors.empty()) refusal = RussianMessage(errors.front());
        }
    }
    CheckLabel->setText(refusal);
    return refusal;
}

TSweepDialog::~TSweepDialog() { StopSweep(); }

void TSweepDialog::CreateControls() {
    Picker = new TKeyPicker;
    Picker->OnPicked = [this](const QString& sectionKey) {
        KeyEdit->setText(sectionKey);
        CheckTyped();
    };
    CheckLabel = new QLabel;
    CheckLabel->setWordWrap(true);
    QPalette warning = CheckLabel->palette();
    warning.setColor(QPalette::WindowText, QColor(160, 0, 0));
    CheckLabel->setPalette(warning);
    KeyEdit = new QLineEdit;
    KeyEdit->setPlaceholderText("set_sam.num_channels");
    ValuesEdit = new QLineEdit;
    ValuesEdit->setPlaceholderText("1,2,3");
    RunsSpin = new QSpinBox;
    RunsSpin->setRange(2, kMaxRuns);
    RunsSpin->setValue(100);
    SeedEdit = new QLineEdit("0");
    Progress = new QProgressBar;
    StatusLabel = new QLabel("Каждый вариант проходит те же прогоны счётчикового генератора (Philox) с этим зерном.");
    StatusLabel->setWordWrap(true);
    StartButton = new QPushButton("Начать");
    CancelButton = new QPushButton("Отмена");

    AddKeyButton = new QPushButton("Добавить ключ к перебору");
    AddKeyButton->setToolTip("Перенести ключ и значения в список ниже и выбрать следующий ключ");
    MoreKeysEdit = new QPlainTextEdit;
    MoreKeysEdit->setPlaceholderText("set_sam.maxR=12000,16000 (по ключу в строке)");
    MoreKeysEdit->setTabChangesFocus(true);
    MoreKeysEdit->setFixedHeight(MoreKeysEdit->fontMetrics().lineSpacing() * 4 + 10);
    FixedField = new TOverridesField;
    RestoreFields();

    auto* form = new QFormLayout;
    form->addRow("Ключ из сценария:", Picker);
    form->addRow("Раздел.ключ:", KeyEdit);
    form->addRow("Значения через запятую:", ValuesEdit);
    form->addRow(CheckLabel);
    form->addRow(QString(), AddKeyButton);
    form->addRow("Еще ключи (все сочетания):", MoreKeysEdit);
    form->addRow("Постоянные изменения:", FixedField);
    form->addRow("Прогонов в варианте:", RunsSpin);
    form->addRow("Зерно:", SeedEdit);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(StartButton);
    buttons->addWidget(CancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(Progress);
    layout->addWidget(StatusLabel);
    layout->addLayout(buttons);
    // Tab goes down the fields as they stand, then to the buttons.
    QWidget* order[] = {Picker,     KeyEdit,  ValuesEdit, AddKeyButton, MoreKeysEdit,
                        FixedField, RunsSpin, SeedEdit,   StartButton,  CancelButton};
    for (std::size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);
    connect(AddKeyButton, &QPushButton::clicked, this, &TSweepDialog::AddKeyClick);
    connect(StartButton, &QPushButton::clicked, this, [this] { StartSweep(); });
    connect(CancelButton, &QPushButton::clicked, this, [this] {
        if (running)
            CancelSweep();
        else
            reject();
    });
}

namespace {
// The fields of the last sweep started, offered again at the next opening.
const char* const kKeyKey = "sweep/key";
const char* const kValuesKey = "sweep/values";
const char* const kRunsKey = "sweep/runs";
const char* const kSeedKey = "sweep/seed";
const char* const kMoreKeysKey = "sweep/more";
const char* const kFixedKey = "sweep/fixed";
}  // namespace

void TSweepDialog::RestoreFields() {
    const QSettings settings;
    KeyEdit->setText(settings.value(kKeyKey).toString());
    ValuesEdit->setText(settings.value(kValuesKey).toString());
    RunsSpin->setValue(settings.value(kRunsKey, RunsSpin->value()).toInt());
    SeedEdit->setText(settings.value(kSeedKey, SeedEdit->text()).toString());
    MoreKeysEdit->setPlainText(settings.value(kMoreKeysKey).toString());
    FixedField->Edit->setText(settings.value(kFixedKey).toString());
}

void TSweepDialog::KeepFields() const {
    QSettings settings;
    settings.setValue(kKeyKey, KeyEdit->text().trimmed());
    settings.setValue(kValuesKey, ValuesEdit->text().trimmed());
    settings.setValue(kRunsKey, RunsSpin->value());
    settings.setValue(kSeedKey, SeedEdit->text().trimmed());
    settings.setValue(kMoreKeysKey, MoreKeysEdit->toPlainText());
    settings.setValue(kFixedKey, FixedField->Edit->text());
}

const std::vector<TSweepRow>& TSweepDialog::Rows() const {
    static const std::vector<TSweepRow> none;
    return results ? results->Rows : none;
}

bool TSweepDialog::Refuse(const QString& why) {
    errorText = why;
    StatusLabel->setText(why);
    return false;
}

// The sweep's settings from the fields; the variants are checked against
// the scenario here, before any run.
bool TSweepDialog::ReadFields(TSweepResults& next) {
    // The keys added before, then the one in the fields, in that order: the
    // variants go through the combinations as kelmora-batch's --sweep in
    // the same order.
    std::vector<std::string> texts;
    for (const QString& line : MoreKeysEdit->toPlainText().split('\n'))
        if (!line.trimmed().isEmpty()) texts.push_back(line.trimmed().toStdString());
    const QString key = KeyEdit->text().trimmed();
    const QString values = ValuesEdit->text().trimmed();
    // Empty fields are no malformed change: the user is told what to fill.
    if (texts.empty() || !key.isEmpty() || !values.isEmpty()) {
        if (key.isEmpty())
            return Refuse("Выберите ключ в списке «Ключ из сценария» или впишите его в поле «Раздел.ключ».");
        if (values.isEmpty())
            return Refuse("Впишите в поле «Значения через запятую» значения ключа, например 0.7,0.8,0.9.");
        texts.push_back((key + "=" + values).toStdString());
    }
    std::vector<TSweepAxis> axes;
    for (const std::string& text : texts) {
        TSweepAxis axis;
        std::string error;
        if (!ParseSweepAxis(text, axis, error)) return Refuse(RussianMessage(error));
        for (const TSweepAxis& earlier : axes)
            if (earlier.Section == axis.Section && earlier.Key == axis.Key)
                return Refuse(QString::fromStdString(DisplayText(axis.Section + "." + axis.Key)) +
                              ": ключ перебирается дважды — дайте все его значения в одной строке.");
        for (std::size_t v = 0; v < axis.Values.size(); ++v)
            if (std::find(axis.Values.begin(), axis.Values.begin() + static_cast<std::ptrdiff_t>(v), axis.Values[v]) !=
                axis.Values.begin() + static_cast<std::ptrdiff_t>(v))
                return Refuse(QString::fromStdString(DisplayText(axis.Section + "." + axis.Key)) + ": значение " +
                              QString::fromStdString(DisplayText(axis.Values[v])) + " дано дважды.");
        axes.push_back(std::move(axis));
    }
    TScenarioOverrides fixed;
    QString refusal;
    if (!FixedField->Read(fixed, refusal)) return Refuse("Постоянные изменения не приняты: " + refusal);
    const std::string seedText = SeedEdit->text().trimmed().toStdString();
    std::uint64_t seed = 0;
    const auto [end, failure] = std::from_chars(seedText.data(), seedText.data() + seedText.size(), seed);
    if (seedText.empty() || failure != std::errc() || end != seedText.data() + seedText.size())
        return Refuse("Зерно — целое число от 0 до 18446744073709551615.");
    TSweepSettings& settings = next.Settings;
    settings.RunCount = RunsSpin->value();
    settings.Seed = seed;
    settings.Run.Scenario = ScenarioFileIn(ScenarioFolderOf(this));
    settings.Run.Watched = false;
    settings.Variants = MakeSweepVariants(fixed, axes);
    const std::vector<std::string> errors =
        CheckSweepVariants(settings.Run.Scenario, settings.Variants, settings.Run.MaxModelTime);
    if (!errors.empty()) return Refuse(RussianMessage(errors.front()));
    next.SweepTexts = texts;
    for (const QString& item : FixedField->Items()) next.OverrideTexts.push_back(item.toStdString());
    QStringList title;
    for (const std::string& text : texts) title << QString::fromStdString(DisplayText(text)).replace("=", " = ");
    next.Title = title.join("; ");
    return true;
}

bool TSweepDialog::StartSweep() {
    if (IsRunning()) return false;
    auto next = std::make_shared<TSweepResults>();
    if (!ReadFields(*next)) return false;
    // Fields that read well are offered again, even when another study
    // keeps this one from starting now.
    KeepFields();
    if (!ticket.Take()) return Refuse(TStudyTicket::BusyText());
    errorText.clear();
    computing = next;
    next->AskedRuns = next->Settings.RunCount;
    closeWhenEnded = false;
    totalRuns = static_cast<int>(next->Settings.Variants.size()) * next->Settings.RunCount;
    Progress->setRange(0, totalRuns);
    Progress->setValue(0);
    StartButton->setEnabled(false);
    running = true;
    clock.start();
    const int threads = SeriesThreads(false, threadCount, totalRuns);
    study = std::make_unique<TStudyThread>();
    study->Start([next, threads](TStudyThread& thread) { Compute(thread, *next, threads); }, this,
                 [this](const std::string& error) { SweepEnded(error); });
    ShowProgress();
    progressTimer->start();
    return true;
}

// On the study's thread: every record of the sweep is made and added here.
// A stopped sweep keeps its complete rounds, compared as a sweep of as many
// runs.
void TSweepDialog::Compute(TStudyThread& thread, TSweepResults& computed, int threads) {
    TRoundSweep sweep(computed.Settings);
    sweep.OnRunEnd = [&thread](const TSweepTask&) { thread.RunAdded(); };
    sweep.Run(threads, thread.Threads());
    computed.Settings = sweep.CompletedSettings();
    computed.Records = sweep.TakeStatistics();
    if (!computed.Records.empty()) computed.Rows = CompareSweep(computed.Settings, computed.Records);
}

void TSweepDialog::ShowProgress() {
    if (!study) return;
    const int done = study->Added();
    Progress->setValue(done);
    if (!study->CancelRequested()) StatusLabel->setText(StudyProgressText(done, totalRuns, clock.elapsed() / 1000.0));
}

void TSweepDialog::SweepEnded(const std::string& error) {
    progressTimer->stop();
    ShowProgress();
    study.reset();
    running = false;
    ticket.Release();
    StartButton->setEnabled(true);
    CancelButton->setEnabled(true);
    std::shared_ptr<TSweepResults> computed = std::move(computing);
    if (!error.empty() || !computed || computed->Rows.empty()) {
        Refuse(error.empty() ? QString("Вариация прервана до того, как каждый вариант прошел хотя бы один прогон: "
                                       "сравнивать нечего.")
                             : "Вариация остановлена ошибкой: " + RussianMessage(error));
        if (closeWhenEnded) QDialog::reject();
        return;
    }
    const TSweepSettings& settings = computed->Settings;
    if (computed->Interrupted())
        ShowInterrupted(*computed);
    else
        StatusLabel->setText(QString("Готово: вариантов %1, прогонов в каждом %2, за %3.")
                                 .arg(settings.Variants.size())
                                 .arg(settings.RunCount)
                                 .arg(StudyDurationText(clock.elapsed() / 1000.0)));
    results = computed;
    if (OnFinished) OnFinished(results);
    if (closeWhenEnded && isVisible()) QDialog::reject();
}

void TSweepDialog::ShowInterrupted(TSweepResults& computed) {
    const int done = computed.Settings.RunCount;
    computed.Title += QString(" (прервано: %1 из %2)").arg(done).arg(computed.AskedRuns);
    StatusLabel->setText(QString("Вариация прервана: каждый вариант прошел прогонов — %1 из %2. "
                                 "Сравнение — по этим прогонам, одним и тем же во всех вариантах.")
                             .arg(done)
                             .arg(computed.AskedRuns));
}

void TSweepDialog::CancelSweep() {
    if (!running || !study) return;
    study->RequestCancel();
    CancelButton->setEnabled(false);
    StatusLabel->setText("Останавливаю прогоны…");
}

void TSweepDialog::StopSweep() {
    progressTimer->stop();
    study.reset();
    computing.reset();
    running = false;
    ticket.Release();
}

// The close box or Esc while the runs go on stops them as "Отмена" does;
// the dialog closes once what finished is handed on.
void TSweepDialog::reject() {
    if (running) {
        closeWhenEnded = true;
        CancelSweep();
        return;
    }
    StopSweep();
    StartButton->setEnabled(true);
    QDialog::reject();
}
