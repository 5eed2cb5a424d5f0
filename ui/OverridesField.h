// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>
#include <string>

#include "scenario/Overrides.h"

class QLabel;
class QLineEdit;
class QTimer;
class TKeyPicker;

// Changes of the scenario's keys for a series, as kelmora-batch's --set
// takes them: "SECTION.KEY=VALUE; SECTION.KEY=VALUE". A key picked among the
// scenario's is added with its current value, to be edited. The text is
// checked against the scenario as it is typed, the reason of a refusal shown
// in Russian under the field.
class TOverridesField : public QWidget {
    Q_OBJECT
public:
    explicit TOverridesField(QWidget* parent = nullptr);

    // Reads the keys of the scenario of the folder, which the check uses.
    void Fill(const std::string& folder);
    // The reason the text is refused, in Russian, or empty; shown too.
    QString CheckTyped();
    // The overrides of the text, checked against the scenario. False, with
    // the reason shown and in refusal, when one is refused.
    bool Read(TScenarioOverrides& overrides, QString& refusal);
    // The changes of the text one by one, as kelmora-batch's --set takes
    // each: "SECTION.KEY=VALUE".
    QStringList Items() const;

    TKeyPicker* Picker;
    QLineEdit* Edit;
    QLabel* CheckLabel;

private:
    // The overrides of the text read one by one; false at the first one
    // that is not an override.
    bool Parse(TScenarioOverrides& overrides, QString& refusal) const;
    void AddPicked(const QString& sectionKey);

    std::string folder;
    QTimer* checkTimer;
};
