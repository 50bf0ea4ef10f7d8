#!/usr/bin/env python3
"""What console output costs the runner: bin/console.elf in the build folder prints 12.8 MB
through the console register, bin/console-silent.elf stores the same bytes to an address of
the device page that keeps nothing. Both run as whole processes in alternating rounds, standard
output a pipe that this script reads (or a file with --to); the figure is the ratio of
their run seconds (from --stats), minimum over the rounds.

With --callgrind N the cost is also counted exactly: host instructions per console byte
under valgrind's callgrind, the difference between the two programs over N steps, divided by
the bytes printed (system calls' work in the kernel is not counted).

    bench/console.py [--build DIR] [--rounds N] [--to FILE] [--callgrind N]
"""

import argparse
import os
import re
import subprocess
import sys


def run_seconds(cmd, to):
    """Run seconds from --stats; standard output read here, or written to the file to."""
    if to:
        with open(to, "wb") as out:
            p = subprocess.run(cmd, stdout=out, stderr=subprocess.PIPE, text=False)
    else:
        p = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    err = p.stderr.decode(errors="replace")
    m = re.search(r"stats: \d+ steps, \d+ cycles, ([0-9.]+) s", err)
    if p.returncode != 0 or not m:
        sys.exit(f"console: {' '.join(cmd)} exited with status {p.returncode}\n{err}")
    return float(m.group(1))


def host_instructions(cmd, steps):
    """Host instructions of cmd over steps guest instructions, and the bytes it printed."""
    p = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null"] + cmd[:1] +
                       ["--steps", str(steps)] + cmd[1:], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    m = re.search(r"Collected : (\d+)", p.stderr.decode(errors="replace"))
    if not m:
        sys.exit(f"console: callgrind of {' '.join(cmd)} failed\n{p.stderr.decode(errors='replace')}")
    return int(m.group(1)), len(p.stdout)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--build", default="build", help="build directory (default: build)")
    ap.add_argument("--rounds", type=int, default=9, help="rounds (default: 9)")
    ap.add_argument("--to", metavar="FILE", help="standard output to this file instead of a pipe")
    ap.add_argument("--callgrind", type=int, default=0, metavar="N",
                    help="also count host instructions per console byte over N steps (e.g. 5000000)")
    args = ap.parse_args()
    runner = os.path.join(args.build, "bin", "oxle-run")
    elfs = {name: os.path.join(args.build, "bin", name + ".elf") for name in ("console", "console-silent")}
    for f in [runner] + list(elfs.values()):
        if not os.path.exists(f):
            sys.exit(f"console: {f} not found; build first")

    times = {name: [] for name in elfs}
    for r in range(args.rounds):
        for name in (list(elfs) if r % 2 == 0 else list(elfs)[::-1]):
            times[name].append(run_seconds([runner, "--quiet", "--stats", elfs[name]], args.to))
    if args.rounds:
        best = {name: min(t) for name, t in times.items()}
        print(f"console {best['console']:.3f} s, silent {best['console-silent']:.3f} s, "
              f"ratio {best['console'] / best['console-silent']:.3f} (minimum of {args.rounds})")
    if args.callgrind:
        printed, nbytes = host_instructions([runner, "--quiet", elfs["console"]], args.callgrind)
        silent, _ = host_instructions([runner, "--quiet", elfs["console-silent"]], args.callgrind)
        print(f"host instructions per console byte: {(printed - silent) / max(nbytes, 1):.1f} "
              f"({nbytes} bytes over {args.callgrind} steps)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
