// The floating-point runtime operations on a processor object: FPSCR, FPEXC and
// the identification registers, the fold of flags into FPSCR with its trap, the
// fixed-point conversions (tables and unicorn's Cortex-R5F), bit-pattern tests,
// saturating narrowings, and which symbols the plug-in exports.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "fpu/ArmModel.h"
#include "fpu/Random.h"
#include "runtime/RuntimeFixture.h"

using namespace fputest;

namespace {

// Every test here works on the processor object `cpu` from the base fixture and sets each register
// it checks before checking it.
class FpRuntime : public rttest::RuntimeTest {};

// ---- FPSCR, FPEXC and the other registers.

struct BitField {
  // Printed with each failed expectation, so a mismatch names the FPSCR field it came from.
  const char* name;
  // Bit position in FPSCR; the expected register value is built from `1u << bit`.
  unsigned bit;
  bool (*get)(cpu_t*);
  void (*set)(cpu_t*, bool);
};

// Stringises the field name and pastes it into both accessor names, so FIELD(n, 31) becomes {"n",
// 31, emu__arm_getFpscr_n, emu__arm_setFpscr_n}.
#define FIELD(name, bit) {#name, bit, emu__arm_getFpscr_##name, emu__arm_setFpscr_##name}
// Holds only the one-bit fields. RMode, Stride and Len are tested separately, and bits 23, 19, 14,
// 13, 6 and 5 have no entry.
const BitField kFpscrBits[] = {
    FIELD(n, 31),   FIELD(z, 30),   FIELD(c, 29),   FIELD(v, 28),   FIELD(qc, 27),  FIELD(ahp, 26), FIELD(dn, 25),
    FIELD(fz, 24),  FIELD(ide, 15), FIELD(ixe, 12), FIELD(ufe, 11), FIELD(ofe, 10), FIELD(dze, 9),  FIELD(ioe, 8),
    FIELD(idc, 7),  FIELD(ixc, 4),  FIELD(ufc, 3),  FIELD(ofc, 2),  FIELD(dzc, 1),  FIELD(ioc, 0),
};
#undef FIELD

TEST_F(FpRuntime, FpscrSingleBitFields) {
  for (const BitField& f : kFpscrBits) {
    // Each field is checked against three backgrounds: all clear, all set and alternating. A
    // setter that disturbs a neighbouring bit, or a getter that reads the wrong one, fails on at
    // least one of them. For IOC (bit 0) on 0xA5A5A5A5, clearing must give 0xA5A5A5A4.
    for (uint32_t base : {0u, 0xFFFFFFFFu, 0xA5A5A5A5u}) {
      const uint32_t mask = 1u << f.bit;
      cpu->Fpscr = base;
      EXPECT_EQ(f.get(cpu), (base & mask) != 0) << f.name;
      f.set(cpu, true);
      EXPECT_EQ(cpu->Fpscr, base | mask) << f.name;
      EXPECT_TRUE(f.get(cpu)) << f.name;
      f.set(cpu, false);
      EXPECT_EQ(cpu->Fpscr, base & ~mask) << f.name;
      EXPECT_FALSE(f.get(cpu)) << f.name;
    }
  }
}

TEST_F(FpRuntime, FpscrMultiBitFields) {
  // The getter type is uint32_t, so the rmode accessor, which returns uint8_t, is wrapped in a
  // lambda to fit.
  struct Field {
    const char* name;
    unsigned shift, width;
    uint32_t (*get)(cpu_t*);
    void (*set)(cpu_t*, uint32_t);
  } const fields[] = {
      {"rmode", 22, 2, [](cpu_t* c) { return uint32_t{emu__arm_getFpscr_rmode(c)}; }, emu__arm_setFpscr_rmode},
      {"stride", 20, 2, emu__arm_getFpscr_stride, emu__arm_setFpscr_stride},
      {"len", 16, 3, emu__arm_getFpscr_len, emu__arm_setFpscr_len},
  };
  for (const Field& f : fields) {
    // Covers exactly the field's bits: rmode gives 3 << 22 = 0x00C00000 and len gives 7 << 16 =
    // 0x00070000.
    const uint32_t mask = ((1u << f.width) - 1) << f.shift;
    for (uint32_t base : {0u, 0xFFFFFFFFu}) {
      // Every value the field can hold is written, and the bits outside the mask must keep the
      // base pattern.
      for (uint32_t v = 0; v < (1u << f.width); ++v) {
        cpu->Fpscr = base;
        f.set(cpu, v);
        EXPECT_EQ(cpu->Fpscr, (base & ~mask) | (v << f.shift)) << f.name << " " << v;
        EXPECT_EQ(f.get(cpu), v) << f.name;
      }
    }
  }
  // Pins the rmode getter's return type, which is why the table above needs its lambda.
  static_assert(std::is_same_v<decltype(emu__arm_getFpscr_rmode(nullptr)), uint8_t>);
}

TEST_F(FpRuntime, FpscrGroups) {
  cpu->Fpscr = 0x12345678;
  EXPECT_EQ(emu__arm_getFpscr(cpu), 0x12345678u);
  emu__arm_setFpscr(cpu, 0xFFFFFFFF);
  EXPECT_EQ(cpu->Fpscr, 0xFFFFFFFFu);

  // N in bit 3 of the argument.
  emu__arm_setFpscr_nzcv(cpu, 0xA);
  // 0xA is 1010, which sets N and C and clears Z and V. Only the top nibble changes.
  EXPECT_EQ(cpu->Fpscr, 0xAFFFFFFFu);
  emu__arm_setFpscr_nzcv(cpu, 0x6);
  EXPECT_EQ(cpu->Fpscr, 0x6FFFFFFFu);

  // Cumulative group: bits 7 and 4..0; trap-enable group: bits 15 and 12..8, moved down.
  cpu->Fpscr = 0xFFFFFFFF;
  // Bits 7 and 4..0 pack to 0x80 | 0x1F = 0x9F. The enable group is read from bits 15 and 12..8,
  // shifted down by 8, to the same pattern.
  EXPECT_EQ(emu__arm_getFpscr_cexc(cpu), 0x9F);
  EXPECT_EQ(emu__arm_getFpscr_texc(cpu), 0x9F);
  emu__arm_setFpscr_cexc(cpu, 0);
  // Only the accessor's bits are cleared. In the low byte, 0xFF becomes 0x60.
  EXPECT_EQ(cpu->Fpscr, 0xFFFFFF60u) << "bits 6 and 5 kept";
  emu__arm_setFpscr_texc(cpu, 0);
  EXPECT_EQ(cpu->Fpscr, 0xFFFF6060u) << "bits 14 and 13 kept";
  cpu->Fpscr = 0;
  emu__arm_setFpscr_cexc(cpu, 0x91);
  emu__arm_setFpscr_texc(cpu, 0x12);
  // 0x91 sets bits 7 and 0. 0x12 lands on bits 12 and 9 as 0x1200.
  EXPECT_EQ(cpu->Fpscr, 0x00001291u);
  EXPECT_EQ(emu__arm_getFpscr_cexc(cpu), 0x91);
  EXPECT_EQ(emu__arm_getFpscr_texc(cpu), 0x12);
  cpu->Fpscr = 0x00006060;  // only the bits without an accessor
  EXPECT_EQ(emu__arm_getFpscr_cexc(cpu), 0);
  EXPECT_EQ(emu__arm_getFpscr_texc(cpu), 0);

  cpu->Fpscr = 0xF0F0F0F0;
  // Bits under the mask are cleared and the value is then ORed in. The low byte goes 0xF0 & 0x60 =
  // 0x60, then 0x60 | 0x05 = 0x65.
  emu__arm_setFpscr_cexc_imask(cpu, 0x05, 0x9F);
  EXPECT_EQ(cpu->Fpscr, 0xF0F0F065u);
  // With an empty mask nothing is cleared and 0x10 is simply added: 0x65 becomes 0x75.
  emu__arm_setFpscr_cexc_imask(cpu, 0x10, 0x00);
  EXPECT_EQ(cpu->Fpscr, 0xF0F0F075u);
}

TEST_F(FpRuntime, StandardValueAndReset) {
  const struct {
    uint32_t fpscr, standard;
  } cases[] = {{0xFFFFFFFF, 0x07000000}, {0, 0x03000000}, {0x04C00000, 0x07000000}, {0x03C0009F, 0x03000000}};
  // As these cases show, the standard value keeps only bit 26 of FPSCR and always sets bits 25 and
  // 24. RMode and the cumulative bits are dropped, so 0x04C00000 gives 0x07000000.
  for (const auto& c : cases) {
    cpu->Fpscr = c.fpscr;
    EXPECT_EQ(emu__arm_getStandardFPSCRValue(cpu), c.standard) << std::hex << c.fpscr;
    // Computing the standard value only reads FPSCR.
    EXPECT_EQ(cpu->Fpscr, c.fpscr);
  }
  cpu->Fpscr = 0x1234;
  cpu->Fpexc = 0x40000000;
  cpu->Fpinst = 0xEE300A00;
  // The reset call must leave FPSCR, FPEXC and FPINST as they were.
  emu__arm_setFpReset(cpu);
  EXPECT_EQ(cpu->Fpscr, 0x1234u);
  EXPECT_EQ(cpu->Fpexc, 0x40000000u);
  EXPECT_EQ(cpu->Fpinst, 0xEE300A00u);
}

TEST_F(FpRuntime, FpexcAndIdentificationRegisters) {
  cpu->Fpexc = 0x0000ABCD;
  EXPECT_FALSE(emu__arm_getFpexc_en(cpu));
  EXPECT_FALSE(emu__arm_getFpexc_ex(cpu));
  // EN is bit 30 and EX is bit 31. The low half, 0xABCD, must come through every call untouched.
  emu__arm_setFpexc_en(cpu, true);
  EXPECT_EQ(cpu->Fpexc, 0x4000ABCDu);
  EXPECT_TRUE(emu__arm_getFpexc_en(cpu));
  emu__arm_setFpexc_ex(cpu, true);
  EXPECT_EQ(cpu->Fpexc, 0xC000ABCDu);
  EXPECT_TRUE(emu__arm_getFpexc_ex(cpu));
  emu__arm_setFpexc_en(cpu, false);
  EXPECT_EQ(emu__arm_getFpexc(cpu), 0x8000ABCDu);
  emu__arm_setFpexc_ex(cpu, false);
  EXPECT_EQ(cpu->Fpexc, 0x0000ABCDu);
  emu__arm_setFpexc(cpu, 0xFFFFFFFF);
  EXPECT_EQ(cpu->Fpexc, 0xFFFFFFFFu) << "other bits stored as written";

  // The values set at construction, read through the accessors.
  EXPECT_EQ(emu__arm_getFpsid(cpu), 0x41040000u);
  EXPECT_EQ(emu__arm_getMvfr0(cpu), 0x10111220u);
  EXPECT_EQ(emu__arm_getMvfr1(cpu), 0x10000011u);
  // The getters read the fields each time they are called, so direct writes show up at once.
  cpu->Fpsid = 1;
  cpu->Mvfr0 = 2;
  cpu->Mvfr1 = 3;
  EXPECT_EQ(emu__arm_getFpsid(cpu), 1u);
  EXPECT_EQ(emu__arm_getMvfr0(cpu), 2u);
  EXPECT_EQ(emu__arm_getMvfr1(cpu), 3u);

  emu__arm_setFpinst(cpu, 0xEEB00A40);
  EXPECT_EQ(cpu->Fpinst, 0xEEB00A40u);
  EXPECT_EQ(emu__arm_getFpinst(cpu), 0xEEB00A40u);
}

// ---- The fold.

constexpr uint32_t kInstr = 0xEE300A81;  // vadd.f32 s0, s1, s2
// The fold tests expect FPSCR to equal `before | flag`. That only holds if each softfloat flag has
// the same value as its cumulative FPSCR bit, and its enable bit lies 8 places higher.
constexpr uint8_t kFlags[] = {softfloat_flag_invalid, softfloat_flag_infinite, softfloat_flag_overflow,
                              softfloat_flag_underflow, softfloat_flag_inexact};

// Runs the fold; answers the jump code (NoJump when it returned).
int fold(cpu_t* cpu, uint8_t flags) {
  // The rounding mode is 0. Only the flags reach the fold.
  sf_ctxt_t ctx{flags, 0};
  // The instruction word is passed along so that a trap can store it in FPINST.
  return rttest::jumpCode(cpu, [&] { emu__arm_raisePendingFPExceptions(cpu, &ctx, kInstr); });
}

TEST_F(FpRuntime, FoldOrsFlagsIntoCumulativeBitsWhenTrapsAreDisabled) {
  for (uint8_t flag : kFlags) {
    // None of these values sets a bit in 15..8, so no trap is enabled. They also already hold
    // RMode, FZ, DN, IDC or some cumulative bits, and those must survive the OR.
    for (uint32_t before : {0x03C00000u, 0xF3C0009Fu, 0x00000080u, 0x00000011u}) {
      cpu->Fpscr = before;
      cpu->Fpinst = 0x1111;
      EXPECT_EQ(fold(cpu, flag), rttest::NoJump) << int(flag);
      EXPECT_EQ(cpu->Fpscr, before | flag) << std::hex << "flag " << int(flag) << " before " << before;
      // With traps disabled, FPINST must not be written.
      EXPECT_EQ(cpu->Fpinst, 0x1111u);
    }
  }
  // All five at once; a trap enabled for an exception that was not raised does nothing.
  cpu->Fpscr = 0x00001000;
  // 0x0F is everything except inexact. The only enabled trap is IXE (bit 12), so the fold must
  // return normally, giving 0x100F.
  EXPECT_EQ(fold(cpu, 0x0F), rttest::NoJump);
  EXPECT_EQ(cpu->Fpscr, 0x0000100Fu);
}

TEST_F(FpRuntime, CumulativeBitsStayUntilFpscrIsWritten) {
  // An inexact result followed by an exact one and by an operation without flags.
  cpu->Fpscr = 0;
  // The flags build up: 0x10, then nothing, then 0x01, which leaves 0x11. A fold with no flags
  // clears nothing.
  fold(cpu, softfloat_flag_inexact);
  fold(cpu, 0);
  fold(cpu, softfloat_flag_invalid);
  EXPECT_EQ(cpu->Fpscr, 0x11u) << "IXC and IOC both recorded";
  // IDC is left alone while IDE is clear.
  cpu->Fpscr = 0x80;
  fold(cpu, 0);
  EXPECT_EQ(cpu->Fpscr, 0x80u);
  // Only a write clears them.
  emu__arm_setFpscr(cpu, 0);
  EXPECT_EQ(emu__arm_getFpscr_cexc(cpu), 0);
}

TEST_F(FpRuntime, FoldTrapsOnEveryEnabledException) {
  for (uint8_t flag : kFlags) {
    // Set again on every pass, because each trap switches the mode to 0x1B.
    emu__arm_setCpsr(cpu, 0x1F);  // System mode
    cpu->GPRs[15] = 0x2000;
    cpu->Super.Steps = 7;
    cpu->Super.Cycles = 100;
    // The enable bit is the flag shifted up by 8. For overflow (4) this gives 0x00C00000 | 0x400 |
    // 0x80 = 0x00C00480.
    const uint32_t before = 0x00C00000u | (uint32_t{flag} << 8) | 0x80;
    cpu->Fpscr = before;
    cpu->Fpinst = 0;
    EXPECT_EQ(fold(cpu, flag | softfloat_flag_inexact), 1) << "re-entry code 0 arrives as 1";
    EXPECT_EQ(cpu->Fpinst, kInstr) << int(flag);
    // The flags are ORed into FPSCR before control leaves for the trap.
    EXPECT_EQ(cpu->Fpscr, before | flag | softfloat_flag_inexact) << "the raised flags are recorded";
    EXPECT_EQ(cpu->Cpsr & 0x1F, 0x1Bu) << "undefined-instruction exception taken";
    // PC goes to 0x04 and the counters move by one step and four cycles, as this test expects.
    EXPECT_EQ(cpu->GPRs[15], 0x04u);
    EXPECT_EQ(cpu->Super.Steps, 8);
    EXPECT_EQ(cpu->Super.Cycles, 104);
  }
  // IDE enabled: no flag reports an input denormal, so no trap.
  cpu->Fpscr = 0x00008000;
  // 0x1F sets all five cumulative bits. Only IDE among the enables is set, and no flag corresponds
  // to it.
  EXPECT_EQ(fold(cpu, 0x1F), rttest::NoJump);
  EXPECT_EQ(cpu->Fpscr, 0x0000801Fu);
}

// ---- Fixed-point conversions.

constexpr uint32_t kRM(int mode) { return uint32_t(mode) << 22; }

// The order matters: every To* kind comes before FromU32. The comparisons `kind < FromU32` and
// `kind >= FromU32` split the kinds into to-fixed and from-fixed.
enum Kind { ToU32, ToS32, ToU64, ToS64, FromU32, FromS32, FromU64, FromS64 };

// One conversion through the runtime operation of its kind; results as raw bits.
uint64_t convert(cpu_t* cpu, sf_ctxt_t* ctx, Kind kind, uint64_t op, int fb, bool forced, bool fpscr) {
  // Results are widened to 64 bits. The s64 result is reinterpreted as unsigned, and FromS32 reads
  // the low 32 bits of op as signed.
  switch (kind) {
    case ToU32: return emu__arm_FPToFixed_u32(cpu, ctx, uint32_t(op), fb, forced, fpscr);
    case ToS32: return emu__arm_FPToFixed_s32(cpu, ctx, uint32_t(op), fb, forced, fpscr);
    case ToU64: return emu__arm_FPToFixed_u64(cpu, ctx, op, fb, forced, fpscr);
    case ToS64: return uint64_t(emu__arm_FPToFixed_s64(cpu, ctx, op, fb, forced, fpscr));
    case FromU32: return emu__arm_FixedToFP_u32(cpu, ctx, uint32_t(op), fb, forced, fpscr);
    case FromS32: return emu__arm_FixedToFP_s32(cpu, ctx, int32_t(uint32_t(op)), fb, forced, fpscr);
    case FromU64: return emu__arm_FixedToFP_u64(cpu, ctx, op, fb, forced, fpscr);
    case FromS64: return emu__arm_FixedToFP_s64(cpu, ctx, int64_t(op), fb, forced, fpscr);
  }
  // Reached only with a value outside Kind. It answers 0.
  return 0;
}

// What each conversion's flags mean: invalid only for NaN or out of range (saturated),
// inexact only for an inexact in-range result, nothing from the scaling itself.
TEST_F(FpRuntime, FixedPointConversionTable) {
  const uint8_t I = softfloat_flag_invalid, X = softfloat_flag_inexact;
  // Worked rows: "1.5 fb 1" gives 1.5 × 2 = 3 exactly. "0.5 fb 32" gives 2^31 = 0x80000000. "-0.25
  // fb 1" gives -0.5, which rounds toward zero to 0 and is only inexact. "-1.0 fb 1" gives -2,
  // which saturates to 0 with invalid. The 64-bit-source kinds saturate to a 32-bit range, so
  // "5e9" gives 0xFFFFFFFF.
  const struct {
    const char* what;
    Kind kind;
    uint64_t op;
    int fb;
    uint64_t result;
    uint8_t flags;
  } cases[] = {
      {"1.5 fb 1", ToU32, 0x3FC00000, 1, 3, 0},
      {"-1.0", ToU32, 0xBF800000, 1, 0, I},
      {"-0.25 fb 1", ToU32, 0xBE800000, 1, 0, X},
      {"-1.5", ToU32, 0xBFC00000, 0, 0, I},
      {"NaN", ToU32, 0x7FC00000, 1, 0, I},
      {"signalling NaN", ToU32, 0xFF800001, 4, 0, I},
      {"+inf", ToU32, 0x7F800000, 1, 0xFFFFFFFF, I},
      {"0.5 fb 32", ToU32, 0x3F000000, 32, 0x80000000, 0},
      {"largest finite fb 32", ToU32, 0x7F7FFFFF, 32, 0xFFFFFFFF, I},
      {"smallest subnormal fb 32", ToU32, 0x00000001, 32, 0, X},
      {"-2.5", ToS32, 0xC0200000, 0, 0xFFFFFFFE, X},
      {"-1.0 fb 31", ToS32, 0xBF800000, 31, 0x80000000, 0},
      {"1.0 fb 31", ToS32, 0x3F800000, 31, 0x7FFFFFFF, I},
      {"-inf", ToS32, 0xFF800000, 0, 0x80000000, I},
      {"5e9", ToU64, 0x41F2A05F20000000, 0, 0xFFFFFFFF, I},
      {"2^32 - 1", ToU64, 0x41EFFFFFFFE00000, 0, 0xFFFFFFFF, 0},
      {"0.75 fb 32", ToU64, 0x3FE8000000000000, 32, 0xC0000000, 0},
      {"largest finite fb 32", ToU64, 0x7FEFFFFFFFFFFFFF, 32, 0xFFFFFFFF, I},
      {"-1.5", ToS64, 0xBFF8000000000000, 0, 0xFFFFFFFFFFFFFFFF, X},
      {"-2^31", ToS64, 0xC1E0000000000000, 0, 0xFFFFFFFF80000000, 0},
      {"-5e9", ToS64, 0xC1F2A05F20000000, 0, 0xFFFFFFFF80000000, I},
      {"smallest subnormal fb 32", ToS64, 1, 32, 0, X},
      {"NaN", ToS64, 0xFFF8000000000001, 3, 0, I},
      {"3 fb 1", FromU32, 3, 1, 0x3FC00000, 0},
      {"0", FromU32, 0, 7, 0, 0},
      {"1 fb 32", FromU32, 1, 32, 0x2F800000, 0},
      {"2^32 - 1", FromU32, 0xFFFFFFFF, 0, 0x4F800000, X},
      {"-3 fb 1", FromS32, uint32_t(-3), 1, 0xBFC00000, 0},
      {"-2^31 fb 31", FromS32, 0x80000000, 31, 0xBF800000, 0},
      {"0", FromS32, 0, 0, 0, 0},
      {"1 fb 31", FromU64, 1, 31, 0x3E00000000000000, 0},
      {"1 fb 32", FromU64, 1, 32, 0x3DF0000000000000, 0},
      {"2^64 - 1", FromU64, ~uint64_t{0}, 0, 0x43F0000000000000, X},
      {"-2^63 fb 32", FromS64, 0x8000000000000000, 32, 0xC1E0000000000000, 0},
      {"0", FromS64, 0, 5, 0, 0},
  };
  // The forced rounding mode makes FPSCR.RMode irrelevant.
  for (int mode = 0; mode < 4; ++mode) {
    for (const auto& c : cases) {
      // FZ and DN are set along with every cumulative bit, and RMode takes all four values. The
      // forced mode has to hide all of it.
      cpu->Fpscr = kRM(mode) | 0x0300009F;
      // 0x55 is neither 0 nor 3. The roundingMode check below therefore proves the conversion
      // wrote the field itself: 3 (toward zero) to fixed, 0 from fixed.
      sf_ctxt_t ctx{0, 0x55};
      const uint64_t r = convert(cpu, &ctx, c.kind, c.op, c.fb, true, true);
      EXPECT_EQ(r, c.result) << c.what << " kind " << c.kind << " mode " << mode;
      EXPECT_EQ(ctx.exceptionFlags, c.flags) << c.what << " kind " << c.kind << " mode " << mode;
      EXPECT_EQ(ctx.roundingMode, c.kind < FromU32 ? 3 : 0) << c.what;
      // The conversions report only through ctx. Recording flags in FPSCR is the fold's job.
      EXPECT_EQ(cpu->Fpscr, kRM(mode) | 0x0300009F) << "FPSCR is not written";
    }
  }
}

// Traced for 2.5: mode 0 rounds half to even and gives 2; mode 1 gives 3 (upward); mode 2 gives 2
// (downward); mode 3 gives 2 (toward zero). For -2.5 the results are -2, -2, -3 and -2.
TEST_F(FpRuntime, FixedPointRoundingModeSources) {
  // 2.5 and -2.5 to signed fixed point (fb 0), unforced: FPSCR's mode or the standard
  // value's (to nearest).
  const int32_t pos[4] = {2, 3, 2, 2}, neg[4] = {-2, -2, -3, -2};
  for (int mode = 0; mode < 4; ++mode) {
    cpu->Fpscr = kRM(mode);
    // The ctx starts with the infinite flag set. The check after the s64 call shows that
    // conversions add flags rather than replace them.
    sf_ctxt_t ctx{softfloat_flag_infinite, 0};
    EXPECT_EQ(int32_t(emu__arm_FPToFixed_s32(cpu, &ctx, 0x40200000, 0, false, true)), pos[mode]) << mode;
    EXPECT_EQ(ctx.roundingMode, mode);
    EXPECT_EQ(emu__arm_FPToFixed_s64(cpu, &ctx, 0xC004000000000000, 0, false, true), neg[mode]) << mode;
    EXPECT_EQ(ctx.exceptionFlags, softfloat_flag_infinite | softfloat_flag_inexact) << "flags are added";
    // With fpscr false and forced false, the mode comes from the standard value, which is to
    // nearest whatever ctx or FPSCR holds. So -3.5 goes to the even -4.
    sf_ctxt_t std{0, 3};
    EXPECT_EQ(int32_t(emu__arm_FPToFixed_s32(cpu, &std, 0x40200000, 0, false, false)), 2) << mode;
    EXPECT_EQ(emu__arm_FPToFixed_s64(cpu, &std, 0xC00C000000000000, 0, false, false), -4) << "-3.5 to nearest";
    EXPECT_EQ(std.roundingMode, 0);
    sf_ctxt_t zero{0, 0};
    // Forced wins even when fpscr is false: 3.5 becomes 3 and the mode is 3.
    EXPECT_EQ(emu__arm_FPToFixed_u32(cpu, &zero, 0x40600000, 0, true, false), 3u) << "3.5 towards zero";
    EXPECT_EQ(zero.roundingMode, 3);

    // 2^24 + 1 to single precision: to nearest gives 2^24, up gives 2^24 + 2.
    const uint32_t up = 0x4B800001, down = 0x4B800000;
    // 2^24 + 1 falls halfway between 2^24 and 2^24 + 2. Only mode 1 (upward) leaves the even
    // neighbour 0x4B800000.
    const uint32_t single[4] = {down, up, down, down};
    sf_ctxt_t f{0, 0};
    EXPECT_EQ(emu__arm_FixedToFP_u32(cpu, &f, 0x01000001, 0, false, true), single[mode]) << mode;
    EXPECT_EQ(f.roundingMode, mode);
    // For the negative value, only mode 2 (downward) goes to -(2^24 + 2), which is 0xCB800001.
    const uint32_t negative[4] = {0xCB800000, 0xCB800000, 0xCB800001, 0xCB800000};
    EXPECT_EQ(emu__arm_FixedToFP_s32(cpu, &f, -0x01000001, 0, false, true), negative[mode]) << mode;
    EXPECT_EQ(f.exceptionFlags, softfloat_flag_inexact);
    sf_ctxt_t s{0, 0};
    EXPECT_EQ(emu__arm_FixedToFP_u64(cpu, &s, (uint64_t{1} << 53) + 1, 0, false, false), 0x4340000000000000u)
        << "standard value: to nearest";
    // 2^53 + 3 lies halfway between 2^53 + 2 and 2^53 + 4. To nearest picks the even significand,
    // giving -(2^53 + 4) = 0xC340000000000002.
    EXPECT_EQ(emu__arm_FixedToFP_s64(cpu, &s, -((int64_t{1} << 53) + 3), 0, false, false), 0xC340000000000002u);
    EXPECT_EQ(s.roundingMode, 0);
  }
  // Zero from fixed point is +0 in every mode.
  for (int mode = 0; mode < 4; ++mode) {
    cpu->Fpscr = kRM(mode);
    sf_ctxt_t ctx{0, 0};
    // The result must be +0 (all bits clear) even in mode 2, with no flags.
    EXPECT_EQ(emu__arm_FixedToFP_s32(cpu, &ctx, 0, 3, false, true), 0u);
    EXPECT_EQ(emu__arm_FixedToFP_s64(cpu, &ctx, 0, 3, false, true), 0u);
    EXPECT_EQ(ctx.exceptionFlags, 0);
  }
}

// Counts outside 0..32 (the 16-bit forms can pass negative ones) give defined results.
TEST_F(FpRuntime, FixedPointFractionBitsOutOfRange) {
  // Worked rows: 1.0 with fb -1 is 0.5, which goes to 0 and is inexact. 3 with fb -1 is 3 × 2 =
  // 6.0 = 0x40C00000. With fb INT_MAX a 1 underflows to +0 with underflow and inexact. With fb
  // INT_MIN it overflows to +inf with overflow and inexact.
  const uint8_t I = softfloat_flag_invalid, X = softfloat_flag_inexact, U = softfloat_flag_underflow,
                O = softfloat_flag_overflow;
  const struct {
    const char* what;
    int fb;
    bool toFixed;
    uint32_t op, result;
    uint8_t flags;
  } cases[] = {
      {"1.0 fb -1", -1, true, 0x3F800000, 0, X},
      {"3.0 fb -1", -1, true, 0x40400000, 1, X},
      {"1.0 fb 33", 33, true, 0x3F800000, 0xFFFFFFFF, I},
      {"2^-40 fb 40", 40, true, 0x2B800000, 1, 0},
      {"1.0 fb INT_MIN", INT_MIN, true, 0x3F800000, 0, X},
      {"1.0 fb INT_MAX", INT_MAX, true, 0x3F800000, 0xFFFFFFFF, I},
      {"0 fb INT_MAX", INT_MAX, true, 0, 0, 0},
      {"from 3 fb -1", -1, false, 3, 0x40C00000, 0},
      {"from 1 fb 40", 40, false, 1, 0x2B800000, 0},
      {"from 1 fb INT_MAX", INT_MAX, false, 1, 0, U | X},
      {"from 1 fb INT_MIN", INT_MIN, false, 1, 0x7F800000, O | X},
  };
  // FPSCR is cleared, and every call below is forced, so its RMode plays no part.
  cpu->Fpscr = 0;
  for (const auto& c : cases) {
    sf_ctxt_t ctx{0, 0};
    // Forced to-fixed rounds toward zero. Forced from-fixed rounds to nearest, as the table test
    // showed.
    const uint32_t r = c.toFixed ? emu__arm_FPToFixed_u32(cpu, &ctx, c.op, c.fb, true, true)
                                 : emu__arm_FixedToFP_u32(cpu, &ctx, c.op, c.fb, true, true);
    EXPECT_EQ(r, c.result) << c.what;
    EXPECT_EQ(ctx.exceptionFlags, c.flags) << c.what;
  }
}

// The conversions and the fold against unicorn's Cortex-R5F running the 32-bit VCVT
// fixed-point forms in place, from FPSCR = RMode | some cumulative bits (FZ = DN = 0).
// To fixed rounds towards zero as the handlers ask. From fixed: with round_to_nearest
// false the mode is FPSCR's, as in the architecture; with true (what the handlers pass)
// the result is the model's in mode 0 whatever FPSCR.RMode holds.
TEST_F(FpRuntime, FixedPointMatchesCortexR5F) {
  ArmModel* arm = ArmModel::get();
  // get answers null when the model can't be loaded, and the test is then skipped rather than
  // failed.
  if (!arm) GTEST_SKIP() << "libunicorn with a Cortex-R5F model is not available";

  Operands<Fmt32> gen32(501);
  Operands<Fmt64> gen64(502);
  Mismatches bad;
  int cases = 0;
  // Counts each comparison, so the final message gives the total, and reports a case when the
  // value or FPSCR differs.
  auto compare = [&](const std::string& what, uint64_t ours, uint64_t model, uint32_t ourFpscr, uint32_t modelFpscr) {
    ++cases;
    if (ours != model || ourFpscr != modelFpscr)
      bad.report(what + ": runtime " + hex(ours) + " fpscr " + hex(ourFpscr) + ", model " + hex(model) + " fpscr " +
                 hex(modelFpscr));
  };

  for (int i = 0; i < 600 * scale(); ++i) {
    // The fraction bits run from 1 to 32, the range the 32-bit VCVT fixed-point forms accept.
    const int fb = 1 + int(gen32.below(32));
    // Near the saturation limits for this fb, or anything.
    const uint32_t a = gen32.coin() ? gen32.any() : gen32.near(127 + 31 - fb, 3);
    // The same limit in the double format's bias.
    const uint64_t d = gen64.coin() ? gen64.any() : gen64.near(1023 + 31 - fb, 3);
    // Shifting the 64 random bits right by 0..63 before truncating yields small and large
    // magnitudes alike.
    const uint32_t n = uint32_t(gen64.bits() >> gen64.below(64));
    // Both sides start with the same IOC..IXC bits. The fold must keep them, as the model does.
    const uint32_t sticky = uint32_t(gen32.bits()) & 0x1F;  // cumulative bits already set
    for (int mode = 0; mode < 4; ++mode) {
      const std::string tail = " fb " + std::to_string(fb) + " mode " + std::to_string(mode) + " sticky " + hex(sticky);

      // The runtime conversion and the fold as a handler does them; the model's VCVT in
      // place on s0 or d0 with FPSCR.RMode = modelMode.
      auto check = [&](const char* name, uint32_t base, bool wide, Kind kind, uint64_t v, bool forced,
                       int modelMode) {
        // FZ, DN and every trap enable are clear, so the fold below must return normally.
        cpu->Fpscr = kRM(mode) | sticky;
        // The ctx takes FPSCR's mode, as a handler passes it in.
        sf_ctxt_t ctx{0, emu__arm_getFpscr_rmode(cpu)};
        const uint64_t r = convert(cpu, &ctx, kind, v, fb, forced, true);
        EXPECT_EQ(fold(cpu, ctx.exceptionFlags), rttest::NoJump);
        if (wide)
          arm->setD(0, v);
        else
          arm->setS(0, uint32_t(v));
        const uint32_t fpscr = arm->run(fixedInsn(base, fb), modelMode, sticky);
        compare(std::string(name) + (forced && kind >= FromU32 ? " nearest(" : "(") + hex(v) + ")" + tail, r,
                wide ? arm->getD(0) : arm->getS(0), cpu->Fpscr & ~0x00C00000u, fpscr & ~0x00C00000u);
      };
      // To-fixed calls are always forced, and the model runs in FPSCR's mode, because VCVT to
      // fixed rounds toward zero either way.
      check("vcvt.s32.f32", 0xEEBE0AC0, false, ToS32, a, true, mode);
      check("vcvt.u32.f32", 0xEEBF0AC0, false, ToU32, a, true, mode);
      check("vcvt.s32.f64", 0xEEBE0BC0, true, ToS64, d, true, mode);
      check("vcvt.u32.f64", 0xEEBF0BC0, true, ToU64, d, true, mode);
      // The model converts the low 32 bits of Dd: give it the extended 32-bit value.
      const uint64_t sn = uint64_t(int64_t(int32_t(n)));
      for (bool nearest : {false, true}) {
        // A forced from-fixed conversion rounds to nearest, so the model is run in mode 0 to match
        // it.
        const int modelMode = nearest ? 0 : mode;
        check("vcvt.f32.s32", 0xEEBA0AC0, false, FromS32, n, nearest, modelMode);
        check("vcvt.f32.u32", 0xEEBB0AC0, false, FromU32, n, nearest, modelMode);
        check("vcvt.f64.s32", 0xEEBA0BC0, true, FromS64, sn, nearest, modelMode);
        // The unsigned form gets n zero-extended instead.
        check("vcvt.f64.u32", 0xEEBB0BC0, true, FromU64, n, nearest, modelMode);
      }
    }
  }
  EXPECT_EQ(bad.count, 0) << "of " << cases << " cases";
}

// The cumulative bits against the model across an operation sequence: with every trap
// disabled, an inexact VADD followed by an exact one leaves IXC set.
TEST_F(FpRuntime, CumulativeBitsMatchCortexR5F) {
  ArmModel* arm = ArmModel::get();
  if (!arm) GTEST_SKIP() << "libunicorn with a Cortex-R5F model is not available";
  arm->setS(1, 0x3F800000);  // 1.0
  arm->setS(2, 0x33800000);  // 2^-24: 1.0 + 2^-24 is inexact
  // Starts from no cumulative bits.
  const uint32_t afterInexact = arm->run(kInstr, 0);
  arm->setS(2, 0x3F800000);  // 1.0 + 1.0 is exact
  // The second VADD starts with the bits the first one left, as it would in a real instruction
  // sequence.
  const uint32_t afterExact = arm->run(kInstr, 0, afterInexact & 0x9F);
  EXPECT_EQ(afterInexact & 0x9F, 0x10u);
  EXPECT_EQ(afterExact & 0x9F, 0x10u);

  cpu->Fpscr = 0;
  fold(cpu, softfloat_flag_inexact);
  // The fold has to reproduce the model's whole FPSCR, not just the cumulative bits.
  EXPECT_EQ(cpu->Fpscr, afterInexact);
  fold(cpu, 0);
  EXPECT_EQ(cpu->Fpscr, afterExact);
}

// ---- Bit-pattern tests and saturating narrowings.

TEST(FpRuntimePure, BitPatternTests) {
  const struct {
    uint32_t bits;
    bool nan, inf, zero;
  } singles[] = {
      {0x00000000, false, false, true}, {0x80000000, false, false, true}, {0x00000001, false, false, false},
      {0x7F800000, false, true, false}, {0xFF800000, false, true, false}, {0x7F800001, true, false, false},
      {0xFFC00000, true, false, false}, {0x7F7FFFFF, false, false, false}, {0x7FFFFFFF, true, false, false},
  };
  // 0x7FFFFFFF is a NaN, while 0x7F7FFFFF, one below the infinity exponent, is the largest finite
  // value.
  for (const auto& c : singles) {
    EXPECT_EQ(f32_isNan(c.bits), c.nan) << std::hex << c.bits;
    EXPECT_EQ(f32_isInf(c.bits), c.inf) << std::hex << c.bits;
    EXPECT_EQ(f32_isZero(c.bits), c.zero) << std::hex << c.bits;
  }
  const struct {
    uint64_t bits;
    bool nan, inf, zero;
  } doubles[] = {
      {0, false, false, true},
      {0x8000000000000000, false, false, true},
      {1, false, false, false},
      {0x7FF0000000000000, false, true, false},
      {0xFFF0000000000000, false, true, false},
      {0x7FF0000000000001, true, false, false},
      {0xFFF8000000000000, true, false, false},
      {0x7FEFFFFFFFFFFFFF, false, false, false},
      {0x000000007F800000, false, false, false},  // a single's infinity in the low word
  };
  // The last double entry checks that the tests look at the double's own exponent field, not at a
  // single's pattern sitting in the low word.
  for (const auto& c : doubles) {
    EXPECT_EQ(f64_isNan(c.bits), c.nan) << std::hex << c.bits;
    EXPECT_EQ(f64_isInf(c.bits), c.inf) << std::hex << c.bits;
    EXPECT_EQ(f64_isZero(c.bits), c.zero) << std::hex << c.bits;
  }
}

TEST(FpRuntimePure, SaturatingNarrowings) {
  const struct {
    int64_t in;
    int32_t s32;
    bool s32sat;
    int32_t s16;
    bool s16sat;
    uint32_t u32;
    bool u32sat;
    uint32_t u16;
    bool u16sat;
  } cases[] = {
      {0, 0, false, 0, false, 0, false, 0, false},
      {-1, -1, false, -1, false, 0, true, 0, true},
      {0x7FFF, 0x7FFF, false, 0x7FFF, false, 0x7FFF, false, 0x7FFF, false},
      {0x8000, 0x8000, false, 0x7FFF, true, 0x8000, false, 0x8000, false},
      {-0x8000, -0x8000, false, -0x8000, false, 0, true, 0, true},
      {-0x8001, -0x8001, false, -0x8000, true, 0, true, 0, true},
      {0xFFFF, 0xFFFF, false, 0x7FFF, true, 0xFFFF, false, 0xFFFF, false},
      {0x10000, 0x10000, false, 0x7FFF, true, 0x10000, false, 0xFFFF, true},
      {0x7FFFFFFF, 0x7FFFFFFF, false, 0x7FFF, true, 0x7FFFFFFF, false, 0xFFFF, true},
      {0x80000000, 0x7FFFFFFF, true, 0x7FFF, true, 0x80000000, false, 0xFFFF, true},
      {-0x80000000LL, INT32_MIN, false, -0x8000, true, 0, true, 0, true},
      {-0x80000001LL, INT32_MIN, true, -0x8000, true, 0, true, 0, true},
      {0xFFFFFFFF, 0x7FFFFFFF, true, 0x7FFF, true, 0xFFFFFFFF, false, 0xFFFF, true},
      {0x100000000, 0x7FFFFFFF, true, 0x7FFF, true, 0xFFFFFFFF, true, 0xFFFF, true},
      {INT64_MIN, INT32_MIN, true, -0x8000, true, 0, true, 0, true},
      {INT64_MAX, 0x7FFFFFFF, true, 0x7FFF, true, 0xFFFFFFFF, true, 0xFFFF, true},
  };
  // Signed results clamp to the target's signed range and unsigned ones to 0..max. Saturated is
  // set only when clamping happened. For example, 0x80000000 saturates as s32 to 0x7FFFFFFF but is
  // exact as u32, and -1 becomes 0 for both unsigned widths.
  for (const auto& c : cases) {
    const SSat s32 = SignedSatQ_32(c.in), s16 = SignedSatQ_16(c.in);
    const USat u32 = UnsignedSatQ_32(c.in), u16 = UnsignedSatQ_16(c.in);
    EXPECT_EQ(s32.Value, c.s32) << c.in;
    EXPECT_EQ(s32.Saturated, c.s32sat) << c.in;
    EXPECT_EQ(s16.Value, c.s16) << c.in;
    EXPECT_EQ(s16.Saturated, c.s16sat) << c.in;
    EXPECT_EQ(u32.Value, c.u32) << c.in;
    EXPECT_EQ(u32.Saturated, c.u32sat) << c.in;
    EXPECT_EQ(u16.Value, c.u16) << c.in;
    EXPECT_EQ(u16.Saturated, c.u16sat) << c.in;
  }
}

// ---- Symbols.

// The runtime operations are exported under their own names; the provider is internal.
TEST(FpRuntimePure, ExportedSymbols) {
  // RTLD_NOW resolves every reference at load, so a library with unresolved symbols fails here.
  // RTLD_LOCAL leaves its symbols reachable only through this handle.
  void* lib = dlopen(OXLE_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
  // The message carries the loader's reason when the load fails.
  ASSERT_NE(lib, nullptr) << dlerror();
  const char* const exported[] = {
      "emu__arm_getFpscr", "emu__arm_setFpscr", "emu__arm_getFpscr_n", "emu__arm_setFpscr_n",
      "emu__arm_getFpscr_z", "emu__arm_setFpscr_z", "emu__arm_getFpscr_c", "emu__arm_setFpscr_c",
      "emu__arm_getFpscr_v", "emu__arm_setFpscr_v", "emu__arm_getFpscr_qc", "emu__arm_setFpscr_qc",
      "emu__arm_getFpscr_ahp", "emu__arm_setFpscr_ahp", "emu__arm_getFpscr_dn", "emu__arm_setFpscr_dn",
      "emu__arm_getFpscr_fz", "emu__arm_setFpscr_fz", "emu__arm_getFpscr_rmode", "emu__arm_setFpscr_rmode",
      "emu__arm_getFpscr_stride", "emu__arm_setFpscr_stride", "emu__arm_getFpscr_len", "emu__arm_setFpscr_len",
      "emu__arm_getFpscr_ide", "emu__arm_setFpscr_ide", "emu__arm_getFpscr_ixe", "emu__arm_setFpscr_ixe",
      "emu__arm_getFpscr_ufe", "emu__arm_setFpscr_ufe", "emu__arm_getFpscr_ofe", "emu__arm_setFpscr_ofe",
      "emu__arm_getFpscr_dze", "emu__arm_setFpscr_dze", "emu__arm_getFpscr_ioe", "emu__arm_setFpscr_ioe",
      "emu__arm_getFpscr_idc", "emu__arm_setFpscr_idc", "emu__arm_getFpscr_ixc", "emu__arm_setFpscr_ixc",
      "emu__arm_getFpscr_ufc", "emu__arm_setFpscr_ufc", "emu__arm_getFpscr_ofc", "emu__arm_setFpscr_ofc",
      "emu__arm_getFpscr_dzc", "emu__arm_setFpscr_dzc", "emu__arm_getFpscr_ioc", "emu__arm_setFpscr_ioc",
      "emu__arm_setFpscr_nzcv", "emu__arm_getFpscr_cexc", "emu__arm_setFpscr_cexc", "emu__arm_getFpscr_texc",
      "emu__arm_setFpscr_texc", "emu__arm_setFpscr_cexc_imask", "emu__arm_getFpexc", "emu__arm_setFpexc",
      "emu__arm_getFpexc_en", "emu__arm_getFpexc_ex", "emu__arm_setFpexc_ex", "emu__arm_setFpexc_en",
      "emu__arm_getFpsid", "emu__arm_getMvfr0", "emu__arm_getMvfr1", "emu__arm_getFpinst", "emu__arm_setFpinst",
      "emu__arm_getStandardFPSCRValue", "emu__arm_setFpReset", "emu__arm_raisePendingFPExceptions",
      "emu__arm_FPToFixed_u32", "emu__arm_FPToFixed_s32", "emu__arm_FPToFixed_u64", "emu__arm_FPToFixed_s64",
      "emu__arm_FixedToFP_u32", "emu__arm_FixedToFP_s32", "emu__arm_FixedToFP_u64", "emu__arm_FixedToFP_s64",
      "f32_isNan", "f64_isNan", "f32_isInf", "f64_isInf", "f32_isZero", "f64_isZero",
      "SignedSatQ_32", "SignedSatQ_16", "UnsignedSatQ_32", "UnsignedSatQ_16", "emu__setFpuRoundingMode",
  };
  // Every name here must resolve through the handle.
  for (const char* name : exported) EXPECT_NE(dlsym(lib, name), nullptr) << name;
  const char* const internal[] = {
      "f32_add", "f32_sqrt", "f32_eq", "f32_lt_quiet", "f32_to_f64", "f32_to_i32", "f32_to_ui32_r_minMag",
      "i32_to_f32", "f64_add", "f64_div", "f64_lt", "f64_eq_signaling", "f64_to_f32", "f64_to_i64",
      "f64_to_ui32_r_minMag", "i64_to_f64", "ui64_to_f64", "float32_add", "float32_sqrt", "float32_lt",
      "float64_mul", "float64_eq_signaling", "float32_to_float64", "float64_to_float32",
      "_ZN3fpu13f32ToFixedU32EP9sf_ctxt_tji",
  };
  // The softfloat names, the provider's own names and one mangled C++ function name must not be
  // visible through the handle.
  for (const char* name : internal) EXPECT_EQ(dlsym(lib, name), nullptr) << name;
  dlclose(lib);
}

}  // namespace
