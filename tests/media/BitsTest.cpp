// Bit fields (full width, one bit, msb < lsb, fields past bit 31), extension,
// packing, selection, sums of absolute differences, CLZ and the reversals with
// the 16-bit REV names, the not-implemented 32-bit Thumb reversals, and results
// written to r15.
#include "ARMv7-R/isa/Handlers.h"
#include "ARMv7-R/isa/LoopConfig.h"
#include "MediaFixture.h"

namespace mediatest {
namespace {

struct Case {
  const char* what;
  uint32_t word;
  bool thumb;
  uint32_t r0, r1, r2, r3;  // inputs
  uint32_t out;             // r0 after
};

class Bits : public MediaFixture {
 protected:
  void check(const Case& c, uint32_t cpsrIn = Svc) {
    SCOPED_TRACE(c.what);
    load(c.word, c.thumb);
    r(0) = c.r0, r(1) = c.r1, r(2) = c.r2, r(3) = c.r3;
    run(cpsrIn);
    EXPECT_EQ(r(0), c.out);
    EXPECT_EQ(pc(), Code + size(c.word));
    EXPECT_EQ(cpsr() & 0xF80F0000u, cpsrIn & 0xF80F0000u) << "flags unchanged";
  }
};

TEST_F(Bits, BitFields) {
  const Case cases[] = {
      {"bfc r0, #0, #32", 0xE7DF001F, false, 0xFFFFFFFF, 0, 0, 0, 0},
      {"bfi r0, r1, #0, #32", 0xE7DF0011, false, 0, 0x12345678, 0, 0, 0x12345678},
      {"bfc r0, #4, #8", 0xE7CB021F, false, 0xFFFFFFFF, 0, 0, 0, 0xFFFFF00F},
      {"bfi r0, r1, #8, #4", 0xE7CB0411, false, 0, 0xABCDEF5, 0, 0, 0x00000500},
      {"bfc r0, #5, #1", 0xE7C5029F, false, 0xFFFFFFFF, 0, 0, 0, 0xFFFFFFDF},
      {"bfc.w r0, #0, #32", 0x001FF36F, true, 0xFFFFFFFF, 0, 0, 0, 0},
      {"bfi.w r0, r1, #0, #32", 0x001FF361, true, 0, 0x12345678, 0, 0, 0x12345678},
      // A32 msb 3 below lsb 8: an empty field, Rd unchanged, no trap.
      {"bfc msb < lsb", 0xE7C3041F, false, 0xA5A5A5A5, 0, 0, 0, 0xA5A5A5A5},
      {"bfi msb < lsb", 0xE7C30411, false, 0xA5A5A5A5, 0xFFFFFFFF, 0, 0, 0xA5A5A5A5},
      {"sbfx r0, r1, #28, #4", 0xE7A30E51, false, 0, 0x80000000, 0, 0, 0xFFFFFFF8},
      {"sbfx r0, r1, #0, #32", 0xE7BF0051, false, 0, 0x80000001, 0, 0, 0x80000001},
      {"ubfx r0, r1, #0, #32", 0xE7FF0051, false, 0, 0x80000001, 0, 0, 0x80000001},
      {"ubfx.w r0, r1, #28, #4", 0x7003F3C1, true, 0, 0xF0000000, 0, 0, 0xF},
      // lsb 28 with width 8: A32 reads zeros above bit 31; Thumb leaves Rd alone.
      {"sbfx lsb 28 widthm1 7", 0xE7A70E51, false, 0, 0x80000000, 0, 0, 0x8},
      {"sbfx.w lsb 28 widthm1 7", 0x7007F341, true, 0x1234, 0x80000000, 0, 0, 0x1234},
  };
  for (const Case& c : cases) check(c);
  EXPECT_EQ(logs(LogLevel::Error), 0u);
}

// The 32-bit Thumb BFC and BFI with msb below lsb log and refuse; Rd keeps its value.
TEST_F(Bits, ThumbBitFieldWithMsbBelowLsbTraps) {
  for (uint32_t word : {0x2003F36Fu, 0x2003F361u}) {  // bfc / bfi r0, [r1,] lsb 8, msb 3
    SCOPED_TRACE(word);
    oxle::host::clearLogs();
    load(word, true);
    r(0) = 0xA5A5A5A5, r(1) = 0xFFFFFFFF;
    const uint32_t in = withIt(Svc, itOne(14));
    run(in);
    EXPECT_TRUE(logged(LogLevel::Error, "unpredictable bfi t1 executed"));
    EXPECT_EQ(logs(LogLevel::Error), 1u);
    EXPECT_EQ(mode(), 0x1Bu);
    EXPECT_EQ(pc(), 0x4u);
    EXPECT_EQ(emu__arm_getSpsr(cpu, 0x1B), in | CpsrT) << "IT state not advanced";
    EXPECT_EQ(r(0), 0xA5A5A5A5u);
  }
}

TEST_F(Bits, ExtendPackSelectAndSums) {
  const Case cases[] = {
      // SXTAB16 r0, r1, r2: no carry from halfword 0 into halfword 1.
      {"sxtab16", 0xE6810072, false, 0, 0x0001FFFF, 0x00010001, 0, 0x00020000},
      {"sxtab16.w ror #8", 0xF092FA21, true, 0, 0x0001FFFF, 0x01000100, 0, 0x00020000},
      {"uxtb16 ror #8", 0xE6CF0471, false, 0, 0x11223344, 0, 0, 0x00110033},
      {"sxtah ror #24", 0xE6B10C72, false, 0, 0x10000, 0x00800080, 0, 0x8000},
      {"sxtb (16-bit)", 0xB248, true, 0, 0x1280, 0, 0, 0xFFFFFF80},
      {"sxth (16-bit)", 0xB208, true, 0, 0x18000, 0, 0, 0xFFFF8000},
      {"uxtb (16-bit)", 0xB2C8, true, 0, 0xFFFFFF80, 0, 0, 0x80},
      {"uxth (16-bit)", 0xB288, true, 0, 0xFFFF8000, 0, 0, 0x8000},
      {"sxtb.w ror #16", 0xF0A1FA4F, true, 0, 0x00800000, 0, 0, 0xFFFFFF80},
      {"uxtab.w ror #24", 0xF0B2FA51, true, 0, 1, 0xFF000000, 0, 0x100},
      {"pkhtb asr #32", 0xE6810052, false, 0, 0x12345678, 0x80000000, 0, 0x1234FFFF},
      {"pkhtb.w asr #32", 0x0022EAC1, true, 0, 0x12345678, 0x80000000, 0, 0x1234FFFF},
      {"pkhbt lsl #8", 0xE6810412, false, 0, 0x12345678, 0x00ABCDEF, 0, 0xABCD5678},
      {"usada8", 0xE7803211, false, 0, 0x00FF1080, 0xFF000880, 100, 618},
  };
  for (const Case& c : cases) check(c);
  // SEL r0, r1, r2 with GE = 0101: bytes 0 and 2 from r1.
  check({"sel", 0xE6810FB2, false, 0, 0x11223344, 0xAABBCCDD, 0, 0xAA22CC44}, Svc | 0x5u << 16);
  check({"sel.w", 0xF082FAA1, true, 0, 0x11223344, 0xAABBCCDD, 0, 0xAA22CC44}, Svc | 0x5u << 16);
}

// The 16-bit rev16 is REV and rev16_16 is REV16.
TEST_F(Bits, CountAndReverse) {
  const Case cases[] = {
      {"clz of 0", 0xE16F0F11, false, 0, 0, 0, 0, 32},
      {"clz of 1", 0xE16F0F11, false, 0, 1, 0, 0, 31},
      {"clz.w of 0", 0xF081FAB1, true, 0, 0, 0, 0, 32},
      {"rbit of 1", 0xE6FF0F31, false, 0, 1, 0, 0, 0x80000000},
      {"rbit.w", 0xF0A1FA91, true, 0, 0x00000003, 0, 0, 0xC0000000},
      {"rev", 0xE6BF0F31, false, 0, 0x11223344, 0, 0, 0x44332211},
      {"rev16", 0xE6BF0FB1, false, 0, 0x11223344, 0, 0, 0x22114433},
      {"revsh", 0xE6FF0FB1, false, 0, 0x00000080, 0, 0, 0xFFFF8000},
      {"rev (16-bit, form rev16)", 0xBA08, true, 0, 0x11223344, 0, 0, 0x44332211},
      {"rev16 (16-bit, form rev16_16)", 0xBA48, true, 0, 0x11223344, 0, 0, 0x22114433},
      {"revsh (16-bit)", 0xBAC8, true, 0, 0x12340080, 0, 0, 0xFFFF8000},
  };
  for (const Case& c : cases) check(c);
  EXPECT_STREQ(oxle::arm::isa::handlerNames[OXLE_LOOP_DECODE_T16(0xBA08)], "rev16");
  EXPECT_STREQ(oxle::arm::isa::handlerNames[OXLE_LOOP_DECODE_T16(0xBA48)], "rev16_16");
}

TEST_F(Bits, ThirtyTwoBitThumbReversalsAreNotImplemented) {
  const std::pair<uint32_t, const char*> cases[] = {
      {0xF081FA91, "instr__rev_thumb not implemented (f081fa91)"},
      {0xF091FA91, "instr__rev16_thumb not implemented (f091fa91)"},
      {0xF0B1FA91, "instr__revsh_thumb not implemented (f0b1fa91)"},
  };
  for (auto [word, text] : cases) {
    load(word, true);
    try {
      run();
      ADD_FAILURE() << text << ": the run went on";
    } catch (const Fatal& f) {
      EXPECT_STREQ(f.what(), text);
    }
  }
}

TEST_F(Bits, FailingA32ConditionChangesNothing) {
  load(0x16FF0071, false);  // uxthne r0, r1
  r(0) = 0x1234, r(1) = 0xFFFFFFFF;
  run(Svc | 1u << 30);  // Z set
  EXPECT_EQ(r(0), 0x1234u);
  EXPECT_EQ(pc(), Code + 4);
}

// A result for r15 is a PC write by the instruction set's rule and sets no flags.
TEST_F(Bits, ResultToPc) {
  load(0xE6FFF071, false);  // uxth pc, r1
  r(1) = 0xABCD9001;
  run();
  EXPECT_EQ(pc(), 0x9000u);
  EXPECT_TRUE(cpsr() & CpsrT) << "bit 0 selects Thumb";

  load(0xE01F0291, false);  // muls pc, r1, r2
  r(1) = 0x9000, r(2) = 1;
  run(Svc | 1u << 30);
  EXPECT_EQ(pc(), 0x9000u);
  EXPECT_FALSE(cpsr() & CpsrT);
  EXPECT_EQ(cpsr() >> 28, 0x4u) << "Z kept";

  load(0xE0AF0392, false);  // umlal r0, pc, r2, r3: the high word goes to the PC, RdLo is not written
  r(0) = 0x5555, r(2) = 0x10000, r(3) = 0x10000000;  // high word: r15 (the address + 8) + 0x1000
  run();
  EXPECT_EQ(pc(), Code + 8 + 0x1000);
  EXPECT_FALSE(cpsr() & CpsrT);
  EXPECT_EQ(r(0), 0x5555u);
}

}  // namespace
}  // namespace mediatest
