// Multiplies, divides and saturating arithmetic: flags, Q, 64-bit wrap, the two
// destinations, the UMAAL field names, the exact Q tests, and division with
// SCTLR.DZ. Words from llvm-mc (armv7r, thumbv7r) where the syntax allows them.
#include "MediaFixture.h"

namespace mediatest {
namespace {

constexpr uint32_t N = 1u << 31, Z = 1u << 30, C = 1u << 29, V = 1u << 28, Q = CpsrQ;
constexpr uint32_t Flags = 0xF80F0000u;  // N Z C V Q and GE

struct Case {
  const char* what;
  uint32_t word;
  bool thumb;
  uint32_t r0, r1, r2, r3;  // inputs
  uint32_t flagsIn;         // N Z C V Q GE before
  uint32_t out0, out1;      // r0 and r1 after
  uint32_t flagsOut;
};

class Multiply : public MediaFixture {
 protected:
  void check(const Case& c) {
    SCOPED_TRACE(c.what);
    load(c.word, c.thumb);
    r(0) = c.r0, r(1) = c.r1, r(2) = c.r2, r(3) = c.r3;
    run(Svc | c.flagsIn);
    EXPECT_EQ(r(0), c.out0);
    EXPECT_EQ(r(1), c.out1);
    EXPECT_EQ(cpsr() & Flags, c.flagsOut);
    EXPECT_EQ(pc(), Code + size(c.word));
  }
};

TEST_F(Multiply, FlagsAndWrap) {
  const Case cases[] = {
      // MULS and MLAS write N and Z only.
      {"muls r0, r1, r2 = 0", 0xE0100291, false, 9, 3, 0, 0, C | V, 0, 3, Z | C | V},
      {"muls r0, r1, r2 negative", 0xE0100291, false, 9, 0x80000000, 1, 0, Z | C, 0x80000000, 0x80000000, N | C},
      {"mlas r0, r1, r2, r3", 0xE0303291, false, 9, 2, 3, 0xFFFFFFFA, V, 0, 2, Z | V},
      // UMULLS r0 (lo), r1 (hi): Z only for a zero 64-bit result.
      {"umulls 0x1_00000000", 0xE0910392, false, 0, 0, 0x10000, 0x10000, N | Z | C, 0, 1, C},
      {"smulls -1 * 1", 0xE0D10392, false, 0, 0, 0xFFFFFFFF, 1, 0, 0xFFFFFFFF, 0xFFFFFFFF, N},
      {"smlal carry out of bit 63 lost", 0xE0E10392, false, 0xFFFFFFFF, 0xFFFFFFFF, 1, 1, 0, 0, 0, 0},
      {"umlals wraps to zero", 0xE0B10392, false, 0xFFFFFFFF, 0xFFFFFFFF, 1, 1, N, 0, 0, Z},
      // UMAAL r0 (RdLo, the A32 Ra field), r1 (RdHi, the A32 Rd field).
      {"umaal all ones", 0xE0410392, false, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0, 0xFFFFFFFF, 0xFFFFFFFF,
       0},
      {"umaal fields", 0xE0410392, false, 1, 2, 3, 4, 0, 15, 0, 0},
      {"umaal.t all ones", 0x0163FBE2, true, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0, 0xFFFFFFFF, 0xFFFFFFFF,
       0},
      {"smlal.t wrap", 0x0103FBC2, true, 0xFFFFFFFF, 0xFFFFFFFF, 1, 1, 0, 0, 0, 0},
      {"mul.w", 0xF002FB01, true, 0, 0x10001, 0x10001, 0, Z, 0x20001, 0x10001, Z},
      // 16-bit MULS r0, r1, r0 outside an IT block sets N and Z.
      {"muls (16-bit)", 0x4348, true, 0x10000, 0x10000, 0, 0, C | V, 0, 0x10000, Z | C | V},
      // RdHi = RdLo = r0: the low word is written last.
      {"umull r0, r0", 0xE0800392, false, 5, 5, 0x10000, 0x10001, 0, 0x10000, 5, 0},
      // Most-significant word: SMMULR rounds, SMMUL truncates; SMMLS and SMMLAR.
      {"smmulr rounds", 0xE750F231, false, 0, 0x10000, 0x8000, 0, 0, 1, 0x10000, 0},
      {"smmul truncates", 0xE750F211, false, 0, 0x10000, 0x8000, 0, 0, 0, 0x10000, 0},
      {"smmulr.t rounds", 0xF012FB51, true, 0, 0x10000, 0x8000, 0, 0, 1, 0x10000, 0},
      {"smmls", 0xE75032D1, false, 0, 0x80000000, 0x80000000, 0, 0, 0xC0000000, 0x80000000, 0},
      {"smmlar", 0xE7503231, false, 0, 0x10000, 0x8000, 1, 0, 2, 0x10000, 0},
      {"smlaldx", 0xE7410332, false, 0xFFFFFFFF, 0x7FFFFFFF, 0x80007FFF, 0x80007FFF, 0, 0x8000FFFF, 0x7FFFFFFF, 0},
  };
  for (const Case& c : cases) check(c);
}

TEST_F(Multiply, SixteenBitMulsInsideItBlockKeepsFlags) {
  load(0x4348, true);  // muls r0, r1, r0
  r(0) = 0x10000, r(1) = 0x10000;
  run(withIt(Svc | N | C, itOne(14)));
  EXPECT_EQ(r(0), 0u);
  EXPECT_EQ(cpsr() & Flags, N | C);
  EXPECT_EQ(emu__arm_getCpsr_it(cpu), 0u) << "IT state advanced";
}

TEST_F(Multiply, QFlag) {
  const Case cases[] = {
      // SMLABB r0, r1, r2, r3: -32768 * -32768 + 0x7FFFFFFF overflows; Q is never cleared.
      {"smlabb overflow", 0xE1003281, false, 0, 0x8000, 0x8000, 0x7FFFFFFF, 0, 0xBFFFFFFF, 0x8000, Q},
      {"smlabb keeps Q", 0xE1003281, false, 0, 2, 3, 1, Q, 7, 2, Q},
      // SMUAD r0, r1, r2 of two products 0x40000000.
      {"smuad", 0xE700F211, false, 0, 0x80008000, 0x80008000, 0, 0, 0x80000000, 0x80008000, Q},
      {"smuad.t", 0xF002FB21, true, 0, 0x80008000, 0x80008000, 0, 0, 0x80000000, 0x80008000, Q},
      // SMLAD r0, r1, r2, r3: the exact sum decides, not the intermediate one.
      {"smlad just inside", 0xE7003211, false, 0, 0x80008000, 0x80008000, 0xFFFFFFFF, 0, 0x7FFFFFFF, 0x80008000, 0},
      {"smlad just outside", 0xE7003211, false, 0, 0x80008000, 0x80008000, 0, 0, 0x80000000, 0x80008000, Q},
      {"smlad.t just inside", 0x3002FB21, true, 0, 0x80008000, 0x80008000, 0xFFFFFFFF, 0, 0x7FFFFFFF, 0x80008000, 0},
      {"smlad.t just outside", 0x3002FB21, true, 0, 0x80008000, 0x80008000, 0, 0, 0x80000000, 0x80008000, Q},
      {"smlsd", 0xE7003251, false, 0, 0x8000, 0x8000, 0x40000000, 0, 0x80000000, 0x8000, Q},
      {"smusdx never saturates", 0xE700F271, false, 0, 0x80008000, 0x80007FFF, 0, 0, 0x7FFF8000, 0x80008000, 0},
      // SMLAWB r0, r1, r2, r3: bits 47:16 of Rn * Rm.B + (Ra << 16).
      {"smlawb overflow", 0xE1203281, false, 0, 0x7FFFFFFF, 0x7FFF, 0x7FFFFFFF, 0, 0xBFFF7FFE, 0x7FFFFFFF, Q},
      {"smlawb floor", 0xE1203281, false, 0, 0xFFFFFFFF, 1, 0, 0, 0xFFFFFFFF, 0xFFFFFFFF, 0},
      {"smulwt", 0xE12002E1, false, 0, 0x80000000, 0x80000000, 0, 0, 0x40000000, 0x80000000, 0},
      // QADD r0, r1, r2 is sat(r1 + r2); QDADD r0, r1, r2 is sat(r1 + sat(2 * r2)).
      {"qadd", 0xE1020051, false, 0, 0x7FFFFFFF, 1, 0, 0, 0x7FFFFFFF, 0x7FFFFFFF, Q},
      {"qsub", 0xE1220051, false, 0, 0x80000000, 1, 0, 0, 0x80000000, 0x80000000, Q},
      {"qadd in range", 0xE1020051, false, 0, 0x7FFFFFFE, 1, 0, 0, 0x7FFFFFFF, 0x7FFFFFFE, 0},
      {"qdadd doubling saturates", 0xE1420051, false, 0, 0, 0x40000000, 0, 0, 0x7FFFFFFF, 0, Q},
      {"qdadd", 0xE1420051, false, 0, 2, 0x80000000, 0, 0, 0x80000002, 2, Q},
      {"qdsub", 0xE1620051, false, 0, 2, 0x80000000, 0, 0, 0x7FFFFFFF, 2, Q},
      {"qdadd both saturate", 0xE1420051, false, 0, 0x80000000, 0x80000000, 0, 0, 0x80000000, 0x80000000, Q},
      {"qdadd in range", 0xE1420051, false, 0, 1, 2, 0, 0, 5, 1, 0},
      {"qdadd.t", 0xF091FA82, true, 0, 2, 0x80000000, 0, 0, 0x80000002, 2, Q},
      {"qdsub.t", 0xF0B1FA82, true, 0, 2, 0x80000000, 0, 0, 0x7FFFFFFF, 2, Q},
  };
  for (const Case& c : cases) check(c);
}

// SDIV and UDIV r0, r1, r2 in both instruction sets.
struct DivForm {
  const char* name;
  uint32_t word;
  bool thumb, sign;
};
constexpr DivForm kDivs[] = {
    {"Sdiv", 0xE710F211, false, true},
    {"Udiv", 0xE730F211, false, false},
    {"thumb_sdiv", 0xF0F2FB91, true, true},
    {"thumb_udiv", 0xF0F2FBB1, true, false},
};

TEST_F(Multiply, Division) {
  struct Row {
    uint32_t n, m, signedQ, unsignedQ;
  };
  const Row rows[] = {
      {static_cast<uint32_t>(-7), 2, static_cast<uint32_t>(-3), 0x7FFFFFFC},
      {7, static_cast<uint32_t>(-2), static_cast<uint32_t>(-3), 0},
      {0xFFFFFFFF, 2, 0, 0x7FFFFFFF},
      {0x80000000, 0xFFFFFFFF, 0x80000000, 0},  // the quotient that does not fit
      {0x80000000, 1, 0x80000000, 0x80000000},
      {12345, 0, 0, 0},  // SCTLR.DZ clear
  };
  for (const DivForm& f : kDivs)
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(f.name) + " " + std::to_string(row.n) + " / " + std::to_string(row.m));
      load(f.word, f.thumb);
      r(0) = 0xDEAD, r(1) = row.n, r(2) = row.m;
      run(Svc | Z);
      EXPECT_EQ(r(0), f.sign ? row.signedQ : row.unsignedQ);
      EXPECT_EQ(cpsr() & Flags, Z);
      EXPECT_EQ(pc(), Code + 4);
    }
}

// With SCTLR.DZ set every divide form refuses a zero divisor; the IT state stays.
TEST_F(Multiply, DivideByZeroTrapsWhenDzIsSet) {
  emu__arm_setSctlr(cpu, emu__arm_getSctlr(cpu) | SctlrDz);
  for (const DivForm& f : kDivs) {
    SCOPED_TRACE(f.name);
    load(f.word, f.thumb);
    r(0) = 0xDEAD, r(1) = 5, r(2) = 0;
    const uint32_t in = f.thumb ? withIt(Svc, itOne(14)) : Svc;
    const int64_t s0 = steps(), c0 = cycles();
    run(in);
    EXPECT_EQ(mode(), 0x1Bu);
    EXPECT_EQ(pc(), 0x4u);
    EXPECT_EQ(steps() - s0, 1);
    EXPECT_EQ(cycles() - c0, 4);
    EXPECT_EQ(emu__arm_getSpsr(cpu, 0x1B), in | (f.thumb ? CpsrT : 0));
    emu__arm_setCpsr(cpu, Svc);
    EXPECT_EQ(r(0), 0xDEADu) << "Rd not written";
    // A non-zero divisor is unaffected by DZ.
    r(2) = 2;
    run();
    EXPECT_EQ(r(0), 2u);
  }
}

}  // namespace
}  // namespace mediatest
