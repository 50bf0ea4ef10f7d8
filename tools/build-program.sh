#!/bin/bash
# Builds C and assembly sources into a big-endian BE-32 ELF program for oxle-run, with the
# start-up (start.S), link script (link.ld) and console helpers (rt.c, rt.h) of
# tests/programs, compiled with the test programs' flags (tests/programs/cflags.txt).
set -eu -o pipefail

me=build-program.sh
usage="usage: tools/$me [--thumb] [--hard-float] -o PROGRAM.elf SOURCE.c|SOURCE.S|SOURCE.s...
  --thumb       compile the sources as Thumb (default A32; the start-up is A32 always)
  --hard-float  -mfloat-abi=hard -mfpu=vfpv3-d16 (default soft float); use it with --thumb:
                this processor does not implement the A32 VLDR and VSTR"

fail() {
  echo "$me: $*" >&2
  exit 1
}

progs="$(cd "$(dirname "$0")/../tests/programs" 2>/dev/null && pwd)" || fail "tests/programs not found beside tools/"
mapfile -t cflags < <(grep '^-' "$progs/cflags.txt")
cflags=(-I"$progs" "${cflags[@]}")
float=(-mfloat-abi=soft)
isa=-marm
out=
sources=()
while [ $# -gt 0 ]; do
  case "$1" in
    --thumb) isa=-mthumb ;;
    --hard-float) float=(-mfloat-abi=hard -mfpu=vfpv3-d16) ;;
    -o)
      [ $# -ge 2 ] || fail "-o needs a file name"
      out="$2"
      shift ;;
    -h|--help)
      echo "$usage"
      exit 0 ;;
    -*) fail "unknown option '$1' (--help lists them)" ;;
    *.c|*.S|*.s)
      [ -f "$1" ] || fail "no such file: $1"
      sources+=("$1") ;;
    *) fail "not a C or assembly source (.c, .S, .s): $1" ;;
  esac
  shift
done
[ -n "$out" ] || fail "no output file (-o PROGRAM.elf; --help for usage)"
[ ${#sources[@]} -gt 0 ] || fail "no source files (--help for usage)"
for tool in arm-none-eabi-gcc arm-none-eabi-ld; do
  command -v "$tool" >/dev/null || fail "$tool not found on PATH (tools/install-deps.sh installs it)"
done

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
arm-none-eabi-gcc "${cflags[@]}" "${float[@]}" -marm -c "$progs/start.S" -o "$tmp/start.o"
arm-none-eabi-gcc "${cflags[@]}" "${float[@]}" "$isa" -c "$progs/rt.c" -o "$tmp/rt.o"
objects=("$tmp/start.o" "$tmp/rt.o")
for src in "${sources[@]}"; do
  obj="$tmp/${#objects[@]}-${src##*/}.o"
  arm-none-eabi-gcc "${cflags[@]}" "${float[@]}" "$isa" -c "$src" -o "$obj" || fail "compiling $src failed"
  objects+=("$obj")
done
arm-none-eabi-ld -EB -T "$progs/link.ld" -o "$out" "${objects[@]}" ||
  fail "linking $out failed: programs have no C library and no libgcc (README.md, \"Your own programs\")"
