# SPDX-License-Identifier: GPL-3.0-or-later
# Types of the kelmora package, for type checkers and editors.
import os
from typing import Any, Callable, Mapping, Sequence

import pandas as pd

__version__: str
CLASSIC_START_STATE: int
LABELS: dict[str, str]
RUN_VALUES: tuple[str, str, str]

_Value = int | float | str
_Progress = bool | Callable[[int, int], object] | None

class ScenarioError(ValueError):
    message: str
    detail: str | None
    file: str | None
    line: int | None
    section: str | None
    key: str | None
    value: str | None
    problems: list[dict[str, Any]]
    def __init__(self, problems: Sequence[Mapping[str, Any]]) -> None: ...

class Interrupted(KeyboardInterrupt):
    result: SeriesResult | SweepResult
    def __init__(self, result: SeriesResult | SweepResult) -> None: ...

class _Result:
    runs: pd.DataFrame
    info: dict[str, Any]
    interrupted: bool
    runs_done: int
    failed_runs: pd.DataFrame
    def __len__(self) -> int: ...
    def _repr_html_(self) -> str: ...
    def objects(self, wide: bool = ...) -> pd.DataFrame: ...
    def report_bytes(self) -> bytes | None: ...
    def report_text(self) -> str | None: ...
    def summary(self) -> pd.DataFrame: ...

class SeriesResult(_Result):
    repeats: dict[str, int] | None
    next_seed: int
    next_first_run: int

class SweepResult(_Result):
    variants: list[str]
    def comparison(self) -> pd.DataFrame: ...

class Scenario:
    folder: str
    file: str
    path: str
    overrides: dict[str, _Value]
    snapshot: str
    def __init__(self, path: str | bytes | os.PathLike[str], overrides: Mapping[str, _Value] | None = ...) -> None: ...
    def __getitem__(self, key: str) -> float | str: ...
    def save(self, folder: str | os.PathLike[str]) -> Scenario: ...
    def series(self, runs: int, rng: str = ..., seed: int | None = ..., first_run: int = ..., jobs: int | None = ...,
               max_model_time: float | None = ..., progress: _Progress = ...) -> SeriesResult: ...
    def run(self, k: int, rng: str = ..., seed: int | None = ..., max_model_time: float | None = ...,
            events: bool = ...) -> dict[str, Any]: ...
    def sweep(self, axes: Mapping[str, Sequence[_Value]], runs: int, seed: int | None = ..., first_run: int = ...,
              jobs: int | None = ..., max_model_time: float | None = ..., progress: _Progress = ...) -> SweepResult: ...
