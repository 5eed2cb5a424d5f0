# SPDX-License-Identifier: GPL-3.0-or-later
"""Every refusal is a Python exception with the model's message and, for a
scenario, where it was met; nothing reaches the interpreter as a crash."""

import concurrent.futures
import multiprocessing
import os
import pickle
import shutil
import time

import numpy as np
import pandas as pd
import pytest

import kelmora
from conftest import DEMO

DEMO_TEXT = open(os.path.join(DEMO, "war.ini"), encoding="latin-1").read()


def scenario_folder(tmp_path, text=DEMO_TEXT):
    (tmp_path / "war.ini").write_text(text, encoding="latin-1")
    return tmp_path


# Overrides refused when the scenario is read: (overrides, message start,
# section, key, value).
BAD_OVERRIDES = [
    ({"set_sam.nokey": 1}, "set_sam.nokey: unknown key", "set_sam", "nokey", "1"),
    ({"set_sam.maxR": -1}, 'set_sam.maxR=-1: Bad value of "maxR"', "set_sam", "maxR", "-1"),
    ({"set_sam.destroyP": "abc"}, "set_sam.destroyP: takes a number", "set_sam", "destroyP", "abc"),
    ({"nosection.maxR": 1}, "nosection.maxR: the scenario has no section", "nosection", "maxR", "1"),
    ({"nodot": 1}, "'nodot=1' is not an override", None, None, "nodot=1"),
]


@pytest.mark.parametrize("overrides,message,section,key,value", BAD_OVERRIDES)
def test_bad_override(overrides, message, section, key, value):
    with pytest.raises(kelmora.ScenarioError) as refused:
        kelmora.Scenario(DEMO, overrides)
    error = refused.value
    assert error.message.startswith(message)
    assert (error.section, error.key, error.value) == (section, key, value)
    assert message in str(error)


def test_every_refused_override_is_listed():
    with pytest.raises(kelmora.ScenarioError) as refused:
        kelmora.Scenario(DEMO, {"set_sam.maxR": -1, "set_sam.rocketV": -2, "set_radar.importance": 3})
    assert [(p["key"], p["value"]) for p in refused.value.problems] == [("maxR", "-1"), ("rocketV", "-2")]


# Scenarios that cannot be loaded: (text, message start, line, section, key).
BAD_SCENARIOS = [
    (DEMO_TEXT.replace("maxR = 45000", "maxR = -5"), 'Bad value of "maxR"', None, "obj_sam_1", None),
    (DEMO_TEXT.replace("destroyP", "destroyP = =", 1), "Syntax error", 94, "set_sam", "destroyP"),
    ("[run]\n{missing.ini}\n", "Cannot open file", 2, "run", None),
]


@pytest.mark.parametrize("text,message,line,section,key", BAD_SCENARIOS)
def test_bad_scenario(tmp_path, text, message, line, section, key):
    with pytest.raises(kelmora.ScenarioError) as refused:
        kelmora.Scenario(scenario_folder(tmp_path, text))
    error = refused.value
    assert error.message.startswith(message)
    assert (error.line, error.section, error.key) == (line, section, key)
    assert os.path.isabs(error.file)


def test_bad_path(tmp_path):
    with pytest.raises(kelmora.ScenarioError, match="no such folder"):
        kelmora.Scenario(tmp_path / "absent" / "war.ini")
    with pytest.raises(kelmora.ScenarioError) as refused:
        kelmora.Scenario(tmp_path)
    assert refused.value.message.startswith("Cannot open file") and refused.value.file == str(tmp_path / "war.ini")
    # The file itself may be named, under any name.
    shutil.copy(os.path.join(DEMO, "war.ini"), tmp_path / "other.ini")
    assert kelmora.Scenario(tmp_path / "other.ini").series(1).runs_done == 1


# Arguments refused before any run: (method, arguments, exception, message).
BAD_ARGUMENTS = [
    ("series", {"runs": 0}, ValueError, "runs takes a whole number from 1"),
    ("series", {"runs": 2.5}, TypeError, "runs must be a whole number"),
    ("series", {"runs": True}, TypeError, "runs must be a whole number"),
    ("series", {"runs": 2, "rng": "mersenne"}, ValueError, "rng is 'philox' or 'classic'"),
    ("series", {"runs": 2, "seed": -1}, ValueError, "seed takes a whole number from 0"),
    ("series", {"runs": 2, "seed": 2**64}, ValueError, "seed takes a whole number from 0"),
    ("series", {"runs": 2, "rng": "classic", "seed": 65536}, ValueError, "seed takes a whole number from 0 to 65535"),
    ("series", {"runs": 2, "rng": "classic", "first_run": 2}, ValueError, "first_run above 1 needs rng='philox'"),
    ("series", {"runs": 2, "first_run": 0}, ValueError, "first_run takes a whole number from 1"),
    ("series", {"runs": 2, "first_run": 2**31 - 1}, ValueError, "go beyond run"),
    ("series", {"runs": 2, "jobs": 0}, ValueError, "jobs takes a whole number from 1"),
    ("series", {"runs": 2, "jobs": "2"}, TypeError, "jobs must be a whole number"),
    ("series", {"runs": 2, "max_model_time": 0}, ValueError, "max_model_time takes a number of seconds"),
    ("series", {"runs": 2, "max_model_time": float("nan")}, ValueError, "max_model_time takes a number of seconds"),
    ("series", {"runs": 2, "max_model_time": "1"}, TypeError, "max_model_time must be a number"),
    ("series", {"runs": 2, "progress": 5}, TypeError, "progress must be True or callable"),
    ("run", {"k": 0}, ValueError, "k takes a whole number from 1"),
    ("run", {"k": 1, "rng": "other"}, ValueError, "rng is 'philox' or 'classic'"),
    ("sweep", {"axes": {}, "runs": 2}, TypeError, "a sweep takes a dict"),
    ("sweep", {"axes": {"set_sam.maxR": 20000}, "runs": 2}, TypeError, "the values of a sweep are a list"),
    ("sweep", {"axes": {"set_sam.maxR": []}, "runs": 2}, ValueError, "needs at least one value"),
    ("sweep", {"axes": {"set_sam.maxR": ["1,2"]}, "runs": 2}, ValueError, "cannot hold a comma"),
    ("sweep", {"axes": {"set_sam.maxR": [1]}, "runs": 0}, ValueError, "runs takes a whole number from 1"),
    ("sweep", {"axes": {"set_sam.maxR": [1, 1.0]}, "runs": 2}, ValueError, "a value is given twice"),
    ("sweep", {"axes": {"set_sam.destroyP": [float("inf")]}, "runs": 2}, ValueError, "a finite number"),
    ("sweep", {"axes": {"set_sam.maxR": ["1\0"]}, "runs": 2}, ValueError, "NUL"),
    ("sweep", {"axes": {"set_sam.destroyP": [0.5] * 0 + list(range(200))}, "runs": 2**31 - 2}, ValueError,
     "at most 2147483647 runs in all"),
]


@pytest.mark.parametrize("method,arguments,exception,message", BAD_ARGUMENTS)
def test_bad_argument(method, arguments, exception, message):
    scenario = kelmora.Scenario(DEMO)
    with pytest.raises(exception, match=message.replace("(", r"\(").replace("[", r"\[")):
        getattr(scenario, method)(**arguments)


def test_a_sweep_too_large_is_refused_at_once():
    scenario = kelmora.Scenario(DEMO)
    started = time.monotonic()
    with pytest.raises(ValueError, match="200 variants x 2147483647 runs"):
        scenario.sweep({"set_sam.maxR": list(range(1000, 201000, 1000))}, 2**31 - 1)
    assert time.monotonic() - started < 1


@pytest.mark.parametrize("path", ["scenarios/demo\0/war.ini", b"scenarios\0demo"])
def test_a_nul_in_a_path_is_refused(path):
    # Cut at the NUL, the path would name another file.
    with pytest.raises(ValueError, match="NUL"):
        kelmora.Scenario(path)
    with pytest.raises(ValueError, match="NUL"):
        kelmora.Scenario(DEMO, {"set_sam.name": "SAM\0"})


# Numbers are written in plain decimal, the scenario's own notation, the
# shortest that reads back as the number given.
@pytest.mark.parametrize("key,value,text", [
    ("set_sam.destroyP", 1e-05, "0.00001"), ("set_sam.destroyP", 0.1, "0.1"),
    ("set_sam.destroyP", np.float32(0.2), "0.2"), ("set_sam.destroyP", np.float64(1e-07), "0.0000001"),
    ("set_sam.maxR", 2.5e4, "25000"), ("set_sam.maxR", np.int64(40000), "40000"),
])
def test_numbers_are_written_in_plain_decimal(key, value, text):
    assert kelmora._value_text(key, value) == text
    given = kelmora.Scenario(DEMO, {key: value}).series(1, seed=3)
    written = kelmora.Scenario(DEMO, {key: text}).series(1, seed=3)
    pd.testing.assert_frame_equal(given.runs, written.runs, check_exact=True)


def test_scenario_error_is_a_value_error_that_pickles():
    with pytest.raises(ValueError) as refused:
        kelmora.Scenario(DEMO, {"set_sam.maxR": -1, "set_sam.rocketV": -2})
    error = refused.value
    assert isinstance(error, kelmora.ScenarioError)
    again = pickle.loads(pickle.dumps(error))
    assert type(again) is kelmora.ScenarioError and str(again) == str(error)
    fields = ("message", "detail", "file", "line", "section", "key", "value", "problems")
    assert [getattr(again, f) for f in fields] == [getattr(error, f) for f in fields]


def test_scenario_error_reaches_the_caller_of_a_process_pool():
    # Before, the worker's error could not be sent back: BrokenProcessPool.
    with concurrent.futures.ProcessPoolExecutor(1, mp_context=multiprocessing.get_context("spawn")) as pool:
        future = pool.submit(kelmora.Scenario, DEMO, {"set_sam.maxR": -1})
        with pytest.raises(kelmora.ScenarioError) as refused:
            future.result(timeout=120)
    assert (refused.value.section, refused.value.key, refused.value.value) == ("set_sam", "maxR", "-1")


def test_overrides_must_be_a_dict():
    with pytest.raises(TypeError, match="overrides are a dict"):
        kelmora.Scenario(DEMO, ["set_sam.maxR=1"])
    with pytest.raises(TypeError, match="a number or a text"):
        kelmora.Scenario(DEMO, {"set_sam.maxR": None})


def test_bad_swept_value_is_refused_before_any_run():
    with pytest.raises(kelmora.ScenarioError) as refused:
        kelmora.Scenario(DEMO).sweep({"set_sam.maxR": [20000, -1]}, 2)
    assert (refused.value.section, refused.value.key, refused.value.value) == ("set_sam", "maxR", "-1")


def test_a_run_that_fails_is_a_row_with_its_error(tmp_path):
    folder = scenario_folder(tmp_path)
    scenario = kelmora.Scenario(folder)
    # The file changes after it was checked: every run reads it afresh.
    (folder / "war.ini").write_text(DEMO_TEXT.replace("destroyP", "destroyP = =", 1), encoding="latin-1")
    result = scenario.series(2, seed=1)
    assert result.runs["error"].tolist() == [True, True]
    failed = result.failed_runs
    assert failed["message"].tolist() == ["Syntax error", "Syntax error"]
    assert failed["line"].tolist() == [94, 94] and failed["section"].tolist() == ["set_sam", "set_sam"]
    assert failed["file"].iloc[0] == str(folder / "war.ini")
    alone = scenario.run(1)
    assert alone["error"] is True and alone["message"] == "Syntax error"


def test_the_working_directory_is_put_back(tmp_path):
    before = os.getcwd()
    kelmora.Scenario(DEMO).series(1)
    with pytest.raises(kelmora.ScenarioError):
        kelmora.Scenario(tmp_path)
    assert os.getcwd() == before
