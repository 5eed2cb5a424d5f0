#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Times one run of kelmora-batch against the size of the scenario.

Each size is a scenario written to a temporary folder: the defence of
scenarios/large (its sets, radars, SAM sites and fighter bases) with its
raid grown to BOMBERS bombers and ESCORTS escort fighters (spread over bomber
airfields of at most 10000 aircraft each) and OBJECTS protected objects
added on a grid over the defended area. Prints, per size, the seconds of
real and processor time of one run, or that it did not end within the
limit.

Usage: bench/scale_timing.py KELMORA_BATCH [--limit SECONDS]
           [--size BOMBERS,ESCORTS,OBJECTS ...]
Without --size it times a ladder of sizes that doubles each step, so that
the growth of the time with the count shows (linear, quadratic).
"""

import argparse
import pathlib
import re
import resource
import shutil
import subprocess
import sys
import tempfile
import time

ROOT = pathlib.Path(__file__).resolve().parent.parent
LARGE = ROOT / "scenarios" / "large"
AIRFIELD_LIMIT = 10000


def defence_sections():
    """The sections of scenarios/large/war.ini but its bomber airfields."""
    text = (LARGE / "war.ini").read_text(encoding="utf-8")
    sections = re.split(r"(?m)^(?=\[)", text)
    return [s for s in sections if s.startswith("[") and '"Bomber base"' not in s]


def raid_sections(bombers, escorts):
    airfields = max(1, -(-max(bombers, escorts) // AIRFIELD_LIMIT))
    sections = []
    for i in range(airfields):
        share_b = bombers // airfields + (1 if i < bombers % airfields else 0)
        share_e = escorts // airfields + (1 if i < escorts % airfields else 0)
        sections.append(
            f"[obj_scale_raid_{i}]\n"
            'section_type = "object"\n'
            f'name = "Bomber airfield {i + 1}"\n'
            'tth = "Bomber base"\n'
            f"X = 170000\nY = {-60000 + 130000 * i / max(1, airfields - 1):.0f}\nZ = 0\n"
            'aircraft_type = "Bomber"\n'
            f"aircrafts = {share_b}\n"
            'fighter_type = "Escort fighter"\n'
            f"fighters = {share_e}\n"
        )
    return sections


def object_sections(count):
    # A square grid over 100 km by 300 km of the defended side.
    side = max(1, int(count**0.5))
    sections = []
    for i in range(count):
        x = 20000 + 100000 * (i % side) / side
        y = -150000 + 300000 * (i // side) / max(1, (count + side - 1) // side)
        sections.append(
            f"[obj_scale_target_{i}]\n"
            'section_type = "object"\n'
            f'name = "Target {i + 1}"\n'
            'tth = "Transport hub"\n'
            f"X = {x:.0f}\nY = {y:.0f}\nZ = 0\n"
        )
    return sections


def write_scenario(folder, bombers, escorts, objects):
    shutil.copy(LARGE / "sets.ini", folder / "sets.ini")
    sections = defence_sections() + raid_sections(bombers, escorts) + object_sections(objects)
    (folder / "war.ini").write_text("{sets.ini}\n" + "\n".join(sections), encoding="utf-8")


def time_run(batch, folder, limit, extra):
    """(real seconds, processor seconds, status): status None when killed."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.monotonic()
    try:
        result = subprocess.run(
            [batch, "--runs", "1", "--dir", str(folder)] + extra,
            stdout=subprocess.DEVNULL,
            stderr=subprocess.PIPE,
            timeout=limit,
            check=False,
        )
        status = result.returncode
        if status not in (0,):
            sys.stderr.write(result.stderr.decode("utf-8", "replace"))
    except subprocess.TimeoutExpired:
        status = None
    real = time.monotonic() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return real, cpu, status


def ladder():
    sizes = [(b, b, 0) for b in (250, 500, 1000, 2000, 4000, 10000)]
    sizes += [(30, 40, n) for n in (12500, 25000, 50000, 100000, 200000)]
    return sizes


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("batch", help="the kelmora-batch to time")
    parser.add_argument("--limit", type=float, default=300, help="seconds before a run is given up")
    parser.add_argument("--size", action="append", default=[], help="BOMBERS,ESCORTS,OBJECTS")
    parser.add_argument("--max-model-time", help="passed on to kelmora-batch")
    parser.add_argument("--set", action="append", default=[], help="SECTION.KEY=VALUE, passed on to kelmora-batch")
    args = parser.parse_args()
    extra = [f"--set={s}" for s in args.set]
    if args.max_model_time:
        extra += ["--max-model-time", args.max_model_time]
    sizes = [tuple(int(v) for v in s.split(",")) for s in args.size] or ladder()
    print(f"{'bombers':>8} {'escorts':>8} {'objects':>8} {'real s':>8} {'cpu s':>8}  status")
    for bombers, escorts, objects in sizes:
        with tempfile.TemporaryDirectory(prefix="kelmora-scale-") as name:
            folder = pathlib.Path(name)
            write_scenario(folder, bombers, escorts, objects)
            real, cpu, status = time_run(args.batch, folder, args.limit, extra)
        verdict = f"exit {status}" if status is not None else f"not ended within {args.limit:g} s"
        print(f"{bombers:>8} {escorts:>8} {objects:>8} {real:>8.1f} {cpu:>8.1f}  {verdict}", flush=True)


if __name__ == "__main__":
    main()
