#!/usr/bin/env python3
"""Random-instruction-stream runs of oxle-run.

Each run loads one raw image at address 0 and runs it for --steps steps:

  0x0000  vectors and a start-up stub: floating point on, d0-d15 and FPSCR from
          random data, the chosen mode, r0-r14 from the register block, then the
          stream in A32 or Thumb. Undefined instructions and supervisor calls go
          on after the instruction, data aborts after the access, prefetch aborts
          start the stream again.
  0x0100  register block: half the registers point into the stream
  0x1000  the stream: random bytes

Runs cycle through both instruction sets, the seven modes, and with and without
the PMSA coprocessor (--no-cp15). A run fails when it dies of a signal, times out,
or prints a sanitizer report; an exit status of its own (a fatal error of the
simulator, a random exit-register write, a WFI with no interrupt to come) is not a
failure. Failing images are kept with the command that repeats them.

  tools/random-run.py --runner build-san/bin/oxle-run --runs 3000
"""

import argparse
import collections
import concurrent.futures
import os
import random
import shutil
import subprocess
import sys
import tempfile

MODES = {"usr": 0x10, "fiq": 0x11, "irq": 0x12, "svc": 0x13, "abt": 0x17, "und": 0x1B, "sys": 0x1F}
REGS = 0x100
STREAM = 0x1000

STUB = """
        .syntax unified
        .arm
        .fpu    vfpv3-d16
        .text
        .global _start
_start:
        b       reset
        movs    pc, lr                  @ undefined instruction
        movs    pc, lr                  @ supervisor call
        b       restart                 @ prefetch abort
        subs    pc, lr, #4              @ data abort
        nop
        subs    pc, lr, #4              @ IRQ
        subs    pc, lr, #4              @ FIQ
restart:
        ldr     lr, =ENTRY
        movs    pc, lr
reset:
        mov     r0, #0x40000000
        vmsr    fpexc, r0
        ldr     r0, =STREAM
        vldmia  r0, {{d0-d15}}
        ldr     r0, =REGS
        ldr     r1, [r0, #60]
        vmsr    fpscr, r1
        msr     cpsr_c, #{cpsr:#x}
        ldm     r0, {{r0-r14}}
        ldr     pc, =ENTRY
        .ltorg
        .equ    STREAM, {stream:#x}
        .equ    REGS, {regs:#x}
        .equ    ENTRY, {entry:#x}
"""


def assemble(tmp, isa, mode):
    """The stub for one instruction set and mode, as raw big-endian bytes."""
    base = os.path.join(tmp, f"stub-{isa}-{mode}")
    with open(base + ".S", "w") as f:
        f.write(STUB.format(cpsr=0xC0 | MODES[mode], stream=STREAM, regs=REGS,
                            entry=STREAM | (isa == "thumb")))
    for cmd in (["arm-none-eabi-as", "-mbig-endian", "-march=armv7-r", "-o", base + ".o", base + ".S"],
                ["arm-none-eabi-ld", "-EB", "-Ttext=0", "-o", base + ".elf", base + ".o"],
                ["arm-none-eabi-objcopy", "-O", "binary", base + ".elf", base + ".bin"]):
        subprocess.run(cmd, check=True)
    with open(base + ".bin", "rb") as f:
        stub = f.read()
    if len(stub) > REGS:
        sys.exit(f"stub of {len(stub)} bytes overlaps the register block")
    return stub


def image(rng, stub, size):
    regs = []
    for _ in range(16):
        word = rng.getrandbits(32)
        regs.append(STREAM + word % size if rng.random() < 0.5 else word)
    block = b"".join(r.to_bytes(4, "big") for r in regs)
    return stub.ljust(REGS, b"\0") + block.ljust(STREAM - REGS, b"\0") + rng.randbytes(size)


def run_one(args, tmp, stubs, index):
    isa = ("a32", "thumb")[index % 2]
    mode = list(MODES)[index // 2 % len(MODES)]
    bare = index // (2 * len(MODES)) % 2 == 1
    rng = random.Random(f"{args.seed}:{index}")
    path = os.path.join(tmp, f"run-{index}.bin")
    with open(path, "wb") as f:
        f.write(image(rng, stubs[isa, mode], args.size))
    cmd = [args.runner, "--quiet", "--steps", str(args.steps), "--load", f"{path}@0"] + (["--no-cp15"] if bare else [])
    try:
        p = subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=args.timeout)
        err = p.stderr.decode(errors="replace")
        bad = p.returncode < 0 or "Sanitizer" in err or "runtime error:" in err
        outcome = f"signal {-p.returncode}" if p.returncode < 0 else f"status {p.returncode}"
    except subprocess.TimeoutExpired:
        err, bad, outcome = "", True, "timeout"
    name = f"{index} ({isa}, {mode}{', no cp15' if bare else ''})"
    if not bad:
        os.unlink(path)
        return name, outcome, None
    os.makedirs(args.keep, exist_ok=True)
    kept = os.path.join(args.keep, f"seed{args.seed}-run{index}.bin")
    shutil.move(path, kept)
    cmd[cmd.index(f"{path}@0")] = f"{kept}@0"
    report = " ".join(cmd) + "\n" + "\n".join(err.splitlines()[:40])
    return name, outcome, report


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0],
                                 formatter_class=argparse.RawDescriptionHelpFormatter, epilog=__doc__)
    ap.add_argument("--runner", default="build/bin/oxle-run")
    ap.add_argument("--runs", type=int, default=2000)
    ap.add_argument("--steps", type=int, default=20000)
    ap.add_argument("--size", type=int, default=16384, help="bytes of random stream")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--jobs", type=int, default=4)
    ap.add_argument("--timeout", type=float, default=120)
    ap.add_argument("--keep", default="random-run-failures", help="folder for failing images")
    args = ap.parse_args()
    if not os.access(args.runner, os.X_OK):
        sys.exit(f"random-run: no runner at {args.runner}")

    with tempfile.TemporaryDirectory(prefix="oxle-random-") as tmp:
        stubs = {(isa, mode): assemble(tmp, isa, mode) for isa in ("a32", "thumb") for mode in MODES}
        outcomes = collections.Counter()
        failures = []
        with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
            for name, outcome, report in pool.map(lambda i: run_one(args, tmp, stubs, i), range(args.runs)):
                outcomes[outcome] += 1
                if report:
                    failures.append(report)
                    print(f"FAIL run {name}: {outcome}\n{report}\n", flush=True)
    summary = ", ".join(f"{n} x {o}" for o, n in sorted(outcomes.items()))
    print(f"random-run: seed {args.seed}, {args.runs} runs of {args.steps} steps: {summary}; "
          f"{len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
