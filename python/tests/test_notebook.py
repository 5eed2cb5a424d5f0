# SPDX-License-Identifier: GPL-3.0-or-later
"""docs/examples/analysis.ipynb executes from top to bottom with Debian's
jupyter-nbconvert and ipykernel, with few runs, and draws its figures."""

import json
import os
import shutil
import subprocess

import pytest

from conftest import SOURCE


@pytest.mark.skipif(shutil.which("jupyter-nbconvert") is None, reason="needs jupyter-nbconvert")
def test_the_analysis_notebook_executes(tmp_path):
    examples = os.path.join(SOURCE, "docs", "examples")
    executed = tmp_path / "analysis.ipynb"
    environment = dict(os.environ, KELMORA_NOTEBOOK_RUNS="8", PYDEVD_DISABLE_FILE_VALIDATION="1")
    # The kernel's own backend puts the figures into the notebook.
    environment.pop("MPLBACKEND", None)
    # The kernel starts in the notebook's folder: the package's path must
    # not depend on where the tests started.
    environment["PYTHONPATH"] = os.pathsep.join(
        os.path.abspath(p) for p in os.environ.get("PYTHONPATH", "").split(os.pathsep) if p)
    done = subprocess.run(["jupyter-nbconvert", "--to", "notebook", "--execute", "--ExecutePreprocessor.timeout=300",
                           "--output", str(executed), "analysis.ipynb"], cwd=examples, env=environment,
                          capture_output=True, text=True)
    assert done.returncode == 0, done.stderr[-3000:]
    cells = json.loads(executed.read_text(encoding="utf-8"))["cells"]
    outputs = [output for cell in cells if cell["cell_type"] == "code" for output in cell["outputs"]]
    assert not [output for output in outputs if output["output_type"] == "error"]
    figures = [output for output in outputs if "image/png" in output.get("data", {})]
    assert len(figures) >= 3
    # The series' result shows itself as a table in the notebook.
    assert any("kelmora.SeriesResult" in "".join(output.get("data", {}).get("text/html", "")) for output in outputs)
