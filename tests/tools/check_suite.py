#!/usr/bin/python3
"""Checks the run directory of a suite after `suite run` and `suite collect` (and `suite plot`
with --plots): every experiment complete with one record, the seeds as assigned and pairwise
different within each program, results.csv holding exactly the records' fields, one row per run
(morsund's rows with the time of the gpmetis run of their start), gpmetis's best partitions as
conductance-eval values them, summary.csv recomputed from results.csv, and the PNG files.

usage: check_suite.py RUN_DIR [--plots]
"""
import csv
import json
import math
import os
import subprocess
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


def check_gpmetis(manifest, e, work, record):
    """A gpmetis experiment: each run's wall time, and its best partition valued by
    conductance-eval as the record says."""
    for run in record["runs"]:
        check(float(run["seconds"]) > 0, f"{e['dir']}: run {run['run']}: seconds {run['seconds']}")
    graph = os.path.join(work, record["instance"])
    result = subprocess.run([manifest["programs"]["conductance-eval"], graph,
                             os.path.join(work, "best.part")], capture_output=True, text=True)
    values = dict(line.split(" ", 1) for line in result.stdout.splitlines())
    check(values.get("conductance") == record["best"]["conductance"],
          f"{e['dir']}: best.part has conductance {values.get('conductance')}, the record "
          f"{record['best']['conductance']}")


def check_summary(run_dir, manifest, rows):
    """summary.csv against the rows of results.csv: per experiment the best, mean and population
    standard deviation of the values, the mean hit time (gpmetis: its seconds) and the runs that
    reached the best; per graph (its path) the best of each program."""
    suite_dir = os.path.dirname(manifest["suite"])
    graph_of = {e["dir"]: os.path.relpath(e["instance"], suite_dir)
                for e in manifest["experiments"]}
    with open(os.path.join(run_dir, "summary.csv"), newline="") as handle:
        summary = list(csv.DictReader(handle))
    by_experiment = {}
    for row in rows:
        by_experiment.setdefault(row["experiment"], []).append(row)
    listed = [s for s in summary if s["kind"] == "experiment"]
    check([s["experiment"] for s in listed] == list(by_experiment),
          f"summary.csv experiments {[s['experiment'] for s in listed]}")
    bests = {}
    for s in listed:
        runs = by_experiment.get(s["experiment"], [])
        if not runs:
            continue
        values = [int(r["value"]) for r in runs]
        mean = sum(values) / len(values) / 1e10
        deviation = math.sqrt(sum((v / 1e10 - mean) ** 2 for v in values) / len(values))
        hits = [float(r["runs.hitTime"] or r["seconds"]) for r in runs]
        best = min(values)
        expected = {"graph": graph_of[s["experiment"]], "program": runs[0]["program"],
                    "runs": len(runs), "best": best / 1e10, "mean": mean,
                    "standardDeviation": deviation, "meanHitTime": sum(hits) / len(hits),
                    "successes": values.count(best)}
        for key, value in expected.items():
            got = s[key]
            same = (abs(float(got) - value) < 1e-9 + 1e-6 * (key == "meanHitTime")
                    if isinstance(value, float) else str(value) == got)
            check(same, f"summary.csv {s['experiment']} {key}: {got!r}, results.csv gives "
                  f"{value!r}")
        program_bests = bests.setdefault(expected["graph"], {})
        program_bests[expected["program"]] = min(best, program_bests.get(expected["program"], best))
    graphs = [s for s in summary if s["kind"] == "graph"]
    check(sorted(s["graph"] for s in graphs) == sorted(bests),
          f"summary.csv graphs {[s['graph'] for s in graphs]}, expected {sorted(bests)}")
    for s in graphs:
        for program, best in bests.get(s["graph"], {}).items():
            check(abs(float(s[f"best.{program}"]) - best / 1e10) < 1e-9,
                  f"summary.csv {s['graph']} best.{program}: {s[f'best.{program}']}, expected "
                  f"{best / 1e10}")
        overall = min(bests.get(s["graph"], {0: 0}).values())
        check(abs(float(s["best"]) - overall / 1e10) < 1e-9, f"summary.csv {s['graph']} best")


def main():
    run_dir = sys.argv[1]
    with open(os.path.join(run_dir, "suite.json")) as handle:
        manifest = json.load(handle)
    experiments = manifest["experiments"]
    expected_rows = []
    all_seeds = {}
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
        all_seeds.setdefault(e["program"] == "gpmetis", []).extend(seeds)
        common = dict(flat(record))
        if e["program"] == "morsund" and not e["partition"]:
            # the start came from the suite's gpmetis run: its wall time beside the record's fields
            check(float(e["metis_seconds"]) > 0, f"{e['dir']}: metis_seconds {e['metis_seconds']}")
            common["metis.seconds"] = e["metis_seconds"]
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
        if e["program"] == "gpmetis":
            check_gpmetis(manifest, e, work, record)
            continue
        statistic = os.path.join(work, "statistics")
        check(any(name.endswith(".statistic") for _, _, names in os.walk(statistic)
                  for name in names), f"{e['dir']}: no statistics file")
    for seeds in all_seeds.values():
        check(len(set(seeds)) == len(seeds), f"two runs share a seed: {seeds}")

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
    check_summary(run_dir, manifest, rows)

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
