// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QWidget>
#include <string>
#include <vector>

class QComboBox;
class QLabel;

// A number of the scenario as a file would write it: the shortest decimal,
// without an exponent, that reads back to the same single-precision value
// ("0.9", not "0.8999999761581421").
std::string ScenarioNumberText(float value);

// One key a section of the scenario writes, with its value as written and
// the unit the model reads it in, in Russian (empty when none is known).
struct TScenarioKey {
    std::string Section;
    std::string Key;
    std::string Value;
    std::string Unit;
};

// The keys the sections of a scenario write, section by section; the
// section's type, name and class are not values to vary. Empty when the
// scenario cannot be read.
std::vector<TScenarioKey> ScenarioKeys(const std::string& folder);

// Picks "SECTION.KEY" among the keys of the open scenario: a list of its
// sections and one of the chosen section's keys, each with its value and
// unit. OnPicked is told the chosen key.
class TKeyPicker : public QWidget {
    Q_OBJECT
public:
    explicit TKeyPicker(QWidget* parent = nullptr);
    // Reads the scenario of the folder afresh.
    void Fill(const std::string& folder);

    QComboBox* SectionBox;
    QComboBox* KeyBox;
    QLabel* ValueLabel;  // "сейчас: VALUE UNIT"

    std::function<void(const QString& sectionKey)> OnPicked;
    // The value the scenario gives the key shown, as written; empty when
    // none is chosen.
    QString PickedValue() const;

private:
    void SectionChosen();
    void KeyChosen();

    std::vector<TScenarioKey> keys;
};
