# SPDX-License-Identifier: GPL-3.0-or-later
"""Scenario.save writes a variant as a scenario of its own: it runs as the
scenario runs with the same overrides, its files differ only in the
overridden lines, and a folder that would take the scenario's files is
refused with nothing written."""

import os

import pytest

import kelmora
from conftest import DEMO, SOURCE


def test_saved_variant_runs_as_the_overrides_and_keeps_the_files(tmp_path):
    overrides = {"set_sam.maxR": 20000, "obj_sam_1.name": "Battery", "obj_sam_1.X": 101234.5}
    variant = kelmora.Scenario(DEMO, overrides)
    saved = variant.save(tmp_path / "variant")
    assert saved.folder == str(tmp_path / "variant") and saved.overrides == {}
    with_overrides = variant.series(3, seed=7)
    assert saved.series(3, seed=7).report_bytes() == with_overrides.report_bytes()
    before = open(os.path.join(DEMO, "war.ini"), "rb").read().splitlines(keepends=True)
    after = open(saved.path, "rb").read().splitlines(keepends=True)
    changed = [(a, b) for a, b in zip(before, after) if a != b]
    assert len(before) == len(after) and [b for _, b in changed] == [
        b"maxR = 20000            ; outer range of the fire sector\n",
        b'name = "Battery"\n',
        b"X = 101234.5\n",
    ]

    # No overrides: the included file too, byte for byte.
    large = os.path.join(SOURCE, "scenarios", "large")
    copy = kelmora.Scenario(large).save(tmp_path / "large")
    for name in ("war.ini", "sets.ini"):
        assert open(os.path.join(copy.folder, name), "rb").read() == open(os.path.join(large, name), "rb").read()

    with pytest.raises(kelmora.ScenarioError, match="is the scenario.s own folder"):
        kelmora.Scenario(copy.folder).save(os.path.join(copy.folder, "."))
