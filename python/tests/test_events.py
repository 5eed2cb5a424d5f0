# SPDX-License-Identifier: GPL-3.0-or-later
"""The events of one run, from Python: those kelmora-batch --trace writes for
that run, in order, with the object that met each."""

import pytest

import kelmora
from conftest import DEMO


def trace_lines(path, run):
    """The lines of one run in a trace file: "time event class"."""
    lines, inside = [], False
    for line in path.read_text(encoding="utf-8").splitlines():
        if line.startswith("RUN "):
            inside = line == "RUN %d" % run
        elif inside:
            lines.append(line)
    return lines


@pytest.mark.parametrize("k,rng,seed,options", [
    (3, "philox", 7, ["--rng", "philox", "--seed", "7", "--first-run", "3"]),
    (1, "classic", 1234, ["--seed", "1234"]),
])
def test_events_equal_the_trace(batch, tmp_path, k, rng, seed, options):
    trace = tmp_path / "run.trace"
    batch(DEMO, "--runs", "1", "--trace", str(trace), *options)
    one = kelmora.Scenario(DEMO).run(k, rng=rng, seed=seed, events=True)
    events = one["events"]
    assert list(events.columns) == ["time", "event", "class", "object"]
    got = ["%d %s %s" % (round(t * 1000), e, c) for t, e, c in zip(events["time"], events["event"], events["class"])]
    assert got == trace_lines(trace, k) and len(got) > 100
    assert events["time"].is_monotonic_increasing
    # The scenario's objects are named; aircraft and missiles have no name.
    assert set(events.loc[events["class"] == "TZRK", "object"]) == {"SAM-1", "SAM-2", "SAM-3"}
    assert events.loc[events["class"] == "TRocket", "object"].isna().all()


def test_events_leave_the_values_as_they_are():
    scenario = kelmora.Scenario(DEMO)
    plain = scenario.run(2, seed=5)
    watched = scenario.run(2, seed=5, events=True)
    assert {k: watched[k] for k in plain} == plain
    assert "events" not in plain
