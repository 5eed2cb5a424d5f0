// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/KeyPicker.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <charconv>
#include <utility>

#include "air/AccompFighter.h"
#include "air/BomberAirfield.h"
#include "air/DefendingAirfield.h"
#include "air/DefendingFighter.h"
#include "air/EnemyBomber.h"
#include "core/Encoding.h"
#include "core/Exceptions.h"
#include "core/KeyTable.h"
#include "core/PlaceableObject.h"
#include "ground/GroundObject.h"
#include "ground/Radar.h"
#include "ground/ZRK.h"
#include "scenario/Ini.h"
#include "scenario/Loader.h"

namespace {
// The unit of a key as any class of the model reads it; the classes that
// share a key name give it the same unit.
std::string UnitOf(const std::string& key) {
    const TKeyTable* tables[] = {
        &TZRK::Keys,           &TRadar::Keys,          &TGroundObject::Keys,      &TPlaceableObject::Keys,
        &TAccompFighter::Keys, &TBomberAirfield::Keys, &TDefendingAirfield::Keys, &TDefendingFighter::Keys,
        &TEnemyBomber::Keys,   &kRunSectionKeys};
    for (const TKeyTable* table : tables)
        for (const TKeyTable* level = table; level; level = level->Base)
            if (const TKeyRule* rule = level->Find(key)) return rule->Unit;
    return std::string();
}

QString Shown(const std::string& text) { return QString::fromStdString(DisplayText(text)); }

// The units as the reader of this window says them.
std::string RussianUnit(const std::string& unit) {
    static const std::pair<const char*, const char*> kUnits[] = {{"m", "м"},           {"s", "с"},
                                                                 {"m/s", "м/с"},       {"m/ms²", "м/мс²"},
                                                                 {"1/m", "1/м"},       {"degrees", "°"},
                                                                 {"radians", "рад"},   {"aircrafts", "самолетов"},
                                                                 {"looks", "обзоров"}, {"protection", "ед. защиты"}};
    for (const auto& [english, russian] : kUnits)
        if (unit == english) return russian;
    return unit;
}
}  // namespace

std::string ScenarioNumberText(float value) {
    char text[64];
    // Fixed notation: the reader of scenarios takes no exponent.
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
    return std::string(text, result.ptr);
}

std::vector<TScenarioKey> ScenarioKeys(const std::string& folder) {
    std::vector<TScenarioKey> found;
    Ini::TIniFile ini;
    try {
        ini.Read(TScenarioFile(folder, "war.ini"));
    } catch (const TException&) {
        return found;
    }
    for (const auto& [section, values] : ini.Data())
        for (const auto& [key, value] : values) {
            if (key == "section_type" || key == "name" || key == "classid" || key == "tth") continue;
            const std::string text = value.Type == Ini::vtNumber ? ScenarioNumberText(value.Number) : value.Text;
            found.push_back({section, key, text, RussianUnit(UnitOf(key))});
        }
    return found;
}

TKeyPicker::TKeyPicker(QWidget* parent) : QWidget(parent) {
    SectionBox = new QComboBox;
    SectionBox->setToolTip("Раздел сценария: набор характеристик или объект");
    // A section's name is short and must be read whole; the keys' box takes
    // the rest of the width.
    SectionBox->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    KeyBox = new QComboBox;
    KeyBox->setToolTip("Ключ раздела и его значение в сценарии");
    // Wide enough for the longest key with its value and unit.
    KeyBox->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    ValueLabel = new QLabel;
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(SectionBox, 1);
    layout->addWidget(KeyBox, 1);
    layout->addWidget(ValueLabel);
    connect(SectionBox, &QComboBox::currentIndexChanged, this, &TKeyPicker::SectionChosen);
    connect(KeyBox, &QComboBox::activated, this, &TKeyPicker::KeyChosen);
}

void TKeyPicker::Fill(const std::string& folder) {
    keys = ScenarioKeys(folder);
    const QSignalBlocker quiet(SectionBox);
    SectionBox->clear();
    for (const TScenarioKey& key : keys)
        if (SectionBox->findText(Shown(key.Section)) < 0) SectionBox->addItem(Shown(key.Section));
    // A dialog laid out before the names came keeps its width otherwise.
    SectionBox->setMinimumWidth(SectionBox->sizeHint().width());
    SectionChosen();
}

void TKeyPicker::SectionChosen() {
    KeyBox->clear();
    ValueLabel->clear();
    const QString section = SectionBox->currentText();
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const TScenarioKey& key = keys[i];
        if (Shown(key.Section) != section) continue;
        QString text = Shown(key.Key) + " = " + Shown(key.Value);
        if (!key.Unit.empty()) text += " " + Shown(key.Unit);
        KeyBox->addItem(text, static_cast<int>(i));
    }
    KeyBox->setCurrentIndex(-1);
    // As for the sections: wide enough for the longest key once filled.
    KeyBox->setMinimumWidth(KeyBox->sizeHint().width());
}

void TKeyPicker::KeyChosen() {
    const int index = KeyBox->currentData().toInt();
    if (KeyBox->currentIndex() < 0 || index < 0 || index >= static_cast<int>(keys.size())) return;
    const TScenarioKey& key = keys[static_cast<std::size_t>(index)];
    ValueLabel->setText("сейчас: " + Shown(key.Value) + (key.Unit.empty() ? "" : " " + Shown(key.Unit)));
    if (OnPicked) OnPicked(Shown(key.Section + "." + key.Key));
}

QString TKeyPicker::PickedValue() const {
    const int index = KeyBox->currentData().toInt();
    if (KeyBox->currentIndex() < 0 || index < 0 || index >= static_cast<int>(keys.size())) return QString();
    return Shown(keys[static_cast<std::size_t>(index)].Value);
}
