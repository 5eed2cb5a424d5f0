# SPDX-License-Identifier: GPL-3.0-or-later
"""Kelmora from Python: run the air-defence model on a scenario and get its
series and sweeps as pandas data.

    import kelmora
    scenario = kelmora.Scenario("scenarios/large", overrides={"set_sam.destroyP": 0.9})
    result = scenario.series(1000, seed=7)
    result.runs          # one row per run, as kelmora-batch --csv writes it
    result.summary()     # the report's figures and the 95 % intervals
    result.report_text() # the report file's text

Every figure comes from the same code as kelmora-batch's files: a series run
here with the same arguments gives the same values to the last bit.

A series runs on several threads (jobs) with the same values as on one. Calls
from several Python threads go on at the same time, each with runs of its own.
A scenario's includes are read relative to its folder: nothing here reads or
changes the working directory.
"""

import io
import math
import numbers
import os
import warnings

import pandas as pd

from . import _kelmora

__all__ = ["Scenario", "SeriesResult", "SweepResult", "ScenarioError", "Interrupted", "__version__"]
__version__ = _kelmora.version

_RNGS = ("philox", "classic")
# The classic generator's state at the start of the program: the state of a
# series of kelmora-batch run without --seed.
CLASSIC_START_STATE = 65535
_MAX_RUN_NUMBER = 2**31 - 1


class ScenarioError(Exception):
    """A scenario, an override or a swept value that cannot be used.

    Attributes, each None when not known:
      message  the model's message (str)
      detail   its explanation, when it has one
      file     the scenario file where it was met
      line     the line in that file
      section  the section of the scenario
      key      the key
      value    the override's value, when an override was refused
      problems every problem found, as dicts of the attributes above; the
               exception's own attributes are those of the first
    """

    def __init__(self, problems):
        self.problems = [dict(p) for p in problems]
        first = self.problems[0]
        self.message = first["message"]
        self.detail = first.get("detail") or None
        self.file = first.get("file") or None
        self.line = first.get("line") or None
        self.section = first.get("section") or None
        self.key = first.get("key") or None
        self.value = first.get("value") or None
        super().__init__("\n".join(_describe(p) for p in self.problems))


def _placed(problems, folder):
    """The problems with their files named from the scenario's folder: the
    model names them as read, relative to that folder."""
    placed = []
    for problem in problems:
        problem = dict(problem)
        if problem.get("file"):
            problem["file"] = os.path.join(folder, problem["file"])
        placed.append(problem)
    return placed


def _describe(problem):
    place = []
    if problem.get("file"):
        place.append(problem["file"] + (":%d" % problem["line"] if problem.get("line") else ""))
    if problem.get("section"):
        place.append("[%s]" % problem["section"])
    if problem.get("key"):
        place.append(problem["key"])
    text = problem["message"]
    if problem.get("detail"):
        text += " (" + problem["detail"] + ")"
    return (" ".join(place) + ": " + text) if place else text


class Interrupted(KeyboardInterrupt):
    """Ctrl-C, or a KeyboardInterrupt raised by the progress callable, stopped
    a series or a sweep. The run under way was abandoned; .result holds the
    runs finished before it (its .interrupted is True). Being a
    KeyboardInterrupt, it ends a script as Ctrl-C always does unless caught:

        try:
            result = scenario.series(10000, progress=bar)
        except kelmora.Interrupted as stop:
            result = stop.result
    """

    def __init__(self, result):
        super().__init__("interrupted after %d runs" % result.runs_done)
        self.result = result


def _whole(name, value, lowest, highest=None):
    if isinstance(value, bool) or not isinstance(value, numbers.Integral):
        raise TypeError("%s must be a whole number, not %r" % (name, value))
    value = int(value)
    if value < lowest or (highest is not None and value > highest):
        upper = "" if highest is None else " to %d" % highest
        raise ValueError("%s takes a whole number from %d%s, not %d" % (name, lowest, upper, value))
    return value


def _jobs(jobs, rng):
    """The threads asked for; 0 takes the cores this process may use."""
    if jobs is None:
        return 0
    jobs = _whole("jobs", jobs, 1, _kelmora.max_jobs)
    if rng == "classic" and jobs > 1:
        # Said, not refused: the series is the same on one thread.
        warnings.warn("the classic generator computes one run after another, so the runs go on one thread "
                      "(rng='philox' computes them side by side)", RuntimeWarning, stacklevel=4)
    return jobs


def _model_time(seconds):
    if seconds is None:
        return None
    if isinstance(seconds, bool) or not isinstance(seconds, numbers.Real):
        raise TypeError("max_model_time must be a number of seconds, not %r" % (seconds,))
    return float(seconds)


def _progress(progress):
    if progress is not None and not callable(progress):
        raise TypeError("progress must be callable as progress(done, total), not %r" % (progress,))
    return progress


def _value_text(key, value):
    if isinstance(value, bool):
        raise TypeError("%s: a value is a number or a text, not %r" % (key, value))
    if isinstance(value, numbers.Integral):
        return str(int(value))
    if isinstance(value, numbers.Real):
        return repr(float(value))
    if isinstance(value, str):
        return value
    raise TypeError("%s: a value is a number or a text, not %r" % (key, value))


def _key_text(key):
    if not isinstance(key, str):
        raise TypeError("a key is 'SECTION.KEY', not %r" % (key,))
    return key


def _override_texts(overrides):
    if overrides is None:
        return []
    if not hasattr(overrides, "items"):
        raise TypeError("overrides are a dict of 'SECTION.KEY': value, not %r" % (overrides,))
    return ["%s=%s" % (_key_text(key), _value_text(key, value)) for key, value in overrides.items()]


def _axis_texts(axes):
    if not hasattr(axes, "items") or not axes:
        raise TypeError("a sweep takes a dict of 'SECTION.KEY': [values], not %r" % (axes,))
    texts = []
    for key, values in axes.items():
        _key_text(key)
        if isinstance(values, (str, bytes)) or not hasattr(values, "__iter__"):
            raise TypeError("%s: the values of a sweep are a list, not %r" % (key, values))
        values = [_value_text(key, v) for v in values]
        if not values:
            raise ValueError("%s: a sweep needs at least one value" % key)
        for v in values:
            if "," in v:
                raise ValueError("%s: a swept value cannot hold a comma: %r" % (key, v))
        texts.append("%s=%s" % (key, ",".join(values)))
    return texts


# The columns of the tables that are not figures.
_WHOLE_COLUMNS = ("variant", "run", "start_state", "error", "repeat_of", "runs")


def _read_table(data, index=None, start_state_text=False):
    """A table the model wrote, read as pandas reads the file: floats to the
    last bit of their text, the 0/1 error column as booleans, the empty
    repeat_of cells as missing whole numbers."""
    frame = pd.read_csv(io.BytesIO(data), encoding="utf-8", float_precision="round_trip",
                        dtype={"start_state": str, "settings": str})
    # Every figure is a float, whatever the values of this table happen to be.
    for column in frame.columns:
        if column not in _WHOLE_COLUMNS and frame[column].dtype.kind in "iuf":
            frame[column] = frame[column].astype("float64")
    if "error" in frame:
        frame["error"] = frame["error"].astype(bool)
    if "repeat_of" in frame:
        frame["repeat_of"] = frame["repeat_of"].astype("Int64")
    if "start_state" in frame and not start_state_text:
        frame["start_state"] = frame["start_state"].astype("int64")
    if index is not None:
        frame = frame.set_index(index)
    return frame


def _failed_frame(failed, with_variant):
    columns = ["run", "message", "file", "line", "section", "key"]
    if with_variant:
        columns = ["variant"] + columns
    frame = pd.DataFrame([[f[c] for c in columns] for f in failed], columns=columns)
    frame["line"] = frame["line"].astype("Int64")
    return frame.set_index("run")


class _Result:
    def __init__(self, raw, with_variant, start_state_text):
        self._raw = raw
        self.runs = _read_table(raw["csv"], "run", start_state_text)
        self.interrupted = bool(raw["interrupted"])
        self.runs_done = raw["runs_done"]
        self.failed_runs = _failed_frame(raw["failed"], with_variant)

    def report_bytes(self):
        """The report file's exact bytes (Windows-1251, CR LF), as
        kelmora-batch --report writes it; None when no run completed."""
        return self._raw["report"]

    def report_text(self):
        """The report file's text, decoded; None when no run completed."""
        data = self._raw["report"]
        return None if data is None else data.decode("cp1251", errors="replace")

    def summary(self):
        """The report's figures and the 95 % intervals of the confidence
        section, one row per figure.

        Columns: object (None for the figures of a run as a whole), label,
        value (the report's figure before its rounding to two decimals),
        and for the three figures of a run as a whole: mean, low, high (the
        interval, missing with one run), std_dev and method ("Student t" or
        "Wilson"). The intervals are over the runs that repeat no earlier
        run, as the batch tool prints them.
        """
        raw = self._raw
        destroyed, breakthrough, duration = raw["labels"][:3]
        confidence = raw["confidence"] or {}
        intervals = {}
        if confidence.get("repeats", {}).get("distinct"):
            intervals = {destroyed: (confidence["destroyed"], "Student t"),
                         breakthrough: (confidence["breakthrough"], "Wilson"),
                         duration: (confidence["duration"], "Student t")}
        rows = []
        for obj, label, value in raw["figures"]:
            row = {"object": obj, "label": label, "value": value, "mean": math.nan, "low": math.nan,
                   "high": math.nan, "std_dev": math.nan, "method": None}
            if obj is None and label in intervals:
                estimate, method = intervals[label]
                row.update(mean=estimate["mean"], std_dev=estimate.get("std_dev", math.nan), method=method,
                           low=math.nan if estimate["low"] is None else estimate["low"],
                           high=math.nan if estimate["high"] is None else estimate["high"])
            rows.append(row)
        return pd.DataFrame(rows, columns=["object", "label", "value", "mean", "low", "high", "std_dev", "method"])


class SeriesResult(_Result):
    """What a series gave.

    runs         DataFrame: the columns and values of kelmora-batch --csv,
                 indexed by run number; start_state is a whole number for
                 the classic generator, "seed:run" for philox; error is a
                 boolean; repeat_of a whole number or missing
    interrupted  True when Ctrl-C stopped the series (see Interrupted)
    runs_done    the number of runs in .runs
    failed_runs  DataFrame of the runs that ended by an error: message and
                 where in the scenario it was met, indexed by run
    repeats      classic generator: where the series began to repeat itself
                 (dict of runs, distinct, first_repeat, repeat_of), None
                 when no run repeats an earlier one or with philox
    next_seed    the seed that continues the series: the classic state at
                 the next run, or the same seed for philox (with
                 next_first_run)
    """

    def __init__(self, raw, rng, seed, first_run):
        super().__init__(raw, False, rng == "philox")
        repeats = (raw["confidence"] or {}).get("repeats")
        self.repeats = dict(repeats) if repeats and repeats["first_repeat"] > 0 else None
        self.next_first_run = first_run + self.runs_done
        self.next_seed = raw["next_classic_state"] if rng == "classic" else seed


class SweepResult(_Result):
    """What a sweep gave.

    runs         DataFrame: kelmora-batch --csv of a sweep, with its variant
                 column (from 1), indexed by run number
    variants     the overrides of each variant, as "SECTION.KEY=VALUE; ..."
    interrupted  True when Ctrl-C stopped the sweep; .runs then holds the
                 runs finished, and there is nothing to compare
    failed_runs  as for a series, with the variant
    summary(), report_text(): those of the first variant, as the batch tool
    reports them
    """

    def __init__(self, raw):
        super().__init__(raw, True, True)
        self.variants = list(raw["variants"])

    def comparison(self):
        """The variants compared with the first, run against run: the
        columns and values of kelmora-batch --sweep-csv, indexed by
        variant. Raises RuntimeError for an interrupted sweep."""
        if self._raw["comparison"] is None:
            raise RuntimeError("the sweep was interrupted after %d runs: its variants cannot be compared"
                               % self.runs_done)
        frame = _read_table(self._raw["comparison"], "variant")
        for column in frame.columns:
            if column.endswith("_excludes_zero"):
                frame[column] = frame[column].astype("boolean")
        return frame


class Scenario:
    """A scenario, read and checked at once.

    path       the scenario's folder (holding war.ini) or its file
    overrides  dict of "SECTION.KEY": value, applied over the file as
               kelmora-batch --set applies them

    Raises ScenarioError when the scenario cannot be loaded or an override
    cannot be applied, with the model's message and where it was met.
    """

    def __init__(self, path, overrides=None):
        path = os.fspath(path)
        full = os.path.abspath(path)
        if os.path.isdir(full):
            self.folder, self.file = full, "war.ini"
        else:
            self.folder, self.file = os.path.split(full)
        self.path = os.path.join(self.folder, self.file)
        self._overrides = _override_texts(overrides)
        self.overrides = dict(overrides or {})
        if not os.path.isdir(self.folder):
            raise ScenarioError([{"message": "no such folder: " + self.folder, "file": self.path}])
        problems = _kelmora.check_scenario(self.folder, self.file, self._overrides)
        if problems:
            raise ScenarioError(_placed(problems, self.folder))

    def __repr__(self):
        return "kelmora.Scenario(%r, overrides=%r)" % (self.path, self.overrides)

    def save(self, folder):
        """Writes the scenario, its overrides in its files, into the folder
        (made when missing) and returns it as a Scenario of its own: the
        files as they were but for the lines of the overridden keys, as
        kelmora-batch --save-scenario writes them. Raises ScenarioError for
        the scenario's own folder, a folder that would take one of its files,
        or a file that cannot be written."""
        target = os.path.abspath(os.fspath(folder))
        try:
            _kelmora.save_scenario(self.folder, self.file, self._overrides, target)
        except RuntimeError as failure:
            raise ScenarioError([{"message": str(failure), "file": target}]) from None
        return Scenario(os.path.join(target, self.file))

    def series(self, runs, rng="philox", seed=None, first_run=1, jobs=None, max_model_time=None, progress=None):
        """Runs a series of runs and returns a SeriesResult.

        runs            the number of runs (1 or more)
        rng             "philox" (runs placed by seed and run number) or
                        "classic" (the program's generator, one sequence
                        through the series)
        seed            philox: any whole number from 0 to 2**64 - 1 (None:
                        0); classic: the state at the first run, 0 to 65535
                        (None: the program's start state, 65535)
        first_run       the number of the first run (above 1 with philox)
        jobs            the number of threads computing runs side by side
                        (None: as many as the cores this process may use;
                        never more than there are runs); the values are
                        the same for any number. The classic generator's
                        runs follow from one another: they take one thread
                        (jobs above 1 warns with a RuntimeWarning)
        max_model_time  seconds of model time after which a run ends as
                        failed (None: the scenario's limit)
        progress        called as progress(done, total) on the calling
                        thread as runs end; a KeyboardInterrupt raised there
                        stops the series as Ctrl-C does, another exception
                        stops it and is raised

        Ctrl-C raises Interrupted, whose .result holds the finished runs.
        """
        if rng not in _RNGS:
            raise ValueError("rng is 'philox' or 'classic', not %r" % (rng,))
        runs = _whole("runs", runs, 1)
        first_run = _whole("first_run", first_run, 1)
        if rng == "classic" and first_run != 1:
            raise ValueError("first_run above 1 needs rng='philox': the classic generator's runs go from 1")
        return self._series(runs, rng, seed, first_run, jobs, max_model_time, progress)

    def _series(self, runs, rng, seed, first_run, jobs, max_model_time, progress):
        if first_run + runs - 1 > _MAX_RUN_NUMBER:
            raise ValueError("%d runs from run %d go beyond run %d" % (runs, first_run, _MAX_RUN_NUMBER))
        if rng == "philox":
            seed = 0 if seed is None else _whole("seed", seed, 0, 2**64 - 1)
        else:
            seed = CLASSIC_START_STATE if seed is None else _whole("seed", seed, 0, 65535)
        raw = _kelmora.run_series(self.folder, self.file, self._overrides, runs, first_run, rng == "philox", seed,
                                  _model_time(max_model_time), _jobs(jobs, rng), _progress(progress))
        raw["failed"] = _placed(raw["failed"], self.folder)
        result = SeriesResult(raw, rng, seed, first_run)
        if result.interrupted:
            raise Interrupted(result)
        return result

    def run(self, k, rng="philox", seed=None, max_model_time=None):
        """Runs one run and returns its values as a dict.

        With philox, run k under a seed is row k of any series of that seed.
        With the classic generator, seed is the state the run starts from:
        run(k, "classic", s) repeats row k of a series whose start_state
        there is s.

        Keys: run, start_state, error (bool), message (the error's message
        or None), values ({label: value} of the run as a whole), objects
        ({object: {label: value}}).
        """
        if rng not in _RNGS:
            raise ValueError("rng is 'philox' or 'classic', not %r" % (rng,))
        k = _whole("k", k, 1, _MAX_RUN_NUMBER)
        result = self._series(1, rng, seed, k, None, max_model_time, None)
        row = result.runs.iloc[0]
        failed = result.failed_runs
        fixed = list(result.runs.columns[:6])
        objects = {}
        for (obj, label), column in zip(result._raw["columns"], result.runs.columns[6:]):
            objects.setdefault(obj, {})[label] = float(row[column])
        return {
            "run": k,
            "start_state": row["start_state"] if rng == "philox" else int(row["start_state"]),
            "error": bool(row["error"]),
            "message": failed["message"].iloc[0] if len(failed) else None,
            "values": {label: float(row[label]) for label in fixed[1:4]},
            "objects": objects,
        }

    def sweep(self, axes, runs, seed=0, first_run=1, jobs=None, max_model_time=None, progress=None):
        """Runs the series once per variant and returns a SweepResult.

        axes   dict of "SECTION.KEY": [values]; every combination is a
               variant, the first key varying slowest, over the scenario's
               overrides. Every variant runs on philox with the same seed,
               so run r of each starts from the same random stream and the
               variants are compared run against run.
        The other arguments are those of series(). Raises ScenarioError
        when a variant cannot be loaded, before any run.
        """
        runs = _whole("runs", runs, 1)
        first_run = _whole("first_run", first_run, 1)
        seed = _whole("seed", 0 if seed is None else seed, 0, 2**64 - 1)
        if first_run + runs - 1 > _MAX_RUN_NUMBER:
            raise ValueError("%d runs from run %d go beyond run %d" % (runs, first_run, _MAX_RUN_NUMBER))
        raw = _kelmora.run_sweep(self.folder, self.file, self._overrides, _axis_texts(axes), runs, first_run, seed,
                                 _model_time(max_model_time), _jobs(jobs, "philox"), _progress(progress))
        if "problems" in raw:
            raise ScenarioError(_placed(raw["problems"], self.folder))
        raw["failed"] = _placed(raw["failed"], self.folder)
        result = SweepResult(raw)
        if result.interrupted:
            raise Interrupted(result)
        return result
