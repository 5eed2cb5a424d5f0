#pragma once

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
