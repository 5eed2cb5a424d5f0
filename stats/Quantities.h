// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

#include "core/SeriesResults.h"

// The plain names of the values a run reports, for tables read by programs
// (the Python module, stored studies): ASCII snake_case without units. The
// report, the run log and kelmora-batch's CSV keep the Russian labels; a
// label and its name stay paired here and nowhere else.
struct TQuantityName {
    const char* Name;
    const char* Label;  // as the model adds it, units included
    bool Count;         // a whole number in every run
    bool ForRun;        // a value of the run as a whole, not of an object
};

inline constexpr TQuantityName kQuantityNames[] = {
    {"kills", kDestroyedTargetsLabel, true, true},
    {"breakthrough", kBreakthroughLabel, false, true},
    {"duration", kDurationLabel, false, true},
    {"runs", kRunCountLabel, true, true},
    {"missiles_fired", "Выпущено ракет", true, false},
    {"targets_destroyed", "Уничтожено целей", true, false},
    {"designations", "Получено ЦУ", true, false},
    {"efficiency", "Эффективность", false, false},
    {"fighters_lost_pct", "Потеряно истребителей (%)", false, false},
    {"bombers_lost_pct", "Потеряно бомбардировщиков (%)", false, false},
    {"ground_targets_destroyed", "Уничтожено наземных целей", true, false},
    {"air_targets_destroyed", "Уничтожено воздушных целей", true, false},
    {"bombs_dropped", "Сброшено бомб", true, false},
};

// The entry of a label, or null for a label the table does not know.
inline const TQuantityName* FindQuantity(std::string_view label) {
    for (const TQuantityName& quantity : kQuantityNames)
        if (label == quantity.Label) return &quantity;
    return nullptr;
}

// The name of a label: its entry's, or for a label added since, a name made
// of its bytes that no other label shares ("label_" and hex digits), so that
// a table never merges two quantities or loses one.
inline std::string QuantityName(std::string_view label) {
    if (const TQuantityName* quantity = FindQuantity(label)) return quantity->Name;
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string name = "label_";
    for (const char c : label) {
        const auto byte = static_cast<unsigned char>(c);
        name += kDigits[byte >> 4];
        name += kDigits[byte & 0xF];
    }
    return name;
}
