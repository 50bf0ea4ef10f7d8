#!/bin/bash
# Builds C and assembly sources into a big-endian BE-32 ELF program for oxle-run, with the
# start-up (start.S), link script (link.ld) and console helpers (rt.c, rt.h) of
# tests/programs, compiled with the test programs' flags (tests/programs/cflags.txt) and,
# for the sources given, those of CFLAGS.
set -eu -o pipefail

me=build-program.sh
usage="usage: [CFLAGS=FLAGS] tools/$me [--thumb] [--hard-float] -o PROGRAM.elf SOURCE.c|SOURCE.S|SOURCE.s...
  --thumb       compile the sources as Thumb (default A32; the start-up is A32 always)
  --hard-float  -mfloat-abi=hard -mfpu=vfpv3-d16 (default soft float); use it with --thumb:
                this processor does not implement the A32 floating-point instructions
                that the compiler emits
  CFLAGS        compiler flags for the sources, split at blanks and given after the
                test programs' own (tests/programs/cflags.txt): CFLAGS='-O0 -g -DNAME=1'"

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
    -*) fail "unknown option '$1' (--help lists them; compiler flags go in CFLAGS)" ;;
    *.c|*.S|*.s)
      [ -f "$1" ] || fail "no such file: $1"
      sources+=("$1") ;;
    *) fail "not a C or assembly source (.c, .S, .s): $1" ;;
  esac
  shift
done
[ -n "$out" ] || fail "no output file (-o PROGRAM.elf; --help for usage)"
[ ${#sources[@]} -gt 0 ] || fail "no source files (--help for usage)"
for src in "${sources[@]}" "$progs/start.S" "$progs/rt.c" "$progs/link.ld"; do
  [ ! "$out" -ef "$src" ] || fail "the output file $out is the source $src"
done
read -r -a extra <<<"${CFLAGS:-}"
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
  arm-none-eabi-gcc "${cflags[@]}" "${float[@]}" "$isa" "${extra[@]}" -c "$src" -o "$obj" ||
    fail "compiling $src failed"
  objects+=("$obj")
done

# The names the C library or libgcc would have given.
from_libraries() {
  case "$1" in
    __aeabi_* | __gnu_* | __sync_* | __atomic_* | __popcount* | __clear_cache | __stack_chk_* | \
      __*[sdtx][if][0-9] | __errno | _impure_ptr | __assert* | _exit | _sbrk) return 0 ;;
  esac
  local name
  for name in $libc_names; do
    case "$1" in "$name" | "$name"f | "$name"l) return 0 ;; esac
  done
  return 1
}
libc_names="memchr memcmp memcpy memmove memset strcat strncat strchr strrchr strcmp strncmp
  strcoll strcpy strncpy strcspn strspn strdup strndup strerror strlen strnlen strpbrk strstr
  strtok strxfrm strcasecmp strncasecmp printf sprintf snprintf vprintf vsprintf vsnprintf
  fprintf vfprintf dprintf scanf sscanf fscanf puts putchar putc fputc fputs getchar getc
  fgetc fgets gets fopen fclose fread fwrite fflush fseek ftell rewind perror remove rename
  setbuf setvbuf ungetc stdout stderr stdin malloc calloc realloc free aligned_alloc abort
  exit atexit getenv system atoi atol atoll atof strtol strtoul strtoll strtoull strtod abs
  labs llabs div ldiv lldiv rand srand qsort bsearch time clock difftime mktime localtime
  gmtime ctime setjmp longjmp signal raise isalnum isalpha isblank iscntrl isdigit isgraph
  islower isprint ispunct isspace isupper isxdigit tolower toupper errno sqrt sin cos tan
  asin acos atan atan2 sinh cosh tanh exp exp2 expm1 log log2 log10 log1p pow fabs floor
  ceil round lround trunc fmod remainder frexp ldexp modf hypot cbrt fmin fmax fma rint
  lrint nearbyint copysign nan"

if ! LC_ALL=C arm-none-eabi-ld -EB -T "$progs/link.ld" -o "$out" "${objects[@]}" 2>"$tmp/ld.err"; then
  cat "$tmp/ld.err" >&2
  wanted=()
  while read -r name; do
    ! from_libraries "$name" || wanted+=("$name")
  done < <(sed -n "s/.*undefined reference to \`\(.*\)'\$/\1/p" "$tmp/ld.err" | LC_ALL=C sort -u)
  if [ ${#wanted[@]} -gt 0 ]; then
    names="$(printf ', %s' "${wanted[@]}")"
    fail "linking $out failed: programs have no C library and no libgcc, which would have" \
      "given ${names#, } (README.md, \"Your own programs\")"
  fi
  exit 1
fi
cat "$tmp/ld.err" >&2
