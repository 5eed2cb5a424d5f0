# SPDX-License-Identifier: GPL-3.0-or-later
"""A series run from Python gives the values kelmora-batch writes for the
same arguments, typed, and the same run as Scenario.run."""

import math
import os
import shutil

import numpy as np
import pandas as pd
import pytest

import kelmora
from conftest import DEMO, SOURCE, as_floats, batch_tables

LARGE = os.path.join(SOURCE, "scenarios", "large")

# Arguments of Scenario.series and the batch tool's equivalents; the last
# case fails some runs (a limit of model time below some raids' length).
CASES = [
    ({"rng": "philox", "seed": 7}, {}, ["--rng", "philox", "--seed", "7"]),
    ({"rng": "philox", "seed": 2**64 - 1, "first_run": 40}, {},
     ["--rng", "philox", "--seed", str(2**64 - 1), "--first-run", "40"]),
    ({"rng": "classic", "seed": 1234}, {"set_sam.destroyP": 0.5}, ["--seed", "1234", "--set", "set_sam.destroyP=0.5"]),
    ({"rng": "classic"}, {}, []),
    ({"rng": "philox", "seed": 3, "max_model_time": 1500}, {},
     ["--rng", "philox", "--seed", "3", "--max-model-time", "1500"]),
]


@pytest.mark.parametrize("arguments,overrides,options", CASES)
def test_series_equals_batch_csv_and_report(batch, arguments, overrides, options):
    runs = 6
    result = kelmora.Scenario(DEMO, overrides).series(runs, **arguments)
    files = batch(DEMO, "--runs", str(runs), *options)
    expected_runs, expected_objects = batch_tables(files["runs.csv"])
    assert list(result.runs.columns) == list(expected_runs.columns)
    pd.testing.assert_frame_equal(as_floats(result.runs), as_floats(expected_runs), check_exact=True)
    pd.testing.assert_frame_equal(as_floats(result.objects(wide=True)), as_floats(expected_objects),
                                  check_exact=True)
    assert result.interrupted is False and len(result) == runs
    if files["report.txt"].exists():
        assert result.report_bytes() == files["report.txt"].read_bytes()
        assert result.report_text() == files["report.txt"].read_bytes().decode("cp1251")
    else:
        assert result.report_bytes() is None
    assert len(result.failed_runs) == int(expected_runs["error"].sum())


@pytest.mark.parametrize("rng", ["philox", "classic"])
def test_columns_have_one_type_under_both_generators(rng):
    result = kelmora.Scenario(DEMO).series(3, rng=rng, seed=1)
    runs = result.runs
    assert runs.index.name == "run" and runs.index.dtype == "int64" and list(runs.index) == [1, 2, 3]
    assert runs.dtypes.astype(str).to_dict() == {"start_state": "uint64", "kills": "Int64",
                                                 "breakthrough": "boolean", "duration": "float64",
                                                 "error": "bool", "repeat_of": "Int64"}
    for (obj, quantity), dtype in result.objects(wide=True).dtypes.items():
        counted = quantity in ("missiles_fired", "targets_destroyed", "designations", "bombs_dropped",
                               "ground_targets_destroyed", "air_targets_destroyed")
        assert str(dtype) == ("Int64" if counted else "float64"), (obj, quantity)
    assert all(name.isascii() and name == name.lower() for name in result.objects()["quantity"].unique())


def test_failed_runs_are_missing_so_that_means_equal_the_summary():
    # Some raids of the demo last longer than 1500 s: those runs fail.
    result = kelmora.Scenario(DEMO).series(12, seed=3, max_model_time=1500)
    runs = result.runs
    failed = runs["error"]
    assert 0 < failed.sum() < len(runs)
    assert runs.loc[failed, list(kelmora.RUN_VALUES)].isna().all().all()
    assert runs.loc[~failed, list(kelmora.RUN_VALUES)].notna().all().all()
    summary = result.summary()
    whole = summary[summary["object"].isna()].set_index("quantity")
    for name in kelmora.RUN_VALUES:
        assert runs[name].mean() == pytest.approx(whole.loc[name, "value"], rel=1e-6), name
        assert runs[name].mean() == pytest.approx(whole.loc[name, "mean"], rel=1e-6), name
    assert whole.loc["runs", "value"] == (~failed).sum()
    means = result.objects().groupby(["object", "quantity"])["value"].mean()
    for _, row in summary[summary["object"].notna()].iterrows():
        assert means[row["object"], row["quantity"]] == pytest.approx(row["value"], rel=1e-6)
    # A notebook shows the means without the failed runs too.
    assert "<th style='text-align:left'>mean kills</th><td style='text-align:left'>%.6g</td>" % runs["kills"].mean() \
        in result._repr_html_()
    # The summary's figures are the report's floats at their own precision.
    for value in summary["value"]:
        assert repr(float(value)) == repr(float(str(np.float32(value))))


def test_failed_runs_carry_their_message():
    result = kelmora.Scenario(DEMO).series(2, seed=1, max_model_time=0.001)
    assert result.runs["error"].all()
    assert list(result.failed_runs.index) == [1, 2]
    assert result.failed_runs["message"].str.startswith("Model time limit reached").all()
    # No run completed: nothing would read as a result.
    assert result.report_text() is None


@pytest.mark.parametrize("rng,seed", [("philox", 11), ("classic", 99)])
def test_one_run_is_the_row_of_any_series(rng, seed):
    scenario = kelmora.Scenario(DEMO)
    series = scenario.series(4, rng=rng, seed=seed)
    wide = series.objects(wide=True)
    for k in (1, 3):
        row = series.runs.loc[k]
        # Under both generators the row's start state is the seed that
        # repeats the run.
        alone = scenario.run(k, rng=rng, seed=int(row["start_state"]))
        assert alone["start_state"] == row["start_state"]
        for name, value in alone["values"].items():
            assert value == row[name], name
        for obj, values in alone["objects"].items():
            for name, value in values.items():
                assert value == wide.loc[k, (obj, name)], (obj, name)


def test_summary_holds_the_report_and_the_intervals():
    result = kelmora.Scenario(DEMO).series(8, seed=4)
    summary = result.summary()
    whole = summary[summary["object"].isna()].set_index("quantity")
    breakthrough = whole.loc["breakthrough"]
    runs = result.runs
    assert breakthrough["value"] == pytest.approx(runs["breakthrough"].mean(), rel=1e-6)
    assert breakthrough["method"] == "Wilson" and 0 <= breakthrough["low"] <= breakthrough["high"] <= 1
    kills = whole.loc["kills"]
    assert kills["mean"] == pytest.approx(runs["kills"].mean())
    assert kills["std_dev"] == pytest.approx(runs["kills"].astype("float64").std())
    assert kills["low"] <= kills["mean"] <= kills["high"]
    assert whole.loc["runs", "value"] == 8
    # Every line of the report is a row, rounded as the report rounds it,
    # under the label the names keep.
    labels = summary.attrs["labels"]
    assert labels["kills"] == kelmora.LABELS["kills"] == "МОЖ числа уничтоженных целей"
    for _, row in summary.iterrows():
        assert "%s: %.2f" % (labels[row["quantity"]], row["value"]) in result.report_text()
    one = kelmora.Scenario(DEMO).series(1, seed=4).summary().set_index("quantity")
    assert math.isnan(one.loc["breakthrough", "low"])


def test_result_says_what_it_is(tmp_path):
    shutil.copytree(LARGE, tmp_path / "large")
    scenario = kelmora.Scenario(tmp_path / "large", {"set_sam.destroyP": 0.5})
    result = scenario.series(2, seed=9, first_run=4, jobs=1)
    info = result.info
    assert info["scenario"] == str(tmp_path / "large" / "war.ini")
    assert info["overrides"] == {"set_sam.destroyP": 0.5} and info["sweep"] is None
    assert (info["rng"], info["seed"], info["first_run"], info["runs_asked"], info["runs_done"]) == \
        ("philox", 9, 4, 2, 2)
    assert (info["jobs"], info["threads"], info["version"]) == (1, 1, kelmora.__version__)
    assert len(info["snapshot"]) == 64 and info["snapshot"] == scenario.snapshot
    for table in (result.runs, result.summary(), result.objects()):
        assert table.attrs["seed"] == 9 and table.attrs["scenario"] == info["scenario"]
    assert result.runs.attrs["labels"] == {name: kelmora.LABELS[name] for name in kelmora.RUN_VALUES}
    assert len(result) == 2
    assert "2 of 2 runs" in repr(result) and "seed 9" in repr(result) and "set_sam.destroyP=0.5" in repr(result)
    assert "<table>" in result._repr_html_() and "mean kills" in result._repr_html_()
    # The snapshot covers the included file, not only war.ini.
    with open(tmp_path / "large" / "sets.ini", "a", encoding="latin-1") as sets:
        sets.write("\n; changed\n")
    assert kelmora.Scenario(tmp_path / "large").snapshot != kelmora.Scenario(LARGE).snapshot
    assert kelmora.Scenario(LARGE).snapshot == kelmora.Scenario(os.path.join(LARGE, "war.ini")).snapshot


def test_classic_series_continues_where_it_stopped():
    scenario = kelmora.Scenario(DEMO)
    result = scenario.series(3, rng="classic", seed=0)
    assert result.repeats is None
    following = scenario.series(1, rng="classic", seed=result.next_seed)
    whole = scenario.series(4, rng="classic", seed=0)
    assert following.runs.iloc[0]["start_state"] == whole.runs.loc[4, "start_state"]


# Runs computed side by side are added in run order: any number of threads
# gives the values of one, also with failed runs and from a later first run.
JOBS_CASES = [
    ({"seed": 7}, 9),
    ({"seed": 2**64 - 1, "first_run": 40}, 7),
    ({"seed": 3, "max_model_time": 1500}, 8),
    ({"seed": 5}, 2),  # fewer runs than threads
]


@pytest.mark.parametrize("arguments,runs", JOBS_CASES)
def test_threads_give_the_values_of_one(arguments, runs):
    scenario = kelmora.Scenario(DEMO)
    alone = scenario.series(runs, jobs=1, **arguments)
    for jobs in (2, 3, None):
        together = scenario.series(runs, jobs=jobs, **arguments)
        pd.testing.assert_frame_equal(together.runs, alone.runs, check_exact=True, check_flags=False)
        pd.testing.assert_frame_equal(together.objects(wide=True), alone.objects(wide=True), check_exact=True)
        pd.testing.assert_frame_equal(together.summary(), alone.summary(), check_exact=True)
        assert together.report_bytes() == alone.report_bytes()
        pd.testing.assert_frame_equal(together.failed_runs, alone.failed_runs, check_exact=True)
    if "max_model_time" in arguments:
        assert alone.runs["error"].any(), "the case has no failed run"


def test_classic_runs_take_one_thread_and_say_so():
    scenario = kelmora.Scenario(DEMO)
    alone = scenario.series(4, rng="classic", seed=321, jobs=1)
    with pytest.warns(RuntimeWarning, match="one thread"):
        asked = scenario.series(4, rng="classic", seed=321, jobs=2)
    pd.testing.assert_frame_equal(asked.runs, alone.runs, check_exact=True)
    assert asked.next_seed == alone.next_seed


@pytest.mark.parametrize("jobs", [0, -1, kelmora._kelmora.max_jobs + 1, 1.5, True])
def test_jobs_out_of_range_are_refused(jobs):
    with pytest.raises((ValueError, TypeError), match="jobs"):
        kelmora.Scenario(DEMO).series(1, jobs=jobs)


@pytest.mark.parametrize("overrides,key,value", [
    ({}, "set_sam.destroyP", 0.9),
    ({"set_sam.destroyP": 0.35}, "set_sam.destroyP", 0.35),
    ({}, "set_radar.name", "Surveillance radar"),
    ({"obj_plant.name": "Plant 2"}, "obj_plant.name", "Plant 2"),
])
def test_a_key_reads_as_the_model_reads_it(overrides, key, value):
    got = kelmora.Scenario(DEMO, overrides)[key]
    assert got == value and type(got) is type(value)


@pytest.mark.parametrize("key", ["set_sam.nokey", "nosection.maxR", "set_sam", ".maxR"])
def test_an_absent_key_is_a_key_error(key):
    with pytest.raises(KeyError):
        kelmora.Scenario(DEMO)[key]
