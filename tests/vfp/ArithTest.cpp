// VFP arithmetic, compare and conversion: a table of instructions and operands
// compared with unicorn's Cortex-R5F (A32 there; the A32 and the Thumb encoding
// here), then this processor's own rules: FPEXC.EN, the trap of an enabled
// exception, the fold, the Thumb-only forms and the fixed-point conversions.
#include <bit>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "dp/DpSupport.h"
#include "fpu/ArmModel.h"

namespace vfparithtest {
namespace {

using dptest::CodeAt;
using dptest::ModeUnd;
using dptest::t32;
using looptest::LogLevel;

constexpr uint32_t FpexcEn = 1u << 30;
constexpr uint32_t Dzc = 2, Ixc = 16;
constexpr uint32_t Ixe = 1u << 12;

// A VFP word: the A32 encoding with condition AL is also the Thumb encoding
// (first halfword in bits 31:16).
constexpr uint32_t thumbOf(uint32_t word) {
  return t32(static_cast<uint16_t>(word >> 16), static_cast<uint16_t>(word));
}

class VfpArith : public dptest::DpFixture {
 protected:
  void SetUp() override {
    DpFixture::SetUp();
    emu__arm_setFpexc(cpu, FpexcEn);
  }
  uint32_t& s(int n) { return cpu->FPRegs[n]; }
  uint64_t d(int n) const { return uint64_t{cpu->FPRegs[2 * n]} | uint64_t{cpu->FPRegs[2 * n + 1]} << 32; }
  void setD(int n, uint64_t v) {
    cpu->FPRegs[2 * n] = static_cast<uint32_t>(v);
    cpu->FPRegs[2 * n + 1] = static_cast<uint32_t>(v >> 32);
  }
  // Runs one VFP word as A32 or as Thumb.
  void run(uint32_t word, bool thumb) {
    if (thumb)
      placeT32(thumbOf(word));
    else
      placeA32(word);
    step();
  }
};

struct Insn {
  const char* text;
  uint32_t word;
};

// Single-precision operands at s2 and s4 (and the old s0), double at d1 and d2
// (and the old d0); conversions read s4 or d2.
const Insn kInsns[] = {
    {"vadd.f32 s0, s2, s4", 0xEE310A02},   {"vadd.f64 d0, d1, d2", 0xEE310B02},
    {"vsub.f32 s0, s2, s4", 0xEE310A42},   {"vsub.f64 d0, d1, d2", 0xEE310B42},
    {"vmul.f32 s0, s2, s4", 0xEE210A02},   {"vmul.f64 d0, d1, d2", 0xEE210B02},
    {"vdiv.f32 s0, s2, s4", 0xEE810A02},   {"vdiv.f64 d0, d1, d2", 0xEE810B02},
    {"vnmul.f32 s0, s2, s4", 0xEE210A42},  {"vnmul.f64 d0, d1, d2", 0xEE210B42},
    {"vmla.f32 s0, s2, s4", 0xEE010A02},   {"vmla.f64 d0, d1, d2", 0xEE010B02},
    {"vmls.f32 s0, s2, s4", 0xEE010A42},   {"vmls.f64 d0, d1, d2", 0xEE010B42},
    {"vnmla.f32 s0, s2, s4", 0xEE110A42},  {"vnmla.f64 d0, d1, d2", 0xEE110B42},
    {"vnmls.f32 s0, s2, s4", 0xEE110A02},  {"vnmls.f64 d0, d1, d2", 0xEE110B02},
    {"vsqrt.f32 s0, s4", 0xEEB10AC2},      {"vsqrt.f64 d0, d2", 0xEEB10BC2},
    {"vabs.f32 s0, s4", 0xEEB00AC2},       {"vabs.f64 d0, d2", 0xEEB00BC2},
    {"vneg.f32 s0, s4", 0xEEB10A42},       {"vneg.f64 d0, d2", 0xEEB10B42},
    {"vmov.f32 s0, s4", 0xEEB00A42},       {"vmov.f64 d0, d2", 0xEEB00B42},
    {"vcmp.f32 s2, s4", 0xEEB41A42},       {"vcmp.f64 d1, d2", 0xEEB41B42},
    {"vcmpe.f32 s2, s4", 0xEEB41AC2},      {"vcmpe.f64 d1, d2", 0xEEB41BC2},
    {"vcmp.f32 s2, #0", 0xEEB51A40},       {"vcmp.f64 d1, #0", 0xEEB51B40},
    {"vcmpe.f32 s2, #0", 0xEEB51AC0},      {"vcmpe.f64 d1, #0", 0xEEB51BC0},
    {"vcvt.f64.f32 d0, s4", 0xEEB70AC2},   {"vcvt.f32.f64 s0, d2", 0xEEB70BC2},
    {"vcvt.f32.s32 s0, s4", 0xEEB80AC2},   {"vcvt.f32.u32 s0, s4", 0xEEB80A42},
    {"vcvt.f64.s32 d0, s4", 0xEEB80BC2},   {"vcvt.f64.u32 d0, s4", 0xEEB80B42},
    {"vcvt.s32.f32 s0, s4", 0xEEBD0AC2},   {"vcvt.u32.f32 s0, s4", 0xEEBC0AC2},
    {"vcvt.s32.f64 s0, d2", 0xEEBD0BC2},   {"vcvt.u32.f64 s0, d2", 0xEEBC0BC2},
    {"vcvtr.s32.f32 s0, s4", 0xEEBD0A42},  {"vcvtr.u32.f32 s0, s4", 0xEEBC0A42},
    {"vcvtr.s32.f64 s0, d2", 0xEEBD0B42},  {"vcvtr.u32.f64 s0, d2", 0xEEBC0B42},
};

// Operands: old destination, first and second source.
struct Operands {
  uint32_t s0, s2, s4;
  uint64_t d0, d1, d2;
};
const Operands kOperands[] = {
    {0x3F800000, 0x40000000, 0x40400000, 0x3FF0000000000000, 0x4000000000000000, 0x4008000000000000},  // 1, 2, 3
    {0x3F800000, 0x3F800000, 0x40400000, 0x3FF0000000000000, 0x3FF0000000000000, 0x4008000000000000},  // 1/3
    {0x00000000, 0x402CCCCD, 0xC02CCCCD, 0, 0x400599999999999A, 0xC00599999999999A},                 // 2.7, -2.7
    {0x80000000, 0x40200000, 0xBFC00000, 0x8000000000000000, 0x4004000000000000, 0xBFF8000000000000},  // 2.5, -1.5
    {0x7F7FFFFF, 0x7F7FFFFF, 0x7F7FFFFF, 0x7FEFFFFFFFFFFFFF, 0x7FEFFFFFFFFFFFFF, 0x7FEFFFFFFFFFFFFF},  // overflow
    {0x00000001, 0x00800000, 0x3F000001, 0x0000000000000001, 0x0010000000000000, 0x3FE0000000000001},  // tiny
    {0x3F800000, 0x00000000, 0x80000000, 0x3FF0000000000000, 0x0000000000000000, 0x8000000000000000},  // +0, -0
    {0x3F800000, 0x3F800000, 0x00000000, 0x3FF0000000000000, 0x3FF0000000000000, 0},                   // x / 0
    {0x3F800000, 0x7F800000, 0xFF800000, 0x3FF0000000000000, 0x7FF0000000000000, 0xFFF0000000000000},  // inf - inf
    {0x7FC00001, 0x7FC00002, 0x3F800000, 0x7FF8000000000001, 0x7FF8000000000002, 0x3FF0000000000000},  // quiet NaN
    {0x3F800000, 0x3F800000, 0x7F800001, 0x3FF0000000000000, 0x3FF0000000000000, 0x7FF0000000000001},  // signalling
    {0xFFC00003, 0xFF800005, 0x7FC00004, 0xFFF8000000000003, 0xFFF0000000000005, 0x7FF8000000000004},  // NaN order
    {0x3F800000, 0x4F000000, 0xCF000001, 0x3FF0000000000000, 0x41E0000000000000, 0xC1E0000000200000},  // int limits
    {0x3F800000, 0x402CCCCD, 0x40200000, 0x3FF0000000000000, 0x400599999999999A, 0x4004000000000000},  // 2.5 to int
    {0x3F800000, 0x40200000, 0x402CCCCD, 0x3FF0000000000000, 0x4004000000000000, 0x400599999999999A},  // 2.7 to int
    {0x3F800000, 0x80000000, 0xFFFFFFFD, 0x3FF0000000000000, 0x41EFFFFFFFE00000, 0xBFEFFFFFFFFFFFFF},  // ints, -0.99
    {0x00800000, 0x3F7FFFFF, 0x00800000, 0x0010000000000000, 0x3FEFFFFFFFFFFFFF, 0x0010000000000000},  // tiny, rounds up
    {0x80800000, 0x00C00000, 0x80800000, 0x8010000000000000, 0x0018000000000000, 0x8010000000000000},  // exact subnormal
    {0x7F7FFFFF, 0x7F7FFFFF, 0x3F800000, 0x7FEFFFFFFFFFFFFF, 0x7FEFFFFFFFFFFFFF, 0x3FF0000000000000},  // max + 1
    {0x3F800000, 0x00400000, 0x40000000, 0x3FF0000000000000, 0x0008000000000000, 0x4000000000000000},  // subnormal in
    {0x3F800000, 0x00000003, 0x7E800000, 0x3FF0000000000000, 0x0000000000000003, 0x7FD0000000000000},  // subnormal, huge
    {0x3F800000, 0x00400000, 0x00200000, 0x3FF0000000000000, 0x0008000000000000, 0x0004000000000000},  // two subnormals
    {0x3F800000, 0x40A00000, 0x7F800000, 0x3FF0000000000000, 0x4014000000000000, 0x7FF0000000000000},  // 5 and inf
    {0x3F800000, 0x00000000, 0xFF800000, 0x3FF0000000000000, 0x0000000000000000, 0xFFF0000000000000},  // 0 and -inf
};

// Each case runs with FPSCR.IXC clear and again with it already set, as it is in most
// programs after their first inexact result.
TEST_F(VfpArith, MatchesCortexR5FInBothInstructionSets) {
  fputest::ArmModel* oracle = fputest::ArmModel::get();
  if (!oracle) GTEST_SKIP() << "unicorn is not available";
  for (const Insn& insn : kInsns) {
    // The precision of the source operands: that of the last register named.
    const std::string t = insn.text;
    const bool single = t.rfind(" s") != std::string::npos &&
                        (t.rfind(" d") == std::string::npos || t.rfind(" s") > t.rfind(" d"));
    for (size_t k = 0; k < std::size(kOperands); ++k) {
      const Operands& o = kOperands[k];
      const uint64_t in[3] = {single ? (0xABCD000000000000u | o.s0) : o.d0,
                              single ? (0x1234000000000000u | o.s2) : o.d1,
                              single ? (0x5678000000000000u | o.s4) : o.d2};
      for (int rmode : {0, 1, 2, 3}) {
        for (uint32_t preset : {0u, Ixc}) {
          for (int r = 0; r < 3; ++r) oracle->setD(r, in[r]);
          const uint32_t want = oracle->run(insn.word, rmode, preset);
          ASSERT_NE(want, 0xFFFFFFFFu) << insn.text;
          for (bool thumb : {false, true}) {
            SCOPED_TRACE(std::string(insn.text) + (thumb ? " (thumb)" : " (a32)") + " operands " +
                         std::to_string(k) + " mode " + std::to_string(rmode) + " ixc " + std::to_string(preset != 0));
            for (int r = 0; r < 3; ++r) setD(r, in[r]);
            cpu->Fpscr = uint32_t(rmode) << 22 | preset;
            run(insn.word, thumb);
            EXPECT_EQ(cpu->Fpscr, want);
            for (int r = 0; r < 3; ++r) EXPECT_EQ(d(r), oracle->getD(r)) << "d" << r;
            EXPECT_EQ(mode(), 0x13u) << "no exception";
          }
        }
      }
    }
  }
}

// The host's own rounding mode and flush-to-zero never reach a result.
TEST_F(VfpArith, HostFloatingPointModesDoNotLeak) {
#if !defined(__x86_64__)
  GTEST_SKIP() << "sets the x86 MXCSR";
#else
  struct Case {
    unsigned mxcsr;  // bits set in the host's MXCSR during the step
    uint32_t word;
    uint64_t d1, d2, want;
  };
  const Case cases[] = {
      {0x6000, 0xEE810B02, 0x3FF0000000000000, 0x4024000000000000, 0x3FB999999999999A},  // towards zero: 1 / 10
      {0x8040, 0xEE310B02, 0x0018000000000000, 0x8010000000000000, 0x0008000000000000},  // FTZ, DAZ: subnormal sum
  };
  const unsigned saved = __builtin_ia32_stmxcsr();
  for (const Case& c : cases) {
    setD(1, c.d1);
    setD(2, c.d2);
    cpu->Fpscr = Ixc;
    __builtin_ia32_ldmxcsr(saved | c.mxcsr);
    run(c.word, true);
    __builtin_ia32_ldmxcsr(saved);
    EXPECT_EQ(d(0), c.want) << std::hex << c.mxcsr;
    EXPECT_EQ(cpu->Fpscr, Ixc);
  }
#endif
}

TEST_F(VfpArith, DisabledUnitIsUndefinedBeforeAnyChange) {
  // vadd.f32 s0, s2, s4 and vadd.f64 d0, d1, d2 in both instruction sets.
  for (uint32_t word : {0xEE310A02u, 0xEE310B02u}) {
    for (bool thumb : {false, true}) {
      emu__arm_setCpsr(cpu, 0x1D3);
      emu__arm_setFpexc(cpu, 0);
      setD(0, 0x1111111122222222);
      setD(1, 0x3FF0000000000000);
      setD(2, 0x3FF0000000000000);
      cpu->Fpscr = 0x00001F00;  // all traps enabled
      cpu->Fpinst = 0xCAFE;
      run(word, thumb);
      EXPECT_EQ(mode(), ModeUnd) << thumb;
      EXPECT_EQ(d(0), 0x1111111122222222u);
      EXPECT_EQ(cpu->Fpscr, 0x00001F00u);
      EXPECT_EQ(cpu->Fpinst, 0xCAFEu);
    }
  }
}

TEST_F(VfpArith, FailingConditionChangesNothing) {
  emu__arm_setFpexc(cpu, 0);  // not even the enable test
  setD(0, 0x1111111122222222);
  cpu->Fpscr = 0x00001F00;
  emu__arm_setCpsr(cpu, 0x1D3);  // Z clear
  run(0x0E310A02, false);        // vaddeq.f32 s0, s2, s4
  EXPECT_EQ(cpu->GPRs[15], CodeAt + 4);
  EXPECT_EQ(mode(), 0x13u);
  EXPECT_EQ(d(0), 0x1111111122222222u);
  EXPECT_EQ(cpu->Fpscr, 0x00001F00u);
}

TEST_F(VfpArith, EnabledExceptionStoresTheWordAndTraps) {
  // 1 + 2^-30 is inexact in single precision.
  for (bool thumb : {false, true}) {
    emu__arm_setCpsr(cpu, 0x1D3);
    s(2) = 0x3F800000;
    s(4) = 0x30800000;
    s(0) = 0;
    cpu->Fpscr = Ixe;
    cpu->Fpinst = 0;
    run(0xEE310A02, thumb);
    EXPECT_EQ(mode(), ModeUnd) << thumb;
    EXPECT_EQ(s(0), 0x3F800000u) << "the rounded sum is written";
    EXPECT_EQ(cpu->Fpinst, thumb ? thumbOf(0xEE310A02) : 0xEE310A02u);
    EXPECT_EQ(cpu->Fpscr, Ixe | Ixc);
  }
  // A trapping fixed-point conversion leaves Vd as it was: 2.7 to s32 with 16
  // fraction bits is inexact.
  emu__arm_setCpsr(cpu, 0x1D3);
  s(0) = 0x402CCCCD;
  cpu->Fpscr = Ixe;
  run(0xEEBE0AC8, true);  // vcvt.s32.f32 s0, s0, #16
  EXPECT_EQ(mode(), ModeUnd);
  EXPECT_EQ(s(0), 0x402CCCCDu);
  EXPECT_EQ(cpu->Fpinst, thumbOf(0xEEBE0AC8));
}

TEST_F(VfpArith, CumulativeBitsStayUntilSoftwareClearsThem) {
  // An inexact VADD, then VABS (A32, no flags) and Thumb VMOV (no fold): IXC stays.
  s(2) = 0x3F800000;
  s(4) = 0x30800000;
  cpu->Fpscr = 0;
  run(0xEE310A02, false);
  EXPECT_EQ(cpu->Fpscr, Ixc);
  run(0xEEB00AC2, false);  // vabs.f32 s0, s4
  EXPECT_EQ(cpu->Fpscr, Ixc);
  run(0xEEB00A42, true);  // vmov.f32 s0, s4
  EXPECT_EQ(cpu->Fpscr, Ixc);
  // A later operation adds its own flags to them.
  s(2) = 0x3F800000;
  s(4) = 0;
  run(0xEE810A02, true);  // vdiv.f32 s0, s2, s4
  EXPECT_EQ(cpu->Fpscr, Ixc | Dzc);
  EXPECT_EQ(s(0), 0x7F800000u);
}

TEST_F(VfpArith, MultiplyAccumulateUsesTheOldDestination) {
  // Vd = Vn = Vm = 3: VMLA gives 3 + 9, VNMLS -3 + 9.
  struct Case {
    uint32_t word;
    uint32_t want;
  };
  const Case cases[] = {{0xEE000A00, 0x41400000}, {0xEE100A00, 0x40C00000}};  // vmla/vnmls.f32 s0, s0, s0
  for (const Case& c : cases) {
    for (bool thumb : {false, true}) {
      s(0) = 0x40400000;
      run(c.word, thumb);
      EXPECT_EQ(s(0), c.want) << std::hex << c.word << " " << thumb;
    }
  }
}

TEST_F(VfpArith, ThumbMoveImmediate) {
  run(0xEEB70A00, true);  // vmov.f32 s0, #1.0
  EXPECT_EQ(s(0), 0x3F800000u);
  run(0xEEB70B00, true);  // vmov.f64 d0, #1.0
  EXPECT_EQ(d(0), 0x3FF0000000000000u);
  EXPECT_EQ(cpu->Fpscr, 0u);
}

// A fixed-point VCVT word (A32 encoding, condition AL): Vd = 0, imm5 = imm4:i.
constexpr uint32_t fixedWord(bool toFixed, bool dp, bool size32, bool isUnsigned, uint32_t imm5) {
  return 0xEEBA0A40 | uint32_t{toFixed} << 18 | uint32_t{isUnsigned} << 16 | uint32_t{dp} << 8 |
         uint32_t{size32} << 7 | (imm5 & 1) << 5 | imm5 >> 1;
}

TEST_F(VfpArith, FixedPointConversions) {
  constexpr uint32_t Ioc = 1;
  struct Case {
    const char* text;  // Vd is s0 (s1 beside it) or d0
    uint32_t word;
    uint64_t in, want;  // d0
    uint32_t fpscr;
    bool message;
  };
  const Case cases[] = {
      {"vcvt.s32.f32 s0, s0, #16: 2.7 towards zero", fixedWord(1, 0, 1, 0, 16), 0x5A5A5A5A402CCCCD,
       0x5A5A5A5A0002B333, Ixc, false},
      {"vcvt.f32.s32 s0, s0, #16", fixedWord(0, 0, 1, 0, 16), 0x5A5A5A5A00028000, 0x5A5A5A5A40200000, 0, false},
      {"vcvt.s32.f64 d0, d0, #16: -1.5 sign-extended", fixedWord(1, 1, 1, 0, 16), 0xBFF8000000000000,
       0xFFFFFFFFFFFE8000, 0, false},
      // 16-bit fixed point: saturation (invalid alone), extension to the register.
      {"vcvt.u16.f32 s0, s0, #16: 1.5", fixedWord(1, 0, 0, 1, 0), 0x5A5A5A5A3FC00000, 0x5A5A5A5A0000FFFF, Ioc,
       false},
      {"vcvt.u16.f64 d0, d0, #16: 1.5", fixedWord(1, 1, 0, 1, 0), 0x3FF8000000000000, 0x000000000000FFFF, Ioc, false},
      {"vcvt.u16.f32 s0, s0, #0: -1.0", fixedWord(1, 0, 0, 1, 16), 0xBF800000, 0, Ioc, false},
      {"vcvt.s16.f32 s0, s0, #0: 40000.0", fixedWord(1, 0, 0, 0, 16), 0x471C4000, 0x7FFF, Ioc, false},
      {"vcvt.s16.f32 s0, s0, #0: 40000.5", fixedWord(1, 0, 0, 0, 16), 0x471C4080, 0x7FFF, Ioc, false},
      {"vcvt.s16.f64 d0, d0, #0: -40000.0", fixedWord(1, 1, 0, 0, 16), 0xC0E3880000000000, 0xFFFFFFFFFFFF8000, Ioc,
       false},
      {"vcvt.s16.f32 s0, s0, #0: -1.5", fixedWord(1, 0, 0, 0, 16), 0xBFC00000, 0xFFFFFFFF, Ixc, false},
      // From fixed point: the low 16 or 32 bits of the register only.
      {"vcvt.f32.s16 s0, s0, #4: 0x8000 is -32768", fixedWord(0, 0, 0, 0, 12), 0x00018000, 0xC5000000, 0, false},
      {"vcvt.f32.u16 s0, s0, #4", fixedWord(0, 0, 0, 1, 12), 0x00018000, 0x45000000, 0, false},
      {"vcvt.f32.s16 s0, s0, #0", fixedWord(0, 0, 0, 0, 16), 0x00012345, 0x460D1400, 0, false},
      {"vcvt.f64.s32 d0, d0, #1: high word ignored", fixedWord(0, 1, 1, 0, 31), 0x12345678FFFFFFFE,
       0xBFF0000000000000, 0, false},
      {"vcvt.f64.u32 d0, d0, #1: high word ignored", fixedWord(0, 1, 1, 1, 31), 0x12345678FFFFFFFE,
       0x41DFFFFFFFC00000, 0, false},
      {"vcvt.f64.u16 d0, d0, #0", fixedWord(0, 1, 0, 1, 16), 0xFFFFFFFF0001FFFF, 0x40EFFFE000000000, 0, false},
      // imm5 = 20 in a 16-bit form: the message, and the conversion still runs.
      {"vcvt.f32.s16 s0, s0, imm5 20", fixedWord(0, 0, 0, 0, 20), 0x00000010, 0x43800000, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    oxle::host::clearLogs();
    setD(0, c.in);
    cpu->Fpscr = 0;
    run(c.word, true);
    EXPECT_EQ(d(0), c.want);
    EXPECT_EQ(cpu->Fpscr, c.fpscr);
    EXPECT_EQ(logged(LogLevel::TargetError, "unpredictable fp to fixed conversion"), c.message);
    EXPECT_EQ(mode(), 0x13u);
  }
}

// The sixteen fixed-point forms (Thumb here, A32 on the oracle) in place on d0, or
// on s0 with s1 beside it, in every rounding mode. From fixed point this processor
// rounds to nearest whatever FPSCR.RMode holds, while the oracle rounds by
// FPSCR.RMode: the oracle runs those in mode 0.
TEST_F(VfpArith, FixedPointFormsMatchCortexR5F) {
  fputest::ArmModel* oracle = fputest::ArmModel::get();
  if (!oracle) GTEST_SKIP() << "unicorn is not available";
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  // Around the 16- and 32-bit limits at the fraction-bit counts below, NaN and infinities.
  const double reals[] = {0.0,     -0.0,     1.5,     -1.0,    -0.5,   2.7,    -2.7,   32767.99, -32768.5,
                          40000.5, 65535.9,  65536.0, -65536.0, 3e9,   -3e9,   5e9,    1e-30,    1e30,
                          0x1p-16, 0x1p-17,  0x1p15,  -0x1p-33, nan,   inf,    -inf};
  // The fixed-point operand in the low half or word, other bits above it.
  const uint64_t fixeds[] = {0,
                             0x0000000000000001,
                             0x0000000000007FFF,
                             0x0000000000018000,
                             0x00000000FFFF8000,
                             0x0000000080000000,
                             0x0000000001000003,
                             0x00000000FFFFFFFF,
                             0x12345678FFFFFFFE,
                             0xFFFFFFFF7FFFFFFF,
                             0xABCD00000000FFFF};
  constexpr uint32_t RMode = 3u << 22;
  std::string bad;
  int mismatches = 0;
  for (int form = 0; form < 16; ++form) {
    const bool toFixed = form & 8, dp = form & 4, size32 = form & 2, isUnsigned = form & 1;
    std::vector<uint64_t> inputs;
    if (toFixed) {
      for (double r : reals)
        inputs.push_back(dp ? std::bit_cast<uint64_t>(r)
                            : 0x5A5A5A5A00000000 | std::bit_cast<uint32_t>(static_cast<float>(r)));
    } else {
      inputs.assign(std::begin(fixeds), std::end(fixeds));
    }
    for (uint32_t imm5 : {0u, 1u, 8u, 15u, 16u, 30u, 31u}) {
      if (!size32 && imm5 > 16) continue;  // a negative fraction-bit count
      const uint32_t word = fixedWord(toFixed, dp, size32, isUnsigned, imm5);
      for (uint64_t in : inputs) {
        for (uint32_t rmode : {0u, 1u, 2u, 3u}) {
          oracle->setD(0, in);
          const uint32_t want = oracle->run(word, toFixed ? rmode : 0) & ~RMode;
          ASSERT_NE(want, ~RMode) << std::hex << word;
          setD(0, in);
          cpu->Fpscr = rmode << 22;
          run(word, true);
          if (d(0) != oracle->getD(0) || (cpu->Fpscr & ~RMode) != want || mode() != 0x13u) {
            char line[160];
            std::snprintf(line, sizeof line, "%08x d0 %016llx mode %u: d0 %016llx fpscr %08x, oracle %016llx %08x\n",
                          word, static_cast<unsigned long long>(in), rmode, static_cast<unsigned long long>(d(0)),
                          cpu->Fpscr & ~RMode, static_cast<unsigned long long>(oracle->getD(0)), want);
            if (++mismatches <= 12) bad += line;
          }
        }
      }
    }
  }
  EXPECT_EQ(mismatches, 0) << bad;
}

TEST_F(VfpArith, ItBlockConditionsThumbForms) {
  // it eq; vaddeq.f32 s0, s2, s4; vaddeq.f32 s0, s2, s4 (outside the block).
  poke16(CodeAt, 0xBF08);
  poke16(CodeAt + 2, 0xEE31);
  poke16(CodeAt + 4, 0x0A02);
  poke16(CodeAt + 6, 0xEE31);
  poke16(CodeAt + 8, 0x0A02);
  startThumb(CodeAt);
  s(0) = 0;
  s(2) = 0x3F800000;
  s(4) = 0x3F800000;
  step(2);  // Z clear: the first VADD is skipped
  EXPECT_EQ(s(0), 0u);
  EXPECT_EQ(cpu->GPRs[15], CodeAt + 6);
  step();
  EXPECT_EQ(s(0), 0x40000000u);
}

}  // namespace
}  // namespace vfparithtest
