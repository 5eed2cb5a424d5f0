# SPDX-License-Identifier: GPL-3.0-or-later
"""A sweep run from Python gives the per-run table and the comparison table
kelmora-batch writes for the same arguments, tidy: indexed by (variant,
run), with the swept values in columns of their own."""

import pandas as pd
import pytest

import kelmora
from conftest import DEMO, as_floats, batch_tables

AXES = {"set_sam.maxR": [20000, 30000], "set_sam.destroyP": [0.5, 0.9]}


def test_sweep_equals_batch_tables(batch):
    scenario = kelmora.Scenario(DEMO, {"set_radar.importance": 4})
    result = scenario.sweep(AXES, 4, seed=7, first_run=3)
    files = batch(DEMO, "--runs", "4", "--rng", "philox", "--seed", "7", "--first-run", "3", "--set",
                  "set_radar.importance=4", "--sweep", "set_sam.maxR=20000,30000", "--sweep",
                  "set_sam.destroyP=0.5,0.9")

    expected_runs, expected_objects = batch_tables(files["runs.csv"])
    runs = result.runs
    assert runs.index.names == ["variant", "run"] and runs.index.is_unique
    assert list(runs.columns[:2]) == list(AXES)
    # The swept values, variant by variant, the first key varying slowest.
    swept = runs[list(AXES)].groupby("variant").first()
    assert swept.to_dict("list") == {"set_sam.maxR": [20000, 20000, 30000, 30000],
                                     "set_sam.destroyP": [0.5, 0.9, 0.5, 0.9]}
    pd.testing.assert_frame_equal(as_floats(runs.drop(columns=list(AXES))), as_floats(expected_runs),
                                  check_exact=True)
    pd.testing.assert_frame_equal(as_floats(result.objects(wide=True)), as_floats(expected_objects),
                                  check_exact=True)

    table = pd.read_csv(files["sweep.csv"], float_precision="round_trip").set_index("variant")
    table.columns = [c.replace("destroyed_", "kills_") for c in table.columns]
    comparison = result.comparison()
    assert list(comparison.columns) == list(AXES) + list(table.columns)
    pd.testing.assert_frame_equal(comparison[list(AXES)], swept, check_exact=True)
    for column in table.columns:
        if column.endswith("_excludes_zero"):
            assert comparison[column].astype("Int64").equals(table[column].astype("Int64")), column
        else:
            pd.testing.assert_series_equal(comparison[column], table[column], check_dtype=False, check_exact=True)
    assert result.report_bytes() == files["report.txt"].read_bytes()
    assert result.variants == [
        "set_radar.importance=4; set_sam.maxR=20000; set_sam.destroyP=0.5",
        "set_radar.importance=4; set_sam.maxR=20000; set_sam.destroyP=0.9",
        "set_radar.importance=4; set_sam.maxR=30000; set_sam.destroyP=0.5",
        "set_radar.importance=4; set_sam.maxR=30000; set_sam.destroyP=0.9",
    ]
    assert result.info["sweep"] == AXES and len(result) == 16
    assert "4 variants x 4 runs" in repr(result)


def test_each_variant_is_the_series_of_its_overrides():
    swept = kelmora.Scenario(DEMO).sweep({"set_sam.destroyP": [0.3, 0.95]}, 3, seed=5)
    for variant, value in ((1, 0.3), (2, 0.95)):
        alone = kelmora.Scenario(DEMO, {"set_sam.destroyP": value}).series(3, seed=5)
        rows = swept.runs.xs(variant, level="variant").drop(columns="set_sam.destroyP")
        pd.testing.assert_frame_equal(rows, alone.runs, check_exact=True, check_flags=False)
        objects = swept.objects(wide=True).xs(variant, level="variant")
        pd.testing.assert_frame_equal(objects, alone.objects(wide=True), check_exact=True)


def test_one_variant_and_one_run():
    result = kelmora.Scenario(DEMO).sweep({"set_sam.destroyP": [0.8]}, 1)
    row = result.comparison().iloc[0]
    assert row["runs"] == 1 and pd.isna(row["kills_low"]) and pd.isna(row["kills_diff"])
    assert row["set_sam.destroyP"] == 0.8


@pytest.mark.parametrize("jobs", [2, 3])
def test_threads_give_the_sweep_of_one(jobs):
    scenario = kelmora.Scenario(DEMO)
    axes = {"set_sam.destroyP": [0.3, 0.6, 0.95]}
    alone = scenario.sweep(axes, 5, seed=4, first_run=2, jobs=1)
    together = scenario.sweep(axes, 5, seed=4, first_run=2, jobs=jobs)
    pd.testing.assert_frame_equal(together.runs, alone.runs, check_exact=True, check_flags=False)
    pd.testing.assert_frame_equal(together.comparison(), alone.comparison(), check_exact=True, check_flags=False)
    assert together.report_bytes() == alone.report_bytes()
