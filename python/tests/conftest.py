# SPDX-License-Identifier: GPL-3.0-or-later
"""Shared by the module's tests: the batch tool and the scenarios of this
checkout, from the environment ctest sets."""

import os
import subprocess

import numpy as np
import pandas as pd
import pytest

SOURCE = os.environ.get("KELMORA_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", ".."))
DEMO = os.path.join(SOURCE, "scenarios", "demo")


@pytest.fixture
def batch(tmp_path):
    """Runs kelmora-batch in DIR with the arguments; the files it wrote."""
    tool = os.environ.get("KELMORA_BATCH")
    if not tool:
        pytest.skip("KELMORA_BATCH names no kelmora-batch")

    def run(folder, *arguments):
        files = {name: tmp_path / name for name in ("runs.csv", "report.txt", "sweep.csv")}
        command = [tool, "--dir", str(folder), "--csv", str(files["runs.csv"]), "--report", str(files["report.txt"])]
        if any(a == "--sweep" for a in arguments):
            command += ["--sweep-csv", str(files["sweep.csv"])]
        done = subprocess.run(command + list(arguments), capture_output=True)
        assert done.returncode in (0, 1), done.stderr.decode(errors="replace")
        return files

    return run


def read_batch_csv(path, **options):
    """The per-run table as an analyst reads the file: comments skipped,
    floats to the last bit of their text."""
    with open(path, encoding="utf-8") as file:
        comments = sum(1 for line in file if line.startswith("# "))
    return pd.read_csv(path, skiprows=comments, float_precision="round_trip", **options)


def as_floats(frame):
    """Every column as float64, missing values as NaN: tables of nullable
    whole numbers and booleans compared by value."""
    floats = frame.copy()
    for column in floats.columns:
        floats[column] = floats[column].to_numpy(dtype="float64", na_value=np.nan)
    return floats


def batch_tables(path):
    """kelmora-batch's per-run table as the module gives it: the values of
    the run as a whole under their plain names, a failed run's values
    missing, the objects' columns under (object, quantity)."""
    import kelmora

    frame = read_batch_csv(path, dtype={"start_state": str})
    names = {label: name for name, label in kelmora.LABELS.items()}
    index = ["variant", "run"] if "variant" in frame.columns else ["run"]
    failed = frame["error"] == 1
    runs = frame[index].copy()
    runs["start_state"] = frame["start_state"].str.split(":").str[0].astype("uint64")
    first = len(index) + 1
    for label in frame.columns[first:first + 3]:
        runs[names[label]] = frame[label].where(~failed)
    runs["error"] = failed
    runs["repeat_of"] = frame["repeat_of"].astype("Int64")
    objects = frame[frame.columns[first + 5:]].where(~failed, axis=0)
    # A label never holds "/"; an object's name may.
    objects.columns = pd.MultiIndex.from_tuples([(c.rsplit("/", 1)[0], names[c.rsplit("/", 1)[1]])
                                                 for c in objects.columns], names=["object", "quantity"])
    objects.index = pd.MultiIndex.from_frame(frame[index]) if len(index) > 1 else pd.Index(frame["run"], name="run")
    return runs.set_index(index), objects
