// Comparison of the provider with an independent ARM model: unicorn's Cortex-R5F, loaded at
// run time (the test is skipped when libunicorn is missing). Each case runs one VFP
// instruction with FPSCR = RMode alone (FZ = DN = 0, cumulative bits clear) and compares
// the destination and FPSCR's cumulative bits, or NZCV for the comparisons.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "Fpu/fixed_point.h"
#include "Fpu/softfloat.h"
#include "fpu/ArmModel.h"
#include "fpu/Random.h"

using namespace fputest;

namespace {

// One case: the provider's result and flags, and the model's.
struct Outcome {
  // The provider's destination bits, widened to 64 bits for single-precision results; for the
  // comparisons, NZCV in the low four bits.
  uint64_t result;
  // Compared with FPSCR bits 0 to 4, which follow the same order: invalid 1, divide-by-zero 2,
  // overflow 4, underflow 8, inexact 16.
  uint8_t flags;
};

// Counts every case and collects a readable line for each mismatch, so one run reports all
// disagreements instead of stopping at the first.
class Comparison {
 public:
  void check(const std::string& what, Outcome ours, uint64_t armResult, uint32_t fpscr) {
    ++cases_;
    // The mask drops the input-denormal bit and NZCV, so neither takes part in the flag
    // comparison.
    uint8_t armFlags = uint8_t(fpscr & 0x1F);
    if (ours.result != armResult || ours.flags != armFlags)
      bad_.report(what + ": provider " + hex(ours.result) + " flags " + hex(ours.flags) +
                  ", model " + hex(armResult) + " flags " + hex(armFlags));
  }
  int mismatches() const { return bad_.count; }
  int cases() const { return cases_; }

 private:
  Mismatches bad_;
  int cases_ = 0;
};

// Single-operand cases pass 0 for b, and fixed-point cases pass the fraction-bit count, so every
// mismatch line has the same shape.
std::string describe(const char* name, uint64_t a, uint64_t b, int mode) {
  return std::string(name) + "(" + hex(a) + ", " + hex(b) + ") mode " + std::to_string(mode);
}

// Encodings with s0 = s1 op s2, d0 = d1 op d2, or s0/d0 from s1/d1.
struct Binary32 {
  const char* name;
  // An A32 encoding that reads s1 and s2 (or d1 and d2) and writes s0 (or d0), matching how the
  // loop loads operands.
  uint32_t insn;
  uint32_t (*op)(sf_ctxt_t*, uint32_t, uint32_t);
};
struct Binary64 {
  const char* name;
  uint32_t insn;
  uint64_t (*op)(sf_ctxt_t*, uint64_t, uint64_t);
};

// Each entry pairs an encoding with the provider routine that must give the same bits and flags.
const Binary32 kBinary32[] = {{"vadd.f32", 0xEE300A81, f32_add},
                              {"vsub.f32", 0xEE300AC1, f32_sub},
                              {"vmul.f32", 0xEE200A81, f32_mul},
                              {"vdiv.f32", 0xEE800A81, f32_div}};
const Binary64 kBinary64[] = {{"vadd.f64", 0xEE310B02, f64_add},
                              {"vsub.f64", 0xEE310B42, f64_sub},
                              {"vmul.f64", 0xEE210B02, f64_mul},
                              {"vdiv.f64", 0xEE810B02, f64_div}};

// VCMP and VCMPE: the handler's sequence of predicates gives NZCV.
template <class B>
Outcome compareFlags(bool (*eq)(sf_ctxt_t*, B, B), bool (*lt)(sf_ctxt_t*, B, B), B a, B b) {
  // Starts with no flags and mode 0, since a comparison never rounds; flags from every predicate
  // call accumulate in c.
  sf_ctxt_t c{0, 0};
  // Equal gives Z and C (6), less gives N (8), greater gives C (2), and unordered gives C and V
  // (3). For example, a = 1.0 and b = 2.0 makes eq false and lt(a, b) true, so the result is 8.
  uint64_t nzcv = eq(&c, a, b) ? 6 : lt(&c, a, b) ? 8 : lt(&c, b, a) ? 2 : 3;
  return {nzcv, c.exceptionFlags};
}

}  // namespace

TEST(FpuArmModel, MatchesCortexR5F) {
  ArmModel* arm = ArmModel::get();
  // Without the model there is nothing to compare against, so the test is skipped rather than
  // failed.
  if (!arm) GTEST_SKIP() << "libunicorn with a Cortex-R5F model is not available";

  Comparison cmp;
  // Fixed seeds make every case reproducible from its description.
  Operands<Fmt32> gen32(301);
  Operands<Fmt64> gen64(302);
  // Each iteration draws one pair per format, runs every operation in all four modes, and then
  // runs the comparisons once.
  for (int i = 0; i < 1500 * scale(); ++i) {
    uint32_t a, b;
    uint64_t c, d;
    gen32.pair(a, b);
    gen64.pair(c, d);
    // Mode uses FPSCR's RMode numbering (0 nearest, 1 up, 2 down, 3 zero), which the provider's
    // context uses as well.
    for (int mode = 0; mode < 4; ++mode) {
      // Runs op on a fresh context in this mode, so flags from earlier cases never carry over.
      auto with = [mode](auto op) {
        sf_ctxt_t ctx{0, uint8_t(mode)};
        uint64_t r = op(&ctx);
        return Outcome{r, ctx.exceptionFlags};
      };
      for (const Binary32& o : kBinary32) {
        // s0 and s1 alias d0, and s2 and s3 alias d1, so double-precision runs overwrite the
        // single operands; every instruction reloads its inputs.
        arm->setS(1, a);
        arm->setS(2, b);
        uint32_t fpscr = arm->run(o.insn, mode);
        cmp.check(describe(o.name, a, b, mode), with([&](sf_ctxt_t* x) { return o.op(x, a, b); }),
                  arm->getS(0), fpscr);
      }
      for (const Binary64& o : kBinary64) {
        arm->setD(1, c);
        arm->setD(2, d);
        uint32_t fpscr = arm->run(o.insn, mode);
        cmp.check(describe(o.name, c, d, mode), with([&](sf_ctxt_t* x) { return o.op(x, c, d); }),
                  arm->getD(0), fpscr);
      }

      // One operand from s1 or d1, result in s0 or d0.
      auto fromS = [&](const char* name, uint32_t insn, bool wide, uint32_t v, auto op) {
        arm->setS(1, v);
        uint32_t fpscr = arm->run(insn, mode);
        // wide selects d0 for double results; single results are read from s0 and compared with
        // the provider's zero-extended value.
        cmp.check(describe(name, v, 0, mode), with(op), wide ? arm->getD(0) : arm->getS(0), fpscr);
      };
      auto fromD = [&](const char* name, uint32_t insn, bool wide, uint64_t v, auto op) {
        arm->setD(1, v);
        uint32_t fpscr = arm->run(insn, mode);
        cmp.check(describe(name, v, 0, mode), with(op), wide ? arm->getD(0) : arm->getS(0), fpscr);
      };
      fromS("vsqrt.f32", 0xEEB10AE0, false, a, [&](sf_ctxt_t* x) { return f32_sqrt(x, a); });
      fromD("vsqrt.f64", 0xEEB10BC1, true, c, [&](sf_ctxt_t* x) { return f64_sqrt(x, c); });
      fromS("vcvt.f64.f32", 0xEEB70AE0, true, a, [&](sf_ctxt_t* x) { return f32_to_f64(x, a); });
      fromD("vcvt.f32.f64", 0xEEB70BC1, false, c, [&](sf_ctxt_t* x) { return f64_to_f32(x, c); });
      const uint8_t m = uint8_t(mode);
      // VCVT without R always rounds toward zero, matching the r_minMag routines, while VCVTR uses
      // the mode in FPSCR, passed as m.
      fromS("vcvt.s32.f32", 0xEEBD0AE0, false, a,
            [&](sf_ctxt_t* x) { return uint32_t(f32_to_i32_r_minMag(x, a, true)); });
      fromS("vcvtr.s32.f32", 0xEEBD0A60, false, a,
            [&](sf_ctxt_t* x) { return uint32_t(f32_to_i32(x, a, m, true)); });
      fromS("vcvt.u32.f32", 0xEEBC0AE0, false, a,
            [&](sf_ctxt_t* x) { return f32_to_ui32_r_minMag(x, a, true); });
      fromS("vcvtr.u32.f32", 0xEEBC0A60, false, a,
            [&](sf_ctxt_t* x) { return f32_to_ui32(x, a, m, true); });
      fromD("vcvt.s32.f64", 0xEEBD0BC1, false, c,
            [&](sf_ctxt_t* x) { return uint32_t(f64_to_i32_r_minMag(x, c, true)); });
      fromD("vcvtr.s32.f64", 0xEEBD0B41, false, c,
            [&](sf_ctxt_t* x) { return uint32_t(f64_to_i32(x, c, m, true)); });
      fromD("vcvt.u32.f64", 0xEEBC0BC1, false, c,
            [&](sf_ctxt_t* x) { return f64_to_ui32_r_minMag(x, c, true); });
      fromD("vcvtr.u32.f64", 0xEEBC0B41, false, c,
            [&](sf_ctxt_t* x) { return f64_to_ui32(x, c, m, true); });
      // Shifting the 64-bit operand right by 0 to 63 bits varies the integer's size; for example,
      // a shift of 40 leaves at most 24 significant bits.
      const uint32_t n = uint32_t(d >> gen64.below(64));
      fromS("vcvt.f32.s32", 0xEEB80AE0, false, n,
            [&](sf_ctxt_t* x) { return i32_to_f32(x, int32_t(n)); });
      fromS("vcvt.f32.u32", 0xEEB80A60, false, n, [&](sf_ctxt_t* x) { return ui32_to_f32(x, n); });

      // Fixed point in place (s0 or d0): to fixed rounds toward zero, from fixed by FPSCR.
      const int fb = 1 + int(gen32.below(32));
      // Fixed-point VCVT converts within one register, so the operand goes into s0 or d0 and the
      // result is read back from there. rmode is the provider's mode, separate from the FPSCR mode
      // the model runs with.
      auto inPlace = [&](const char* name, uint32_t base, bool wide, uint64_t v, int rmode,
                         auto op) {
        if (wide)
          arm->setD(0, v);
        else
          arm->setS(0, uint32_t(v));
        uint32_t fpscr = arm->run(fixedInsn(base, fb), mode);
        sf_ctxt_t ctx{0, uint8_t(rmode)};
        uint64_t r = op(&ctx);
        cmp.check(describe(name, v, uint64_t(fb), mode), {r, ctx.exceptionFlags},
                  wide ? arm->getD(0) : arm->getS(0), fpscr);
      };
      const int64_t n64 = int64_t(int32_t(n));  // the model converts the low 32 bits
      inPlace("vcvt.s32.f32 #fb", 0xEEBE0AC0, false, a, 3,
              [&](sf_ctxt_t* x) { return uint32_t(fpu::f32ToFixedS32(x, a, fb)); });
      inPlace("vcvt.u32.f32 #fb", 0xEEBF0AC0, false, a, 3,
              [&](sf_ctxt_t* x) { return fpu::f32ToFixedU32(x, a, fb); });
      // The expected d0 is the 32-bit result sign-extended to 64 bits; the unsigned variants below
      // zero-extend instead.
      inPlace("vcvt.s32.f64 #fb", 0xEEBE0BC0, true, c, 3,
              [&](sf_ctxt_t* x) { return uint64_t(int64_t(fpu::f64ToFixedS32(x, c, fb))); });
      inPlace("vcvt.u32.f64 #fb", 0xEEBF0BC0, true, c, 3,
              [&](sf_ctxt_t* x) { return uint64_t(fpu::f64ToFixedU32(x, c, fb)); });
      inPlace("vcvt.f32.s32 #fb", 0xEEBA0AC0, false, n, mode,
              [&](sf_ctxt_t* x) { return fpu::fixedS32ToF32(x, int32_t(n), fb); });
      inPlace("vcvt.f32.u32 #fb", 0xEEBB0AC0, false, n, mode,
              [&](sf_ctxt_t* x) { return fpu::fixedU32ToF32(x, n, fb); });
      // The 64-bit signed routine receives the same value as the 32-bit n, so its rounding and
      // flags must match the model's 32-bit conversion.
      inPlace("vcvt.f64.s32 #fb", 0xEEBA0BC0, true, uint64_t(n64), mode,
              [&](sf_ctxt_t* x) { return fpu::fixedS64ToF64(x, n64, fb); });
      inPlace("vcvt.f64.u32 #fb", 0xEEBB0BC0, true, n, mode,
              [&](sf_ctxt_t* x) { return fpu::fixedU64ToF64(x, n, fb); });
    }

    // Comparisons (no rounding).
    arm->setS(1, a);
    arm->setS(2, b);
    // vcmp writes no register, so vcmpe reuses the loaded operands; FPSCR >> 28 yields NZCV for
    // comparison with compareFlags.
    uint32_t fpscr = arm->run(0xEEF40A41, 0);
    cmp.check(describe("vcmp.f32", a, b, 0), compareFlags<uint32_t>(f32_eq, f32_lt_quiet, a, b),
              fpscr >> 28, fpscr);
    fpscr = arm->run(0xEEF40AC1, 0);
    cmp.check(describe("vcmpe.f32", a, b, 0),
              compareFlags<uint32_t>(f32_eq_signaling, f32_lt, a, b), fpscr >> 28, fpscr);
    // The double comparisons reload d1 and d2 because the single-precision operands occupy the
    // same register file.
    arm->setD(1, c);
    arm->setD(2, d);
    fpscr = arm->run(0xEEB41B42, 0);
    cmp.check(describe("vcmp.f64", c, d, 0), compareFlags<uint64_t>(f64_eq, f64_lt_quiet, c, d),
              fpscr >> 28, fpscr);
    fpscr = arm->run(0xEEB41BC2, 0);
    cmp.check(describe("vcmpe.f64", c, d, 0),
              compareFlags<uint64_t>(f64_eq_signaling, f64_lt, c, d), fpscr >> 28, fpscr);
  }
  // The case count is reported alongside the mismatch count, making the scale of a failure
  // visible.
  EXPECT_EQ(cmp.mismatches(), 0) << "of " << cmp.cases() << " cases";
}
