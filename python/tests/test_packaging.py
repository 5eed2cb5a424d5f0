# SPDX-License-Identifier: GPL-3.0-or-later
"""The package installs as Python users expect, offline: pip into a fresh
virtual environment, and python3 -m build, both through the project's
CMake. The build tree of this test run is reused (KELMORA_BUILD_DIR) so
that the test takes seconds, not a build of the whole model."""

import os
import subprocess
import sys
import zipfile

import pytest

from conftest import SOURCE

BATCH = os.environ.get("KELMORA_BATCH")
pytestmark = pytest.mark.skipif(not BATCH, reason="KELMORA_BATCH names no build tree")


def offline_environment(build):
    environment = {k: v for k, v in os.environ.items() if k not in ("PYTHONPATH", "PIP_INDEX_URL")}
    environment.update(KELMORA_BUILD_DIR=build, PIP_NO_INDEX="1", PIP_DISABLE_PIP_VERSION_CHECK="1",
                       KELMORA_BUILD_JOBS="2")
    return environment


def test_pip_installs_into_a_fresh_virtual_environment(tmp_path):
    import kelmora

    environment = offline_environment(os.path.dirname(BATCH))
    venv = tmp_path / "venv"
    subprocess.run(["/usr/bin/python3", "-m", "venv", "--system-site-packages", str(venv)], check=True)
    python = str(venv / "bin" / "python")
    subprocess.run([python, "-m", "pip", "install", "--no-build-isolation", "--no-index", SOURCE], check=True,
                   env=environment, capture_output=True)
    probe = ("import importlib.metadata, kelmora; "
             "print(kelmora.__file__); print(kelmora.__version__); print(importlib.metadata.version('kelmora')); "
             "print(kelmora.Scenario(%r).series(2, seed=1).runs.kills.tolist())" % os.path.join(SOURCE, "scenarios",
                                                                                              "demo"))
    shown = subprocess.run([python, "-c", probe], check=True, env=environment, cwd=tmp_path, capture_output=True,
                           text=True).stdout.splitlines()
    assert shown[0].startswith(str(venv)), "the module was not loaded from the environment"
    assert shown[1] == shown[2] == kelmora.__version__
    assert shown[3] == str(kelmora.Scenario(os.path.join(SOURCE, "scenarios", "demo")).series(2, seed=1)
                           .runs.kills.tolist())
    package = venv / "lib" / ("python%d.%d" % sys.version_info[:2]) / "site-packages" / "kelmora"
    assert (package / "py.typed").exists() and (package / "__init__.pyi").exists()


def test_build_makes_an_sdist_and_a_wheel(tmp_path):
    environment = offline_environment(os.path.dirname(BATCH))
    subprocess.run(["/usr/bin/python3", "-m", "build", "--no-isolation", "--outdir", str(tmp_path), SOURCE],
                   check=True, env=environment, capture_output=True)
    wheels = list(tmp_path.glob("kelmora-*.whl"))
    sdists = list(tmp_path.glob("kelmora-*.tar.gz"))
    assert len(wheels) == 1 and len(sdists) == 1
    with zipfile.ZipFile(wheels[0]) as wheel:
        names = wheel.namelist()
    assert any(n.startswith("kelmora/_kelmora") and n.endswith(".so") for n in names)
    assert {"kelmora/__init__.py", "kelmora/__init__.pyi", "kelmora/py.typed"} <= set(names)
    assert any(n.endswith(".dist-info/METADATA") for n in names)
