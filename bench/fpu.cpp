// fpu-bench: operations per second of the floating-point provider for add, mul, div and
// sqrt in both precisions, on normal operands, in each rounding mode.
//
//   fpu-bench [--ops N]
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "Fpu/softfloat.h"

namespace {

// Size of each operand table; opsPerSecond walks the indices modulo this, so every timed run
// reuses the same pairs.
constexpr size_t kOperands = 4096;

volatile uint64_t resultSink;  // keeps the results alive

// Parallel tables of raw bit patterns, all indexed by the same i: a32/b32 hold binary32 operand
// pairs and a64/b64 hold binary64 pairs.
struct Operands {
  std::vector<uint32_t> a32, b32;
  std::vector<uint64_t> a64, b64;
};

// Positive normal values with exponents near 1.0 and random fractions.
Operands makeOperands() {
  // The fixed seed gives the same operands on every run, so rates from separate runs compare like
  // for like.
  std::mt19937_64 rng(1);
  Operands o;
  for (size_t i = 0; i < kOperands; ++i) {
    // Sign bit clear, biased exponent 119..134 (127 - 8 plus 0..15) and 23 random fraction bits;
    // rng() % 16 == 8 gives exponent 127, a value in [1,2). Magnitudes stay in [2^-8, 2^8), so
    // sums, products, quotients and roots stay well inside the normal range.
    o.a32.push_back((uint32_t(127 - 8 + rng() % 16) << 23) | uint32_t(rng() & 0x7FFFFF));
    o.b32.push_back((uint32_t(127 - 8 + rng() % 16) << 23) | uint32_t(rng() & 0x7FFFFF));
    // The same scheme for binary64: exponent 1015..1030 around the bias 1023, and 52 random
    // fraction bits.
    o.a64.push_back((uint64_t(1023 - 8 + rng() % 16) << 52) | (rng() & 0xFFFFFFFFFFFFFu));
    o.b64.push_back((uint64_t(1023 - 8 + rng() % 16) << 52) | (rng() & 0xFFFFFFFFFFFFFu));
  }
  return o;
}

// Op takes an operand index and returns the result widened to uint64_t.
template <class Op>
double opsPerSecond(uint64_t ops, Op op) {
  uint64_t sink = 0;
  const auto start = std::chrono::steady_clock::now();
  // Summing the results makes every call's value needed. With ops = 10000 the indices run 0..4095,
  // 0..4095 and then 0..1807.
  for (uint64_t i = 0; i < ops; ++i) sink += op(i % kOperands);
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  resultSink = sink;
  // The rate is calls over wall seconds, so the loop's modulo, addition and indirect call are
  // counted in it.
  return double(ops) / elapsed.count();
}

}  // namespace

int main(int argc, char** argv) {
  uint64_t ops = 20000000;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--ops") == 0 && i + 1 < argc) {
      // Base 0 lets N be written in decimal, as 0x hex, or as octal with a leading 0.
      ops = std::strtoull(argv[++i], nullptr, 0);
    } else {
      // Any other argument, and a trailing "--ops" without a value, ends the program with status
      // 2.
      std::fprintf(stderr, "usage: %s [--ops N]\n", argv[0]);
      return 2;
    }
  }
  const Operands o = makeOperands();
  std::printf("%-10s %12s %12s %12s %12s  (million operations per second)\n", "operation", "mode 0", "mode 1",
              "mode 2", "mode 3");
  struct Row {
    const char* name;
    // A plain function pointer, to which the captureless lambdas below convert; each widens its
    // 32- or 64-bit result for the shared sum.
    uint64_t (*run)(const Operands&, sf_ctxt_t*, size_t);
  } const rows[] = {
      {"f32_add", [](const Operands& o, sf_ctxt_t* c, size_t i) -> uint64_t { return f32_add(c, o.a32[i], o.b32[i]); }},
      {"f32_mul", [](const Operands& o, sf_ctxt_t* c, size_t i) -> uint64_t { return f32_mul(c, o.a32[i], o.b32[i]); }},
      {"f32_div", [](const Operands& o, sf_ctxt_t* c, size_t i) -> uint64_t { return f32_div(c, o.a32[i], o.b32[i]); }},
      {"f32_sqrt", [](const Operands& o, sf_ctxt_t* c, size_t i) -> uint64_t { return f32_sqrt(c, o.a32[i]); }},
      {"f64_add", [](const Operands& o, sf_ctxt_t* c, size_t i) -> uint64_t { return f64_add(c, o.a64[i], o.b64[i]); }},
      {"f64_mul", [](const Operands& o, sf_ctxt_t* c, size_t i) -> uint64_t { return f64_mul(c, o.a64[i], o.b64[i]); }},
      {"f64_div", [](const Operands& o, sf_ctxt_t* c, size_t i) -> uint64_t { return f64_div(c, o.a64[i], o.b64[i]); }},
      {"f64_sqrt", [](const Operands& o, sf_ctxt_t* c, size_t i) -> uint64_t { return f64_sqrt(c, o.a64[i]); }},
  };
  for (const Row& r : rows) {
    std::printf("%-10s", r.name);
    for (uint8_t mode = 0; mode < 4; ++mode) {
      // A fresh context for each of modes 0..3, built from 0 and the mode; one measurement reuses
      // it for all its calls.
      sf_ctxt_t ctx{0, mode};
      const double rate = opsPerSecond(ops, [&](size_t i) { return r.run(o, &ctx, i); });
      // Divided by 1e6 to match the header's units.
      std::printf(" %12.1f", rate / 1e6);
    }
    std::printf("\n");
  }
  return 0;
}
