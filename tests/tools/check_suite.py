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


def check_plots(run_dir, manifest, rows):
    """The plots from the data behind them (plots/plots.json): per graph path one values, one
    anytime and one time-to-target plot holding exactly that graph's experiments, with their
    run values, labels that tell experiments of one program apart, morsund's curves shifted by
    its gpmetis time, the target and the runs that reached it as results.csv gives them; the
    performance profile's ratios recomputed from results.csv; each PNG file present."""
    with open(os.path.join(run_dir, "plots", "plots.json")) as handle:
        data = json.load(handle)
    gap = data["targetGap"]
    plots = data["plots"]
    suite_dir = os.path.dirname(manifest["suite"])
    experiments = {e["dir"]: e for e in manifest["experiments"]}
    graph_of = {name: os.path.relpath(e["instance"], suite_dir) for name, e in experiments.items()}
    rows_of = {}
    for row in rows:
        rows_of.setdefault(row["experiment"], []).append(row)
    graphs = sorted(set(graph_of.values()))
    files = [p["file"] for p in plots]
    check(len(set(files)) == len(files), f"two plots share a file name: {files}")
    for plot in plots:
        path = os.path.join(run_dir, "plots", plot["file"])
        try:
            with open(path, "rb") as handle:
                png = handle.read()
        except OSError:
            failures.append(f"{path} missing")
            continue
        check(png.startswith(PNG_SIGNATURE) and len(png) > 1000, f"{path}: not a PNG file")
    for graph in graphs:
        mine = [name for name in experiments if graph_of[name] == graph]
        for kind in ("values", "anytime", "ttt"):
            found = [p for p in plots if p["kind"] == kind and p.get("graph") == graph]
            check(len(found) == 1, f"{len(found)} {kind} plots of {graph}")
            if not found:
                continue
            series = found[0]["series"]
            check([s["experiment"] for s in series] == mine,
                  f"{kind} plot of {graph}: {[s['experiment'] for s in series]}, expected {mine}")
            labels = [s["label"] for s in series]
            check(len(set(labels)) == len(labels), f"{kind} plot of {graph}: labels {labels}")
            for s in series:
                runs = rows_of[s["experiment"]]
                conductances = [float(r["conductance"]) for r in runs]
                check(s["label"].split()[0] == runs[0]["program"], f"label {s['label']}")
                if kind == "values":
                    check(s["values"] == conductances, f"values of {s['experiment']}: "
                          f"{s['values']}, results.csv {conductances}")
                if kind == "anytime":
                    offset = float(runs[0]["metis.seconds"] or 0)
                    check(s["offset"] == offset, f"{s['experiment']}: offset {s['offset']}")
                    check([curve[-1][1] for curve in s["runs"]] == conductances,
                          f"{s['experiment']}: the curves end on {s['runs']}")
                if kind == "ttt":
                    best = min(float(r["conductance"]) for name in mine for r in rows_of[name])
                    target = best * (1 + gap)
                    check(abs(found[0]["target"] - target) < 1e-15, f"ttt target of {graph}")
                    reached = [r for r in runs if float(r["conductance"]) <= target]
                    check(s["runs"] == len(runs) and len(s["hits"]) == len(reached),
                          f"{s['experiment']}: {len(s['hits'])} of {s['runs']} runs reached "
                          f"{target}, results.csv: {len(reached)} of {len(runs)}")
                    # each run's first trace line at or below the target, after gpmetis's time
                    offset = float(runs[0]["metis.seconds"] or 0)
                    first = {}
                    with open(os.path.join(run_dir, s["experiment"], "trace.tsv")) as handle:
                        for line in handle:
                            run, _, seconds, value = line.split("\t")
                            if float(value) <= target and run not in first:
                                first[run] = float(seconds) + offset
                    check(s["hits"] == sorted(first.values()),
                          f"{s['experiment']}: hits {s['hits']}, the traces give "
                          f"{sorted(first.values())}")
    profile = [p for p in plots if p["kind"] == "profile"]
    check(len(profile) == 1, f"{len(profile)} performance profiles")
    if profile:
        bests = {}
        for row in rows:
            per_program = bests.setdefault(graph_of[row["experiment"]], {})
            value = int(row["value"])
            per_program[row["program"]] = min(value, per_program.get(row["program"], value))
        check(sorted(profile[0]["graphs"]) == graphs, f"profile graphs {profile[0]['graphs']}")
        for s in profile[0]["series"]:
            for graph, ratio in zip(profile[0]["graphs"], s["ratios"]):
                best = min(bests[graph].values())
                value = bests[graph].get(s["label"])
                expected = (None if value is None or (best == 0 and value != 0)
                            else 1.0 if best == 0 else value / best)
                check(ratio == expected, f"profile {s['label']} on {graph}: {ratio}, expected "
                      f"{expected}")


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
        check_plots(run_dir, manifest, rows)
    for message in failures:
        print("FAIL:", message)
    print(f"check_suite: {len(experiments)} experiments, {len(expected_rows)} runs, "
          f"{len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
