# SPDX-License-Identifier: GPL-3.0-or-later
"""Progress reports, and Ctrl-C (a KeyboardInterrupt from the signal or from
the progress callable): the series stops, its finished runs kept."""

import os
import signal
import threading

import pandas as pd
import pytest

import kelmora
from conftest import DEMO


class StopAfter:
    """A progress callable that records what it is told and, once the given
    number of runs is done, stops the series as the given action does."""

    def __init__(self, runs, action):
        self.runs, self.action, self.told = runs, action, []

    def __call__(self, done, total):
        self.told.append((done, total))
        if done >= self.runs:
            self.action()


def raise_keyboard_interrupt():
    raise KeyboardInterrupt


class SendSigint:
    """Ctrl-C as the terminal sends it, once, from another thread: it comes
    while the series waits for its runs, not inside the callable."""

    def __init__(self):
        self.sender = None

    def __call__(self):
        if self.sender is None:
            self.sender = threading.Thread(target=os.kill, args=(os.getpid(), signal.SIGINT))
            self.sender.start()


def raise_value_error():
    raise ValueError("the progress bar broke")


# With several threads the runs under way stop too, and the runs kept are
# still the first ones, in order, whatever finished after them.
@pytest.mark.parametrize("jobs", [1, 2, 3])
@pytest.mark.parametrize("action", [raise_keyboard_interrupt, SendSigint], ids=["callable", "signal"])
def test_ctrl_c_keeps_the_finished_runs(action, jobs):
    scenario = kelmora.Scenario(DEMO)
    progress = StopAfter(3, action if action is raise_keyboard_interrupt else action())
    with pytest.raises(kelmora.Interrupted) as stopped:
        scenario.series(200, seed=9, jobs=jobs, progress=progress)
    result = stopped.value.result
    assert isinstance(stopped.value, KeyboardInterrupt)
    assert result.interrupted and 3 <= result.runs_done < 200
    assert list(result.runs.index) == list(range(1, result.runs_done + 1))
    # The finished runs are those of an uninterrupted series.
    whole = scenario.series(result.runs_done, seed=9)
    pd.testing.assert_frame_equal(result.runs, whole.runs, check_exact=True)
    assert result.summary().set_index("quantity").loc["runs", "value"] == result.runs_done
    assert result.next_first_run == result.runs_done + 1


def test_progress_counts_up_to_the_total():
    progress = StopAfter(10**9, lambda: None)
    kelmora.Scenario(DEMO).series(5, seed=2, progress=progress)
    done = [d for d, _ in progress.told]
    assert done == sorted(done) and done[-1] == 5 and all(total == 5 for _, total in progress.told)


@pytest.mark.parametrize("method,arguments", [
    ("series", {"runs": 200, "seed": 4}),
    ("sweep", {"axes": {"set_sam.destroyP": [0.5, 0.9]}, "runs": 100, "seed": 4}),
])
def test_an_exception_of_the_progress_callable_keeps_the_runs_done(method, arguments):
    scenario = kelmora.Scenario(DEMO)
    with pytest.raises(ValueError, match="the progress bar broke") as broken:
        getattr(scenario, method)(progress=StopAfter(3, raise_value_error), **arguments)
    result = broken.value.result
    assert result.interrupted and 2 <= len(result) < 200
    # Raised where the callable raised it.
    assert broken.traceback[-1].name == "raise_value_error"
    if method == "series":
        pd.testing.assert_frame_equal(result.runs, scenario.series(len(result), seed=4).runs, check_exact=True)
    # Nothing is left held: the next call runs.
    assert scenario.series(1).runs_done == 1


def test_progress_true_shows_a_bar(capsys):
    result = kelmora.Scenario(DEMO).series(4, seed=2, progress=True)
    assert len(result) == 4
    assert "4/4" in capsys.readouterr().err


@pytest.mark.parametrize("jobs", [1, 2])
def test_an_interrupted_sweep_keeps_its_complete_rounds(jobs):
    scenario = kelmora.Scenario(DEMO)
    axes = {"set_sam.destroyP": [0.5, 0.9, 0.7]}
    with pytest.raises(kelmora.Interrupted) as stopped:
        scenario.sweep(axes, 40, seed=1, first_run=2, jobs=jobs, progress=StopAfter(7, raise_keyboard_interrupt))
    result = stopped.value.result
    rounds = len(result) // 3
    assert result.interrupted and 2 <= rounds < 40 and len(result) == 3 * rounds
    # Every variant holds runs 2 to 1 + rounds: the sweep of that many runs.
    whole = scenario.sweep(axes, rounds, seed=1, first_run=2)
    pd.testing.assert_frame_equal(result.runs, whole.runs, check_exact=True)
    pd.testing.assert_frame_equal(result.comparison(), whole.comparison(), check_exact=True)
    assert result.report_bytes() == whole.report_bytes()
    assert "interrupted" in repr(result)


def test_a_sweep_stopped_in_its_first_round_has_nothing_to_compare():
    with pytest.raises(kelmora.Interrupted) as stopped:
        kelmora.Scenario(DEMO).sweep({"set_sam.destroyP": [0.5, 0.9]}, 4, seed=1, jobs=1,
                                     progress=StopAfter(0, raise_keyboard_interrupt))
    result = stopped.value.result
    assert len(result) == 0 and result.runs.empty
    with pytest.raises(RuntimeError, match="nothing to compare"):
        result.comparison()
