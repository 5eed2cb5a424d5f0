// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

#include "core/Exceptions.h"
#include "scenario/Ini.h"

// Changes to a scenario made after its file is read and before anything is
// built from it, so that runs of one file can differ in chosen parameters
// (a parameter study) without a file per variant.
class IScenarioOverrides {
public:
    virtual void Apply(Ini::TIniData& data) const = 0;

protected:
    ~IScenarioOverrides() = default;
};

// One value of the scenario given from outside its file: the key of a
// section, as a study that compares variants of a scenario sets it.
struct TScenarioOverride {
    std::string Section;  // the name in brackets
    std::string Key;
    // As given: a number, or the text of a string (a pair of double quotes
    // around it is dropped).
    std::string Value;

    // "SECTION.KEY=VALUE", as it is written on a command line.
    std::string Text() const { return Section + "." + Key + "=" + Value; }
};

// Values that replace or add keys of the scenario as if its file said so.
// The INI reader writes them over the data after the whole input, includes
// too, so an override wins over every assignment of the key in the files;
// of two overrides of one key the later wins.
class TScenarioOverrides final : public IScenarioOverrides {
public:
    void Apply(Ini::TIniData& data) const override { ApplyTo(data); }
    void Add(TScenarioOverride item) { List.push_back(std::move(item)); }
    bool Empty() const { return List.empty(); }
    const std::vector<TScenarioOverride>& Items() const { return List; }

    // Writes every override into the data. A key the file gives keeps its
    // kind (a number stays a number); an absent one is added, as a number
    // where a set's parameter is added or the value reads as one, else as a
    // string. Fails with TBadOverride for a section the data does not hold
    // or a value that is not a number where one is needed.
    void ApplyTo(Ini::TIniData& data) const;

private:
    std::vector<TScenarioOverride> List;
};

// The value an override gives its key in the section, typed as ApplyTo
// types it; fails as ApplyTo does for a number that is needed and not given.
Ini::TIniValue OverrideValue(const TScenarioOverride& item, const Ini::TIniSection& section);

// An override that cannot be applied; the message names the section and
// the key.
class TBadOverride : public TException {
public:
    TBadOverride(const TScenarioOverride& item, const std::string& why)
        : TException(item.Section + "." + item.Key + ": " + why) {}
};

// Reads "SECTION.KEY=VALUE". Section names and keys are identifiers of the
// scenario dialect and hold no '.', so the first '.' ends the section and
// the first '=' the key; the value may hold both. False, with the reason in
// error, for any other text or an empty value.
bool ParseOverride(const std::string& text, TScenarioOverride& item, std::string& error);
