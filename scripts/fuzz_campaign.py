#!/usr/bin/env python3
"""Long fuzz run: every target until its workers together have run GOAL executions.

Workers run in chunks of runs (`-runs=N`), so each one ends with exact statistics; the workers
of one target share its corpus directory under WORK/<target>/ (seeded from fuzz/corpus/, which
is only read). A free core goes to the target with the most time still to run. A worker that
ends with a finding stops its target; its input is kept as WORK/<target>-crash-... and its log
beside it. At the end one line per target: executions, worker seconds, the highest coverage
(cov: edges, ft: features) any worker reached, and FINDING where there was one.

Usage: scripts/fuzz_campaign.py [--build build-fuzz] [--work DIR] [--goal N] [--jobs N]
The number of jobs can be changed while it runs by writing it into WORK/jobs.
"""
import argparse
import os
import re
import subprocess
import sys
import time

# The slowest targets, whose input holds a whole network with an update file or a map, or a
# fast-load file with a session's lines: inputs are kept to 2 KiB, which still holds networks
# of some thirty stations, so that one execution stays in the range of the others.
MAX_LEN = {"map_fuzz": 2048, "update_lists_fuzz": 2048, "remote_dialogue_fuzz": 2048,
           "check_fuzz": 2048}


def parse_log(path):
    execs, cov, ft = 0, 0, 0
    with open(path, "rb") as f:
        for line in f.read().decode("latin1").splitlines():
            m = re.match(r"stat::number_of_executed_units: (\d+)", line)
            if m:
                execs = int(m.group(1))
            m = re.search(r"cov: (\d+) ft: (\d+)", line)
            if m:
                cov, ft = max(cov, int(m.group(1))), max(ft, int(m.group(2)))
    return execs, cov, ft


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default=os.path.join(root, "build-fuzz"))
    ap.add_argument("--work", default=None)
    ap.add_argument("--goal", type=int, default=10_000_000)
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 1)
    a = ap.parse_args()
    build = os.path.abspath(a.build)
    work = os.path.abspath(a.work or os.path.join(build, "campaign"))
    seeds = os.path.join(root, "fuzz", "corpus")
    os.makedirs(work, exist_ok=True)
    targets = sorted(f for f in os.listdir(build) if f.endswith("_fuzz"))
    if not targets:
        sys.exit(f"no fuzz targets in {build} (make fuzz FUZZ_SECONDS=0 builds them)")

    workers = {t: [] for t in targets}  # (process, log, start, runs)
    execs = {t: 0 for t in targets}
    secs = {t: 0.0 for t in targets}
    best = {t: (0, 0) for t in targets}
    rate = {t: None for t in targets}  # executions a second, once a worker has ended
    found = set()
    count = 0

    def runs_for(t):
        # The first chunk is short; later ones about a quarter of an hour of work.
        if rate[t] is None:
            return 100_000
        return int(min(1_000_000, max(100_000, rate[t] * 900)))

    def left(t):
        return a.goal - execs[t] - sum(w[3] for w in workers[t])

    def launch(t):
        nonlocal count
        count += 1
        corpus = os.path.join(work, t)
        os.makedirs(corpus, exist_ok=True)
        log = os.path.join(work, f"{t}.{count}.log")
        runs = min(runs_for(t), left(t))
        args = [os.path.join(build, t), f"-runs={runs}", "-timeout=10", "-rss_limit_mb=2048",
                f"-artifact_prefix={work}/{t}-", "-print_final_stats=1", corpus,
                os.path.join(seeds, t)]
        if t in MAX_LEN:
            args.append(f"-max_len={MAX_LEN[t]}")
        with open(log, "wb") as out:
            p = subprocess.Popen(args, stdout=out, stderr=subprocess.STDOUT, cwd=work)
        workers[t].append((p, log, time.time(), runs))

    jobs = a.jobs
    while True:
        for t in targets:
            for w in list(workers[t]):
                p, log, began, _ = w
                if p.poll() is None:
                    continue
                workers[t].remove(w)
                n, cov, ft = parse_log(log)
                execs[t] += n
                secs[t] += time.time() - began
                rate[t] = max(1.0, execs[t] / secs[t])
                best[t] = max(best[t], (cov, ft))
                if p.returncode != 0:
                    found.add(t)
                    print(f"{time.strftime('%H:%M:%S')} {t}: FINDING, see {log}", flush=True)
        try:
            with open(os.path.join(work, "jobs")) as f:
                jobs = int(f.read())
        except (OSError, ValueError):
            pass
        running = sum(len(w) for w in workers.values())
        while running < jobs:
            candidates = [t for t in targets if t not in found and left(t) > 0]
            if not candidates:
                break
            launch(max(candidates, key=lambda t: left(t) / (rate[t] or 1000.0)))
            running += 1
        if running == 0:
            break
        print(time.strftime("%H:%M:%S ") + " | ".join(
            f"{t[:-5]} {execs[t] / 1e6:.1f}M x{len(workers[t])}" for t in targets), flush=True)
        time.sleep(30)

    print(f"{'target':22} {'executions':>12} {'seconds':>9} {'cov':>6} {'ft':>7}")
    for t in targets:
        cov, ft = best[t]
        print(f"{t:22} {execs[t]:12d} {secs[t]:9.0f} {cov:6d} {ft:7d}"
              f"{'  FINDING' if t in found else ''}")
    sys.exit(1 if found else 0)


if __name__ == "__main__":
    main()
