#!/usr/bin/env python3
"""Speed of the interpreter against unicorn on the same compiled workloads.

Runs each workload image as a whole process on oxle-run and on oxle-uc-run (unicorn's
Cortex-R5F model, without its per-instruction hook), in alternating rounds, and prints
each engine's instructions per second and how many times faster than unicorn it runs the
workload (the ratio of the times: the engines count some Thumb instructions differently,
up to 5 % apart, so their MIPS are not compared). Instruction counts come from the engines
themselves: oxle-run --stats, and one counting run of
oxle-uc-run --stats per workload, which also counts the memory writes (stores per
instruction: unicorn 2.0.1 spends about 80 ns on each, against 0.4-2 ns on other
instructions, so its MIPS follow the workload's stores). Times are the child's user +
system CPU time, which a shared machine disturbs less than wall time; the median round
counts.

With --callgrind each plug-in's cost is also counted exactly: host instructions per
guest instruction under valgrind's callgrind, net of start-up (the difference between
runs of --steps N and 2N, divided by N). --rounds 0 prints only these counts.

    bench/race.py [--build DIR] [--rounds N] [--callgrind N] [--plugin NAME=LIB ...] [WORKLOAD ...]

psr-arm (bench/workloads/psr.S) is code dense in status-register writes and exception
returns; oxle-uc-run takes no supervisor call, so it runs on this interpreter alone (its
instruction count from oxle-run --stats, no stores per instruction, no ratio).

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
    "softfloat-thumb": "soft float, Thumb",
    "fpmix-thumb": "VFP hard float, Thumb",
    "psr-arm": "status registers, A32",
}
# Images under the build directory: the compiled programs, or the bench's own assembly.
IMAGES = {"psr-arm": os.path.join("bin", "psr-arm.elf")}
NO_UNICORN = {"psr-arm"}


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


def stores_of(text, cmd):
    m = re.search(r"stats: \d+ steps, (\d+) stores", text)
    if not m:
        sys.exit(f"race: no store count from {' '.join(cmd)}")
    return int(m.group(1))


def host_instructions(cmd, steps):
    """Host instructions of cmd run for steps guest instructions under callgrind."""
    p = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null"] + cmd[:1] +
                       ["--steps", str(steps)] + cmd[1:], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                       text=True)
    m = re.search(r"Collected : (\d+)", p.stderr)
    if p.returncode != 0 or not m:
        sys.exit(f"race: callgrind of {' '.join(cmd)} failed\n{p.stderr}")
    return int(m.group(1))


def cost(cmd, steps):
    """Host instructions per guest instruction, net of start-up."""
    return (host_instructions(cmd, 2 * steps) - host_instructions(cmd, steps)) / steps


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--build", default="build", help="build directory (default: build)")
    ap.add_argument("--rounds", type=int, default=5, help="rounds per engine (default: 5)")
    ap.add_argument("--callgrind", type=int, default=0, metavar="N",
                    help="also count host instructions per guest instruction over N steps (e.g. 2000000)")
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
        images[w] = os.path.join(args.build, IMAGES.get(w, os.path.join("tests", "programs", f"{w}.elf")))
        if not os.path.exists(images[w]):
            sys.exit(f"race: {images[w]} not found; build first")

    print(f"load average before: {' '.join(f'{x:.2f}' for x in os.getloadavg())}")
    uc_steps, uc_stores = {}, {}
    for w, elf in images.items():
        cmd = [uc, "--stats", elf] if w not in NO_UNICORN else [oxle, "--quiet", "--stats", elf]
        out = run(cmd)[2]
        uc_steps[w], uc_stores[w] = steps_of(out, cmd), stores_of(out, cmd) if w not in NO_UNICORN else None

    engines = [(name, [oxle, "--quiet", "--stats"] + (["--plugin", lib] if lib else [])) for name, lib in plugins]
    engines.append(("unicorn", [uc, "--fast"]))
    times = {w: {name: [] for name, _ in engines} for w in images}
    steps = {w: {"unicorn": n} for w, n in uc_steps.items()}
    for r in range(args.rounds):
        for w, elf in images.items():
            for name, cmd in engines[::-1] if r % 2 else engines:
                if name == "unicorn" and w in NO_UNICORN:
                    continue
                cpu, _, out = run(cmd + [elf])
                if name != "unicorn":
                    steps[w][name] = steps_of(out, cmd)
                times[w][name].append(cpu)

    print(f"load average after:  {' '.join(f'{x:.2f}' for x in os.getloadavg())}")
    hosts = {w: {} for w in images}
    if args.callgrind:
        for w, elf in images.items():
            for name, cmd in engines[:-1]:
                hosts[w][name] = cost(cmd + [elf], args.callgrind)
    print(f"{'workload':<16} {'kind':<22} {'stores/instr':>12} {'engine':<10} {'instructions':>12} "
          f"{'MIPS':>8} {'x unicorn':>9} {'host/guest':>10}")
    for w in images:
        per = f"{uc_stores[w] / uc_steps[w]:>12.3f}" if w not in NO_UNICORN else f"{'-':>12}"
        with_uc = args.rounds and w not in NO_UNICORN
        for name, _ in engines:
            if name == "unicorn" and w in NO_UNICORN:
                continue
            n = steps[w].get(name, uc_steps[w])
            mips = f"{n / statistics.median(times[w][name]) / 1e6:8.1f}" if args.rounds else f"{'-':>8}"
            ratio = (f"{statistics.median(times[w]['unicorn']) / statistics.median(times[w][name]):9.2f}"
                     if with_uc else f"{'-':>9}")
            host = f"{hosts[w][name]:10.1f}" if name in hosts[w] else f"{'-':>10}"
            print(f"{w:<16} {WORKLOADS[w]:<22} {per} {name:<10} {n:>12} {mips} {ratio} {host}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
