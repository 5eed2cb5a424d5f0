# SPDX-License-Identifier: GPL-3.0-or-later
"""Kelmora from Python: run the air-defence model on a scenario and get its
series and sweeps as pandas data.

    import kelmora
    scenario = kelmora.Scenario("scenarios/large", overrides={"set_sam.destroyP": 0.9})
    result = scenario.series(1000, seed=7)
    result.runs            # one row per run: kills, breakthrough, duration, ...
    result.runs.kills.mean()   # equals the report's figure: failed runs are missing
    result.summary()       # the report's figures and the 95 % intervals
    result.objects()       # per-object values: run, object, quantity, value
    result.report_text()   # the report file's text

Every figure comes from the same code as kelmora-batch's files: a series run
here with the same arguments gives the same values to the last bit. Columns
have plain names (kills, breakthrough, duration, missiles_fired, ...); the
Russian labels of the report, with their units, are in LABELS and in each
table's attrs["labels"].

A series runs on several threads (jobs) with the same values as on one. Calls
from several Python threads go on at the same time, each with runs of its own.
A scenario's includes are read relative to its folder: nothing here reads or
changes the working directory.
"""

import hashlib
import html
import io
import itertools
import math
import numbers
import os
import re
import warnings

import numpy as np
import pandas as pd

from . import _kelmora

__all__ = ["Scenario", "SeriesResult", "SweepResult", "ScenarioError", "Interrupted", "LABELS", "RUN_VALUES",
           "__version__"]
__version__ = _kelmora.version

_RNGS = ("philox", "classic")
# The classic generator's state at the start of the program: the state of a
# series of kelmora-batch run without --seed.
CLASSIC_START_STATE = 65535
_MAX_RUN_NUMBER = 2**31 - 1
# Runs of a sweep in all (variants times runs): its tasks are numbered by int.
_MAX_SWEEP_RUNS = 2**31 - 1

#: The plain name of every quantity and its Russian label with its unit, as
#: the report and kelmora-batch's CSV name it.
LABELS = {name: label for name, label, _, _ in _kelmora.quantities}
#: The three values of a run as a whole, in the order of the tables.
RUN_VALUES = ("kills", "breakthrough", "duration")
_COUNTS = frozenset(name for name, _, count, _ in _kelmora.quantities if count)
_NAMES = {label: name for name, label in LABELS.items()}


def _name(label):
    name = _NAMES.get(label)
    return name if name is not None else _kelmora.quantity_name(label)


def _labels(names):
    """The labels of the names, for attrs["labels"]."""
    return {name: LABELS[name] for name in names if name in LABELS}


class ScenarioError(ValueError):
    """A scenario, an override or a swept value that cannot be used.

    A ``ValueError``; it pickles with all its fields, so that it reaches the
    caller of a process pool's worker as it was raised.

    Attributes
    ----------
    message : str
        The model's message.
    detail : str or None
        Its explanation, when it has one.
    file : str or None
        The scenario file where it was met (absolute).
    line : int or None
        The line in that file.
    section, key : str or None
        The section and key of the scenario.
    value : str or None
        The override's value, when an override was refused.
    problems : list of dict
        Every problem found, as dicts of the attributes above; the
        exception's own attributes are those of the first.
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

    def __reduce__(self):
        return (type(self), (self.problems,))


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
    """Ctrl-C, or a KeyboardInterrupt raised by the progress callable,
    stopped a series or a sweep.

    The run under way was abandoned; ``result`` holds the runs finished
    before it (its ``interrupted`` is True): for a series the first runs, for
    a sweep its complete rounds (run r of every variant). Being a
    KeyboardInterrupt, it ends a script as Ctrl-C always does unless caught.

    Examples
    --------
    >>> try:
    ...     result = scenario.series(10000, progress=True)
    ... except kelmora.Interrupted as stop:
    ...     result = stop.result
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


class _Bar:
    """progress=True: a tqdm bar on standard error, closed at the end."""

    def __init__(self, total):
        try:
            from tqdm.auto import tqdm
        except ImportError as missing:
            raise ImportError("progress=True needs tqdm (Debian: python3-tqdm)") from missing
        self.bar = tqdm(total=total, unit="run", dynamic_ncols=True)

    def __call__(self, done, total):
        self.bar.update(done - self.bar.n)

    def close(self):
        self.bar.close()


def _progress(progress, total):
    if progress is None or progress is False:
        return None
    if progress is True:
        return _Bar(total)
    if not callable(progress):
        raise TypeError("progress must be True or callable as progress(done, total), not %r" % (progress,))
    return progress


def _plain(key, text):
    if "\0" in text:
        raise ValueError("%s: a value cannot hold a NUL character: %r" % (key, text))
    return text


def _value_text(key, value):
    """A value as the scenario's dialect writes it: whole numbers as they
    are, other numbers in plain decimal (the dialect has no exponent: 1e-05
    is 0.00001), the shortest text that reads back as the same number."""
    if isinstance(value, (bool, np.bool_)):
        raise TypeError("%s: a value is a number or a text, not %r" % (key, value))
    if isinstance(value, numbers.Integral):
        return str(int(value))
    if isinstance(value, numbers.Real):
        if not math.isfinite(value):
            raise ValueError("%s: a value must be a finite number, not %r" % (key, value))
        if not isinstance(value, np.floating):
            value = float(value)
        return np.format_float_positional(value, trim="-")
    if isinstance(value, str):
        return _plain(key, value)
    raise TypeError("%s: a value is a number or a text, not %r" % (key, value))


def _key_text(key):
    if not isinstance(key, str):
        raise TypeError("a key is 'SECTION.KEY', not %r" % (key,))
    return _plain("a key", key)


def _override_texts(overrides):
    if overrides is None:
        return []
    if not hasattr(overrides, "items"):
        raise TypeError("overrides are a dict of 'SECTION.KEY': value, not %r" % (overrides,))
    return ["%s=%s" % (_key_text(key), _value_text(key, value)) for key, value in overrides.items()]


def _axes(axes):
    """The sweep's axes as lists, and their texts for the model."""
    if not hasattr(axes, "items") or not axes:
        raise TypeError("a sweep takes a dict of 'SECTION.KEY': [values], not %r" % (axes,))
    lists, texts = {}, []
    for key, values in axes.items():
        _key_text(key)
        if isinstance(values, (str, bytes)) or not hasattr(values, "__iter__"):
            raise TypeError("%s: the values of a sweep are a list, not %r" % (key, values))
        values = list(values)
        written = [_value_text(key, v) for v in values]
        if not written:
            raise ValueError("%s: a sweep needs at least one value" % key)
        for v in written:
            if "," in v:
                raise ValueError("%s: a swept value cannot hold a comma: %r" % (key, v))
        if len(set(written)) != len(written):
            raise ValueError("%s: a value is given twice" % key)
        lists[key] = values
        texts.append("%s=%s" % (key, ",".join(written)))
    return lists, texts


def _path_text(path):
    path = os.fspath(path)
    if isinstance(path, bytes):
        path = os.fsdecode(path)
    if "\0" in path:
        raise ValueError("a scenario's path cannot hold a NUL character: %r" % (path,))
    return path


_INCLUDE = re.compile(rb'"[^"]*"|[;#][^\n]*|\{([^}\n]*)\}')


def _snapshot(folder, file):
    """SHA-256 of the scenario file and every file it includes, as read now,
    in the order read: what identifies the scenario a result came from."""
    digest = hashlib.sha256()
    seen = set()

    def add(name, depth):
        path = os.path.join(folder, name)
        if depth > 64 or path in seen:
            return
        seen.add(path)
        try:
            with open(path, "rb") as source:
                data = source.read()
        except OSError:
            return
        digest.update(name.encode("utf-8", "surrogateescape") + b"\0" + str(len(data)).encode() + b"\0" + data)
        for match in _INCLUDE.finditer(data):
            if match.group(1) is not None:
                add(os.fsdecode(match.group(1).strip()), depth + 1)

    add(file, 0)
    return digest.hexdigest()


# ---- Tables -----------------------------------------------------------------


def _read_csv(data):
    """A table the model wrote, read as pandas reads the file: floats to the
    last bit of their text."""
    return pd.read_csv(io.BytesIO(data), encoding="utf-8", float_precision="round_trip",
                       dtype={"start_state": str, "settings": str})


def _start_states(texts):
    """The start state of each run as a whole number under both generators:
    the classic generator's state, or philox's seed (the run is the row's
    own number); run(k, rng, seed=start_state) repeats row k either way."""
    return pd.array([int(t.partition(":")[0]) for t in texts], dtype="UInt64").astype("uint64")


def _typed(values, name, missing):
    """One column of values: counts as whole numbers, breakthrough as a
    boolean, the others as floats; missing where the run failed."""
    values = values.astype("float64").mask(missing)
    if name == "breakthrough":
        return values.astype("boolean")
    if name in _COUNTS:
        return values.round().astype("Int64")
    return values


class _Tables:
    """The per-run table of a series or a sweep, split into the values of
    each run as a whole and, wide, those of each object."""

    def __init__(self, csv, columns, variant, sweep_values):
        frame = _read_csv(csv)
        fixed = 7 + (1 if variant else 0)
        failed = frame["error"].astype(bool)
        runs = pd.DataFrame(index=frame.index)
        if variant:
            runs["variant"] = frame["variant"].astype("int64")
        runs["run"] = frame["run"].astype("int64")
        for key, values in sweep_values.items():
            runs[key] = pd.Series(values).iloc[frame["variant"].to_numpy() - 1].to_numpy()
        runs["start_state"] = _start_states(frame["start_state"])
        labels = frame.columns[fixed - 5:fixed - 2]
        for name, label in zip(RUN_VALUES, labels):
            runs[name] = _typed(frame[label], name, failed)
        runs["error"] = failed
        runs["repeat_of"] = frame["repeat_of"].astype("Int64")
        index = ["variant", "run"] if variant else "run"
        self.runs = runs.set_index(index)
        self.runs.columns.name = None

        keys = [(obj, _name(label)) for obj, label in columns]
        wide = {}
        for key, column in zip(keys, frame.columns[fixed:]):
            wide[key] = _typed(frame[column], key[1], failed)
        self.objects = pd.DataFrame(wide, index=frame.index).set_axis(self.runs.index, axis=0)
        self.objects.columns = pd.MultiIndex.from_tuples(keys, names=["object", "quantity"])


def _with_attrs(frame, info, names):
    frame.attrs.update(info)
    frame.attrs["labels"] = _labels(names)
    return frame


class _Result:
    def __init__(self, raw, info, sweep_values):
        self._raw = raw
        variant = bool(sweep_values)
        tables = _Tables(raw["csv"], raw["columns"], variant, sweep_values)
        self.interrupted = bool(raw["interrupted"])
        self.runs_done = raw["runs_done"]
        self.info = dict(info, runs_done=self.runs_done, interrupted=self.interrupted, threads=raw["threads"])
        self.runs = _with_attrs(tables.runs, self.info, RUN_VALUES)
        self._objects = tables.objects
        self.failed_runs = self._failed_frame(raw["failed"], variant)

    @staticmethod
    def _failed_frame(failed, with_variant):
        columns = ["run", "message", "file", "line", "section", "key"]
        if with_variant:
            columns = ["variant"] + columns
        frame = pd.DataFrame([[f[c] for c in columns] for f in failed], columns=columns)
        frame["line"] = frame["line"].astype("Int64")
        for column in ("variant", "run"):
            if column in frame:
                frame[column] = frame[column].astype("int64")
        return frame.set_index(["variant", "run"] if with_variant else "run")

    def __len__(self):
        return self.runs_done

    def _title(self):
        info = self.info
        text = "%d of %d runs" % (self.runs_done, info["runs_asked"])
        if info.get("sweep"):
            text = "%d variants x %d runs" % (len(self._variants), self.runs_done // max(len(self._variants), 1))
            if self.interrupted:
                text += " (interrupted: %d rounds of %d)" % (self._raw["rounds"], info["runs_asked"])
        elif self.interrupted:
            text += " (interrupted)"
        return text

    def _facts(self):
        info = self.info
        facts = [("scenario", info["scenario"]), ("snapshot", info["snapshot"][:16])]
        if info["overrides"]:
            facts.append(("overrides", ", ".join("%s=%s" % item for item in info["overrides"].items())))
        if info.get("sweep"):
            facts.append(("sweep", "; ".join("%s: %s" % (k, v) for k, v in info["sweep"].items())))
        facts.append(("generator", "%s, seed %d, first run %d" % (info["rng"], info["seed"], info["first_run"])))
        facts.append(("failed runs", str(len(self.failed_runs))))
        facts.append(("threads", str(info["threads"])))
        facts.append(("version", info["version"]))
        return facts

    def __repr__(self):
        lines = ["<kelmora.%s: %s>" % (type(self).__name__, self._title())]
        lines += ["  %-11s %s" % fact for fact in self._facts()]
        return "\n".join(lines)

    def _repr_html_(self):
        rows = "".join("<tr><th style='text-align:left'>%s</th><td style='text-align:left'>%s</td></tr>"
                       % (html.escape(k), html.escape(v)) for k, v in self._facts())
        means = self.runs[list(RUN_VALUES)].astype("float64").mean()
        rows += "".join("<tr><th style='text-align:left'>mean %s</th><td style='text-align:left'>%.6g</td></tr>"
                        % (html.escape(n), means[n]) for n in RUN_VALUES)
        return "<div><b>kelmora.%s</b>: %s<table>%s</table></div>" % (
            type(self).__name__, html.escape(self._title()), rows)

    def objects(self, wide=False):
        """The values of each object in each run.

        Parameters
        ----------
        wide : bool, default False
            False: a long table, one row per run, object and quantity.
            True: one row per run, columns under a MultiIndex (object,
            quantity).

        Returns
        -------
        pandas.DataFrame
            Long: columns (variant,) run, object, quantity, value (float).
            Wide: indexed as ``runs``; counts are whole numbers (Int64), the
            others floats. A failed run's values are missing. Its
            attrs["labels"] maps each quantity to its Russian label.

        Examples
        --------
        >>> long = result.objects()
        >>> long.groupby(["object", "quantity"])["value"].mean()
        >>> result.objects(wide=True)["SAM-1", "missiles_fired"]
        """
        names = sorted(set(self._objects.columns.get_level_values("quantity")))
        if wide:
            return _with_attrs(self._objects.copy(), self.info, names)
        # Each object's own quantities only, run by run.
        values = self._objects.astype("float64").to_numpy()
        runs, columns = values.shape
        long = self._objects.index.to_frame(index=False).loc[np.repeat(np.arange(runs), columns)]
        long = long.reset_index(drop=True)
        long["object"] = np.tile(self._objects.columns.get_level_values("object").to_numpy(dtype=object), runs)
        long["quantity"] = np.tile(self._objects.columns.get_level_values("quantity").to_numpy(dtype=object), runs)
        long["value"] = values.reshape(-1)
        return _with_attrs(long, self.info, names)

    def report_bytes(self):
        """The report file's exact bytes (Windows-1251, CR LF), as
        kelmora-batch --report writes it; None when no run completed."""
        return self._raw["report"]

    def report_text(self):
        """The report file's text, decoded; None when no run completed."""
        data = self._raw["report"]
        return None if data is None else data.decode("cp1251", errors="replace")

    def summary(self):
        """The report's figures and the 95 % intervals of its confidence
        section, one row per figure.

        Returns
        -------
        pandas.DataFrame
            Columns: object (None for the values of a run as a whole),
            quantity (its plain name), value (the report's figure before it
            is rounded to two decimals: the mean over the completed runs),
            and for kills, breakthrough and duration: mean, low, high (the
            interval, missing with one run), std_dev and method ("Student
            t" or "Wilson"). The intervals are over the completed runs that
            repeat no earlier run, as the batch tool prints them.
            attrs["labels"] maps each quantity to the report's label.

        Examples
        --------
        >>> whole = result.summary().query("object.isna()").set_index("quantity")
        >>> whole.loc["kills", ["mean", "low", "high"]]
        """
        raw = self._raw
        confidence = raw["confidence"] or {}
        intervals = {}
        if confidence.get("repeats", {}).get("distinct"):
            intervals = {"kills": (confidence["destroyed"], "Student t"),
                         "breakthrough": (confidence["breakthrough"], "Wilson"),
                         "duration": (confidence["duration"], "Student t")}
        rows = []
        for obj, label, value in raw["figures"]:
            name = _name(label)
            row = {"object": obj, "quantity": name, "value": value, "mean": math.nan, "low": math.nan,
                   "high": math.nan, "std_dev": math.nan, "method": None}
            if obj is None and name in intervals:
                estimate, method = intervals[name]
                row.update(mean=estimate["mean"], std_dev=estimate.get("std_dev", math.nan), method=method,
                           low=math.nan if estimate["low"] is None else estimate["low"],
                           high=math.nan if estimate["high"] is None else estimate["high"])
            rows.append(row)
        frame = pd.DataFrame(rows, columns=["object", "quantity", "value", "mean", "low", "high", "std_dev",
                                            "method"])
        return _with_attrs(frame, self.info, [row["quantity"] for row in rows])


class SeriesResult(_Result):
    """What a series gave.

    Attributes
    ----------
    runs : pandas.DataFrame
        One row per run, indexed by run number (int64): start_state
        (uint64: the classic generator's state, or philox's seed),
        kills (Int64), breakthrough (boolean), duration (float64, minutes),
        error (bool), repeat_of (Int64, missing when none). A failed run's
        values are missing, so that pandas' means are the report's.
        attrs holds what identifies the result (see ``info``) and
        attrs["labels"] the Russian labels.
    info : dict
        scenario, snapshot (SHA-256 of the scenario's files), overrides,
        sweep (None), rng, seed, first_run, runs_asked, runs_done, jobs,
        threads, max_model_time, interrupted, version.
    interrupted : bool
        True when Ctrl-C stopped the series (see Interrupted).
    runs_done : int
        The number of runs in ``runs``; also ``len(result)``.
    failed_runs : pandas.DataFrame
        The runs that ended by an error: message and where in the scenario
        it was met, indexed by run.
    repeats : dict or None
        Classic generator: where the series began to repeat itself (runs,
        distinct, first_repeat, repeat_of); None when no run repeats one.
    next_seed, next_first_run : int
        The arguments of a series that continues this one.
    """

    def __init__(self, raw, info):
        super().__init__(raw, info, {})
        repeats = (raw["confidence"] or {}).get("repeats")
        self.repeats = dict(repeats) if repeats and repeats["first_repeat"] > 0 else None
        self.next_first_run = info["first_run"] + self.runs_done
        self.next_seed = raw["next_classic_state"] if info["rng"] == "classic" else info["seed"]


class SweepResult(_Result):
    """What a sweep gave.

    Attributes
    ----------
    runs : pandas.DataFrame
        The per-run table of every variant, indexed by (variant, run), with
        one column per swept key holding its value in that variant, then
        the columns of a series' runs.
    variants : list of str
        The overrides of each variant, as "SECTION.KEY=VALUE; ...".
    interrupted : bool
        True when Ctrl-C stopped the sweep; it then holds its complete
        rounds (run r of every variant), compared as a sweep of as many
        runs.
    failed_runs : pandas.DataFrame
        As for a series, indexed by (variant, run).
    info, runs_done
        As for a series; info["sweep"] holds the axes.

    summary(), report_text() and report_bytes() are those of the first
    variant, as the batch tool reports them.
    """

    def __init__(self, raw, info, sweep_values):
        self._variants = list(raw["variants"])
        super().__init__(raw, info, sweep_values)
        self.variants = self._variants
        self._sweep_values = sweep_values

    def comparison(self):
        """The variants compared with the first, run against run.

        Returns
        -------
        pandas.DataFrame
            Indexed by variant: one column per swept key with its value,
            settings, runs, then for kills, breakthrough and duration: the
            mean and its interval (``_mean``, ``_low``, ``_high``), the
            paired difference from the first variant and its interval
            (``_diff``, ``_diff_low``, ``_diff_high``) and whether that
            interval leaves out zero (``_diff_excludes_zero``, boolean).
            The values of kelmora-batch --sweep-csv.

        Raises
        ------
        RuntimeError
            When the sweep was interrupted before a round was complete.
        """
        if self._raw["comparison"] is None:
            raise RuntimeError("the sweep was interrupted before every variant had a run: nothing to compare")
        frame = _read_csv(self._raw["comparison"])
        frame = frame.rename(columns=lambda c: "kills" + c[len("destroyed"):] if c.startswith("destroyed_") else c)
        for column in frame.columns:
            if column.endswith("_excludes_zero"):
                frame[column] = frame[column].astype("boolean")
            elif column not in ("variant", "settings", "runs") and frame[column].dtype.kind in "iuf":
                frame[column] = frame[column].astype("float64")
        for position, (key, values) in enumerate(self._sweep_values.items()):
            frame.insert(1 + position, key, pd.Series(values).iloc[frame["variant"].to_numpy() - 1].to_numpy())
        return _with_attrs(frame.set_index("variant"), self.info, RUN_VALUES)


class Scenario:
    """A scenario, read and checked at once.

    Parameters
    ----------
    path : str or os.PathLike
        The scenario's folder (holding war.ini) or its file.
    overrides : dict, optional
        ``{"SECTION.KEY": value}`` applied over the file as
        ``kelmora-batch --set`` applies them: numbers (written in plain
        decimal) or texts.

    Raises
    ------
    ScenarioError
        When the scenario cannot be loaded or an override cannot be
        applied, with the model's message and where it was met.
    ValueError
        When the path or an override holds a NUL character.
    TypeError
        When an override is neither a number nor a text.

    Examples
    --------
    >>> scenario = kelmora.Scenario("scenarios/demo", {"set_sam.destroyP": 0.9})
    >>> scenario.series(100, seed=1).runs.kills.mean()
    """

    def __init__(self, path, overrides=None):
        full = os.path.abspath(_path_text(path))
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
        self.snapshot = _snapshot(self.folder, self.file)

    def __repr__(self):
        return "kelmora.Scenario(%r, overrides=%r)" % (self.path, self.overrides)

    def save(self, folder):
        """Writes the scenario, its overrides in its files, into a folder.

        The files are written as they were but for the lines of the
        overridden keys, as kelmora-batch --save-scenario writes them, so
        that a variant of a study becomes a scenario of its own.

        Parameters
        ----------
        folder : str or os.PathLike
            The folder to write war.ini and its includes into (made when
            missing).

        Returns
        -------
        Scenario
            The saved scenario, without overrides.

        Raises
        ------
        ScenarioError
            For the scenario's own folder, a folder that would take one of
            its files, or a file that cannot be written.

        Examples
        --------
        >>> kelmora.Scenario("scenarios/demo", {"set_sam.destroyP": 0.5}).save("/tmp/demo-05")
        """
        target = os.path.abspath(os.fspath(folder))
        try:
            _kelmora.save_scenario(self.folder, self.file, self._overrides, target)
        except RuntimeError as failure:
            raise ScenarioError([{"message": str(failure), "file": target}]) from None
        return Scenario(os.path.join(target, self.file))

    def __getitem__(self, key):
        """The value of a key, as the scenario's files and its overrides give
        it now.

        Parameters
        ----------
        key : str
            "SECTION.KEY", as an override names it.

        Returns
        -------
        float or str
            A number as the float the model reads (0.9, not
            0.8999999761581421), or a text.

        Raises
        ------
        KeyError
            When the scenario has no such section or key.

        Examples
        --------
        >>> kelmora.Scenario("scenarios/demo", {"set_sam.destroyP": 0.5})["set_sam.destroyP"]
        0.5
        """
        section, dot, name = _key_text(key).partition(".")
        if not dot or not section or not name:
            raise KeyError("a key is 'SECTION.KEY', not %r" % (key,))
        value = _kelmora.scenario_value(self.folder, self.file, self._overrides, section, name)
        if value is None:
            raise KeyError(key)
        return value

    def _info(self, **facts):
        info = {"scenario": self.path, "snapshot": self.snapshot, "overrides": dict(self.overrides), "sweep": None,
                "version": __version__}
        info.update(facts)
        return info

    def series(self, runs, rng="philox", seed=None, first_run=1, jobs=None, max_model_time=None, progress=None):
        """Runs a series of runs.

        Parameters
        ----------
        runs : int
            The number of runs (1 or more).
        rng : {"philox", "classic"}
            "philox": runs placed by seed and run number; "classic": the
            program's generator, one sequence through the series.
        seed : int, optional
            philox: 0 to 2**64 - 1 (None: 0); classic: the state at the
            first run, 0 to 65535 (None: the program's start state, 65535).
        first_run : int, default 1
            The number of the first run (above 1 with philox only).
        jobs : int, optional
            Threads computing runs side by side (None: the cores this
            process may use); the values are the same for any number. The
            classic generator's runs take one thread (above 1 warns).
        max_model_time : float, optional
            Seconds of model time after which a run ends as failed (None:
            the scenario's limit).
        progress : bool or callable, optional
            True shows a tqdm bar; a callable is called as
            ``progress(done, total)`` on the calling thread as runs end.

        Returns
        -------
        SeriesResult

        Raises
        ------
        Interrupted
            On Ctrl-C, or a KeyboardInterrupt of the progress callable; its
            ``result`` holds the finished runs.
        ValueError, TypeError
            For arguments out of range or of the wrong kind, before any
            run. Any other exception of the progress callable stops the
            series and is raised with the finished runs in its ``result``.

        Examples
        --------
        >>> result = scenario.series(1000, seed=7, progress=True)
        >>> result.runs[["kills", "duration"]].describe()
        """
        if rng not in _RNGS:
            raise ValueError("rng is 'philox' or 'classic', not %r" % (rng,))
        runs = _whole("runs", runs, 1)
        first_run = _whole("first_run", first_run, 1)
        if rng == "classic" and first_run != 1:
            raise ValueError("first_run above 1 needs rng='philox': the classic generator's runs go from 1")
        return self._series(runs, rng, seed, first_run, jobs, max_model_time, progress)

    def _series(self, runs, rng, seed, first_run, jobs, max_model_time, progress, events=False):
        if first_run + runs - 1 > _MAX_RUN_NUMBER:
            raise ValueError("%d runs from run %d go beyond run %d" % (runs, first_run, _MAX_RUN_NUMBER))
        if rng == "philox":
            seed = 0 if seed is None else _whole("seed", seed, 0, 2**64 - 1)
        else:
            seed = CLASSIC_START_STATE if seed is None else _whole("seed", seed, 0, 65535)
        model_time = _model_time(max_model_time)
        threads = _jobs(jobs, rng)
        info = self._info(rng=rng, seed=seed, first_run=first_run, runs_asked=runs, jobs=jobs,
                          max_model_time=model_time)
        callback = _progress(progress, runs)
        try:
            raw = _kelmora.run_series(self.folder, self.file, self._overrides, runs, first_run, rng == "philox", seed,
                                      model_time, threads, callback, events)
        finally:
            if isinstance(callback, _Bar):
                callback.close()
        raw["failed"] = _placed(raw["failed"], self.folder)
        result = SeriesResult(raw, info)
        return _ended(result, raw)

    def run(self, k, rng="philox", seed=None, max_model_time=None, events=False):
        """Runs one run.

        With philox, run k under a seed is row k of any series of that
        seed; with the classic generator, seed is the state the run starts
        from. Either way ``run(k, rng, seed=int(runs.start_state[k]))``
        repeats row k of a series.

        Parameters
        ----------
        k : int
            The run's number.
        rng, seed, max_model_time
            As for ``series``.
        events : bool, default False
            Also return the run's events.

        Returns
        -------
        dict
            run, start_state, error (bool), message (the error's message or
            None), values ({quantity: value} of the run as a whole, None
            where the run failed), objects ({object: {quantity: value}});
            with events: events (DataFrame: time in model seconds, event,
            class, object: the events kelmora-batch --trace writes for the
            run, with the name of the object that met each).

        Examples
        --------
        >>> one = scenario.run(5, seed=11, events=True)
        >>> one["events"].groupby(["class", "event"]).size()
        """
        if rng not in _RNGS:
            raise ValueError("rng is 'philox' or 'classic', not %r" % (rng,))
        k = _whole("k", k, 1, _MAX_RUN_NUMBER)
        if not isinstance(events, bool):
            raise TypeError("events is True or False, not %r" % (events,))
        result = self._series(1, rng, seed, k, None, max_model_time, None, events)
        row = result.runs.iloc[0]
        failed = result.failed_runs
        objects = {}
        wide = result.objects(wide=True)
        for obj, name in wide.columns:
            value = wide[obj, name].iloc[0]
            objects.setdefault(obj, {})[name] = None if pd.isna(value) else value.item()
        one = {
            "run": k,
            "start_state": int(row["start_state"]),
            "error": bool(row["error"]),
            "message": failed["message"].iloc[0] if len(failed) else None,
            "values": {name: None if pd.isna(row[name]) else row[name].item() for name in RUN_VALUES},
            "objects": objects,
        }
        if events:
            one["events"] = _events_frame(result._raw["events"])
        return one

    def sweep(self, axes, runs, seed=0, first_run=1, jobs=None, max_model_time=None, progress=None):
        """Runs the series once per variant, round by round.

        Parameters
        ----------
        axes : dict
            ``{"SECTION.KEY": [values]}``; every combination is a variant,
            the first key varying slowest, over the scenario's overrides.
            Every variant runs on philox with the same seed, so run r of
            each starts from the same random stream and the variants are
            compared run against run.
        runs : int
            Runs of each variant; variants times runs is at most 2**31 - 1.
        seed, first_run, jobs, max_model_time, progress
            As for ``series`` (philox).

        Returns
        -------
        SweepResult

        Raises
        ------
        ScenarioError
            When a variant cannot be loaded, before any run.
        Interrupted
            On Ctrl-C; its ``result`` holds the complete rounds, which
            compare as a sweep of that many runs.
        ValueError, TypeError
            For arguments out of range or of the wrong kind, before
            anything is computed.

        Examples
        --------
        >>> sweep = scenario.sweep({"set_sam.max_rockets": [16, 32]}, 200, seed=1)
        >>> sweep.comparison()[["set_sam.max_rockets", "breakthrough_mean", "breakthrough_diff"]]
        """
        runs = _whole("runs", runs, 1)
        first_run = _whole("first_run", first_run, 1)
        seed = _whole("seed", 0 if seed is None else seed, 0, 2**64 - 1)
        if first_run + runs - 1 > _MAX_RUN_NUMBER:
            raise ValueError("%d runs from run %d go beyond run %d" % (runs, first_run, _MAX_RUN_NUMBER))
        lists, texts = _axes(axes)
        variants = math.prod(len(values) for values in lists.values())
        if variants * runs > _MAX_SWEEP_RUNS:
            raise ValueError("a sweep takes at most %d runs in all: %d variants x %d runs is %d"
                             % (_MAX_SWEEP_RUNS, variants, runs, variants * runs))
        model_time = _model_time(max_model_time)
        threads = _jobs(jobs, "philox")
        info = self._info(rng="philox", seed=seed, first_run=first_run, runs_asked=runs, jobs=jobs,
                          max_model_time=model_time, sweep={k: list(v) for k, v in lists.items()})
        callback = _progress(progress, variants * runs)
        try:
            raw = _kelmora.run_sweep(self.folder, self.file, self._overrides, texts, runs, first_run, seed,
                                     model_time, threads, callback)
        finally:
            if isinstance(callback, _Bar):
                callback.close()
        if "problems" in raw:
            raise ScenarioError(_placed(raw["problems"], self.folder))
        raw["failed"] = _placed(raw["failed"], self.folder)
        combinations = list(itertools.product(*lists.values()))
        sweep_values = {key: [c[i] for c in combinations] for i, key in enumerate(lists)}
        result = SweepResult(raw, info, sweep_values)
        return _ended(result, raw)


def _ended(result, raw):
    """The result, or the exception that stopped it with the result in it."""
    error = raw.get("progress_error")
    if error is not None:
        error.result = result
        raise error
    if result.interrupted:
        raise Interrupted(result)
    return result


def _events_frame(events):
    return pd.DataFrame(events, columns=["time", "event", "class", "object"]).astype(
        {"time": "float64", "event": "string", "class": "string", "object": "string"})
