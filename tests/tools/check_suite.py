#!/usr/bin/python3
"""Checks the run directory of a suite after `suite run` and `suite collect` (and `suite plot`
with --plots): every experiment complete with one record, the seeds as assigned and pairwise
different, results.csv holding exactly the records' fields, one row per run, and the PNG files.

usage: check_suite.py RUN_DIR [--plots]
"""
import csv
import json
import os
import sys

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def flat(value, prefix=""):
    """(column, JSON text) pairs of a record's scalars; nested objects give dotted names."""
    for key, item in value.items():
        if isinstance(item, dict):
            yield from flat(item, f"{prefix}{key}.")
        elif key != "runs":
            yield f"{prefix}{key}", item


def text(item):
    if item is True or item is False:
        return "true" if item else "false"
    if item is None:
        return ""
    if isinstance(item, list):
        return json.dumps(item, separators=(",", ":"))
    return str(item)


def main():
    run_dir = sys.argv[1]
    with open(os.path.join(run_dir, "suite.json")) as handle:
        manifest = json.load(handle)
    experiments = manifest["experiments"]
    expected_rows = []
    all_seeds = []
    for e in experiments:
        work = os.path.join(run_dir, e["dir"])
        with open(os.path.join(work, "exit_status")) as handle:
            check(handle.read().strip() == "0", f"{e['dir']}: exit status not 0")
        with open(os.path.join(work, "record.jsonl")) as handle:
            lines = [line for line in handle if line.strip()]
        check(len(lines) == 1, f"{e['dir']}: {len(lines)} record lines, expected 1")
        record = json.loads(lines[0], parse_float=str, parse_int=str)
        runs = record["runs"]
        repeats = int(e["params"]["nbRepeat"])
        check(len(runs) == repeats, f"{e['dir']}: {len(runs)} runs, expected {repeats}")
        seeds = [int(run["seed"]) for run in runs]
        check(seeds == list(range(e["seed"], e["seed"] + repeats)),
              f"{e['dir']}: seeds {seeds}, expected {repeats} from {e['seed']}")
        all_seeds += seeds
        common = dict(flat(record))
        for run in runs:
            row = {"experiment": e["dir"]}
            row.update({k: text(v) for k, v in common.items()})
            for key, value in flat(run):
                row[f"runs.{key}" if key in row else key] = text(value)
            expected_rows.append(row)
        # the trace's last line of each run holds that run's value (what the anytime plot ends on)
        last = {}
        with open(os.path.join(work, "trace.tsv")) as handle:
            for line in handle:
                run, seed, _, value = line.rstrip("\n").split("\t")
                last[run] = (seed, value)
        for run in runs:
            check(last.get(run["run"]) == (run["seed"], run["conductance"]),
                  f"{e['dir']}: run {run['run']}: trace ends on {last.get(run['run'])}, the "
                  f"record has {(run['seed'], run['conductance'])}")
        statistic = os.path.join(work, "statistics")
        check(any(name.endswith(".statistic") for _, _, names in os.walk(statistic)
                  for name in names), f"{e['dir']}: no statistics file")
    check(len(set(all_seeds)) == len(all_seeds), f"two runs share a seed: {all_seeds}")

    with open(os.path.join(run_dir, "results.csv"), newline="") as handle:
        rows = list(csv.DictReader(handle))
    check(len(rows) == len(expected_rows),
          f"results.csv has {len(rows)} rows, the records {len(expected_rows)} runs")
    for number, (row, expected) in enumerate(zip(rows, expected_rows), 2):
        for column, value in expected.items():
            check(row.get(column) == value,
                  f"results.csv line {number}, {column}: {row.get(column)!r} != {value!r}")
        extra = [c for c, v in row.items() if c not in expected and v != ""]
        check(not extra, f"results.csv line {number}: fields not in the record: {extra}")

    if "--plots" in sys.argv[2:]:
        instances = sorted({os.path.basename(e["instance"]) for e in experiments})
        for instance in instances:
            for kind in ("values", "anytime"):
                path = os.path.join(run_dir, "plots", f"{kind}-{instance}.png")
                try:
                    with open(path, "rb") as handle:
                        data = handle.read()
                except OSError:
                    failures.append(f"{path} missing")
                    continue
                check(data.startswith(PNG_SIGNATURE), f"{path}: not a PNG file")
                check(len(data) > 10000, f"{path}: only {len(data)} bytes")
    for message in failures:
        print("FAIL:", message)
    print(f"check_suite: {len(experiments)} experiments, {len(expected_rows)} runs, "
          f"{len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
