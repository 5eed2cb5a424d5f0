// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "core/Dispatcher.h"
#include "core/SeriesResults.h"
#include "series/RunReplay.h"
#include "support/TestSupport.h"

using testing_support::FieldState;
using testing_support::FieldStateOf;
using testing_support::SteppedRun;

namespace {

const std::string kFixture = KELMORA_SOURCE_DIR "/tests/golden/escorted_raid";

FieldState Held(TWarThread& worker) {
    TDispatcherAccess dispatcher(&worker.Run());
    return dispatcher ? FieldStateOf(worker.Run(), *dispatcher.Get()) : FieldState{};
}

// A run set up again and held at one time after another on its worker
// stands at each where the run stepped on this thread stands; let go, it
// ends with the values of the run computed straight through, and the
// generator of the thread that started it has not moved.
TEST(ReplayThread, AHeldRunStandsWhereTheRunSteppedToTheTimeStands) {
    for (const TRunIdentity& run : {TRunIdentity{1, TRandomStart{TRandomKind::Classic, 1234, 0, 0}},
                                    TRunIdentity{6, TRandomStart{TRandomKind::Philox, 0, 99, 6}}}) {
        SCOPED_TRACE(FormatRandomStart(run.Start));
        const TRandomStream before = TRun::Current().Random;
        const TRunSettings settings{TScenarioFile(kFixture, "war.ini")};
        TRunReplay straight(settings, run, nullptr);
        straight.RunAll();
        ASSERT_NE(straight.Runner().LastRecord(), nullptr);

        TRunReplay replay(settings, run, nullptr);
        replay.Runner().SetWorkerFactory([] {
            auto worker = std::make_unique<TWarThread>();
            worker->HoldAfter(0);
            return worker;
        });
        replay.Start();
        TWarThread* worker = replay.Runner().Worker();
        for (const unsigned time : {0u, 1000u, 45000u, 45000u, 200000u, UINT_MAX}) {
            SCOPED_TRACE(time);
            if (time > 0) {
                worker->HoldAfter(time);
                worker->SetPaused(false);
            }
            worker->WaitUntilHeldOrDone();
            ASSERT_TRUE(worker->Held());
            EXPECT_EQ(Held(*worker), SteppedRun(TScenarioFile(kFixture, "war.ini"), run.Start, time));
        }
        worker->SetPaused(false);
        worker->WaitFor();
        ASSERT_NE(replay.Runner().LastRecord(), nullptr);
        for (const char* label : {kDestroyedTargetsLabel, kBreakthroughLabel, kDurationLabel})
            EXPECT_EQ(replay.Runner().LastRecord()->RunValue(label), straight.Runner().LastRecord()->RunValue(label));
        EXPECT_EQ(TRun::Current().Random.State, before.State);
        EXPECT_EQ(TRun::Current().Random.CounterBased, before.CounterBased);
    }
}

// A run stopped while held ends at once as stopped.
TEST(ReplayThread, AHeldRunStopsAtOnce) {
    TRunReplay replay(TRunSettings{TScenarioFile(kFixture, "war.ini")}, TRunIdentity{}, nullptr);
    replay.Runner().SetWorkerFactory([] {
        auto worker = std::make_unique<TWarThread>();
        worker->HoldAfter(30000);
        return worker;
    });
    replay.Start();
    replay.Runner().Worker()->WaitUntilHeldOrDone();
    replay.Runner().Cancel();
    ASSERT_NE(replay.Runner().LastRecord(), nullptr);
    EXPECT_TRUE(replay.Runner().LastRecord()->Stopped);
}

}  // namespace
