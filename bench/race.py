#!/usr/bin/env python3
"""Speed of the interpreter against unicorn on the same compiled workloads.

Runs each workload image as a whole process on oxle-run and on oxle-uc-run (unicorn's
Cortex-R5F model, without its per-instruction hook), in alternating rounds, and prints
each engine's instructions per second and their ratio per workload. Instruction counts
come from the engines themselves: oxle-run --stats, and one counting run of
oxle-uc-run --stats per workload. Times are the child's user + system CPU time, which
a shared machine disturbs less than wall time; the median round counts.

    bench/race.py [--build DIR] [--rounds N] [--plugin NAME=LIB ...] [WORKLOAD ...]

Each --plugin adds a build of the processor plug-in (a saved copy of
liboxle-armv7r.so) as an engine of its own, so that two versions of the interpreter
are compared in the same run; without it the build's own plug-in runs as "oxle".
"""

import argparse
import os
import re
import resource
import statistics
import subprocess
import sys
import time

WORKLOADS = {
    "intmix-arm": "integer, A32",
    "intmix-thumb": "integer, Thumb",
    "fpmix-thumb": "VFP hard float, Thumb",
}


def run(cmd):
    """Runs cmd; returns (CPU seconds, wall seconds, stdout + stderr)."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    p = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    wall = time.perf_counter() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    if p.returncode != 0:
        sys.exit(f"race: {' '.join(cmd)} exited with status {p.returncode}\n{p.stderr}")
    return cpu, wall, p.stdout + p.stderr


def steps_of(text, cmd):
    m = re.search(r"stats: (\d+) steps", text)
    if not m:
        sys.exit(f"race: no step count from {' '.join(cmd)}")
    return int(m.group(1))


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--build", default="build", help="build directory (default: build)")
    ap.add_argument("--rounds", type=int, default=5, help="rounds per engine (default: 5)")
    ap.add_argument("--plugin", action="append", default=[], metavar="NAME=LIB", help="plug-in to compare")
    ap.add_argument("workloads", nargs="*", default=list(WORKLOADS), help="workload names")
    args = ap.parse_args()
    plugins = [p.split("=", 1) for p in args.plugin] or [["oxle", None]]
    if any(len(p) != 2 for p in plugins):
        sys.exit("race: --plugin takes NAME=LIB")

    oxle = os.path.join(args.build, "bin", "oxle-run")
    uc = os.path.join(args.build, "bin", "oxle-uc-run")
    for tool in (oxle, uc):
        if not os.access(tool, os.X_OK):
            sys.exit(f"race: {tool} not found; build first")
    images = {}
    for w in args.workloads:
        if w not in WORKLOADS:
            sys.exit(f"race: unknown workload {w} (known: {', '.join(WORKLOADS)})")
        images[w] = os.path.join(args.build, "tests", "programs", f"{w}.elf")
        if not os.path.exists(images[w]):
            sys.exit(f"race: {images[w]} not found; build first")

    print(f"load average before: {' '.join(f'{x:.2f}' for x in os.getloadavg())}")
    uc_steps = {}
    for w, elf in images.items():
        cmd = [uc, "--stats", elf]
        uc_steps[w] = steps_of(run(cmd)[2], cmd)

    engines = [(name, [oxle, "--quiet", "--stats"] + (["--plugin", lib] if lib else [])) for name, lib in plugins]
    engines.append(("unicorn", [uc, "--fast"]))
    times = {w: {name: [] for name, _ in engines} for w in images}
    steps = {w: {"unicorn": n} for w, n in uc_steps.items()}
    for r in range(args.rounds):
        for w, elf in images.items():
            for name, cmd in engines[::-1] if r % 2 else engines:
                cpu, _, out = run(cmd + [elf])
                if name != "unicorn":
                    steps[w][name] = steps_of(out, cmd)
                times[w][name].append(cpu)

    print(f"load average after:  {' '.join(f'{x:.2f}' for x in os.getloadavg())}")
    print(f"{'workload':<14} {'kind':<22} {'engine':<12} {'instructions':>12} {'MIPS':>8} {'x unicorn':>9}")
    for w in images:
        mips = {name: steps[w][name] / statistics.median(times[w][name]) / 1e6 for name, _ in engines}
        for name, _ in engines:
            print(f"{w:<14} {WORKLOADS[w]:<22} {name:<12} {steps[w][name]:>12} {mips[name]:>8.1f} "
                  f"{mips[name] / mips['unicorn']:>9.2f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
