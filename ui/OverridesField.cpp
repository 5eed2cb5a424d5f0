// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/OverridesField.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <vector>

#include "scenario/OverrideCheck.h"
#include "ui/KeyPicker.h"
#include "ui/Messages.h"

namespace {
// ';' starts a comment in war.ini, so no value of a key holds it.
const QChar kSeparator = ';';
}  // namespace

TOverridesField::TOverridesField(QWidget* parent) : QWidget(parent) {
    Picker = new TKeyPicker;
    Picker->OnPicked = [this](const QString& sectionKey) { AddPicked(sectionKey); };
    Edit = new QLineEdit;
    Edit->setPlaceholderText("set_sam.num_channels=3; set_sam.maxR=40000");
    Edit->setToolTip("Раздел.ключ=значение, через точку с запятой: значения сценария на время серии");
    CheckLabel = new QLabel;
    CheckLabel->setWordWrap(true);
    QPalette warning = CheckLabel->palette();
    warning.setColor(QPalette::WindowText, QColor(160, 0, 0));
    CheckLabel->setPalette(warning);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Picker);
    layout->addWidget(Edit);
    layout->addWidget(CheckLabel);
    checkTimer = new QTimer(this);
    checkTimer->setSingleShot(true);
    checkTimer->setInterval(300);
    connect(checkTimer, &QTimer::timeout, this, [this] { CheckTyped(); });
    connect(Edit, &QLineEdit::textEdited, checkTimer, qOverload<>(&QTimer::start));
}

void TOverridesField::Fill(const std::string& folder_) {
    folder = folder_;
    Picker->Fill(folder);
}

void TOverridesField::AddPicked(const QString& sectionKey) {
    const QString value = Picker->PickedValue();
    QString text = Edit->text().trimmed();
    if (!text.isEmpty() && !text.endsWith(kSeparator)) text += kSeparator;
    if (!text.isEmpty()) text += ' ';
    text += sectionKey + "=" + value;
    Edit->setText(text);
    // The value is selected, to be typed over.
    Edit->setSelection(static_cast<int>(text.size() - value.size()), static_cast<int>(value.size()));
    Edit->setFocus();
    CheckTyped();
}

QStringList TOverridesField::Items() const {
    QStringList items;
    for (const QString& part : Edit->text().split(kSeparator))
        if (!part.trimmed().isEmpty()) items << part.trimmed();
    return items;
}

bool TOverridesField::Parse(TScenarioOverrides& overrides, QString& refusal) const {
    for (const QString& item : Items()) {
        TScenarioOverride parsed;
        std::string error;
        if (!ParseOverride(item.toStdString(), parsed, error)) {
            refusal = RussianMessage(error);
            return false;
        }
        overrides.Add(parsed);
    }
    return true;
}

QString TOverridesField::CheckTyped() {
    TScenarioOverrides overrides;
    QString refusal;
    Read(overrides, refusal);
    return refusal;
}

bool TOverridesField::Read(TScenarioOverrides& overrides, QString& refusal) {
    TScenarioOverrides read;
    refusal.clear();
    if (Parse(read, refusal) && !read.Empty()) {
        const std::vector<std::string> errors = CheckOverrides(TScenarioFile(folder, "war.ini"), read);
        if (!errors.empty()) refusal = RussianMessage(errors.front());
    }
    CheckLabel->setText(refusal);
    CheckLabel->setVisible(!refusal.isEmpty());
    if (!refusal.isEmpty()) return false;
    overrides = std::move(read);
    return true;
}
