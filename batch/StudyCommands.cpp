// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/StudyCommands.h"

#include <iostream>

#include "batch/Exit.h"
#include "batch/OutputCheck.h"
#include "core/Encoding.h"

TStudyRequest StudyRequestOf(const TCommandLineOptions& options) {
    TStudyRequest request;
    request.ScenarioFolder = options.Dir;
    request.ScenarioName = ScenarioOf(options).Name;
    request.Overrides = options.Overrides;
    request.Sweeps = options.Sweeps;
    request.Generator = options.Generator;
    request.Seed = options.Seed;
    request.FirstRun = options.FirstRun;
    request.Runs = options.Runs;
    request.MaxModelTime = options.MaxModelTime;
    request.Jobs = options.Jobs;
    return request;
}

void TakeStudyOptions(TCommandLineOptions& options, const TStoredStudy& study) {
    const TStudyRequest& request = study.Request;
    options.Dir = request.ScenarioFolder;
    options.Overrides = request.Overrides;
    options.Sweeps = request.Sweeps;
    options.Generator = request.Generator;
    options.Seed = request.Seed;
    options.FirstRun = request.FirstRun;
    options.Runs = request.Runs;
    options.MaxModelTime = request.MaxModelTime;
}

int ListStudies(const TCommandLineOptions& options) {
    try {
        TStudyStore store(options.StoreFile, TStudyStore::TAccess::Read);
        for (const TStoredStudy& study : store.Studies()) {
            const TStudyRequest& request = study.Request;
            std::cout << study.Id << '\t' << study.Created << '\t'
                      << DisplayText(request.ScenarioFolder.empty() ? "." : request.ScenarioFolder) << '\t'
                      << (request.Generator == TRandomKind::Philox ? "philox" : "classic") << ' '
                      << (request.Seed ? std::to_string(*request.Seed) : "-") << '\t' << study.Variants << " x "
                      << request.Runs << '\t' << StudyStateName(study.State);
            if (study.RunsStored != static_cast<long long>(study.Variants) * request.Runs)
                std::cout << " (" << study.RunsStored << " runs stored)";
            std::cout << '\n';
        }
    } catch (const TStudyStoreError& error) {
        return Fail(DisplayText(error.what()));
    }
    return CheckStandardOutput();
}
