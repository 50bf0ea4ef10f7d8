// The data-processing rules that the oracle comparison does not reach: flag setting
// inside IT blocks, conditions, results written to r15 (PC writes and exception
// returns) and the aligned PC of ADR.
#include "dp/DpSupport.h"

namespace dptest {
namespace {

class DpRules : public DpFixture {};

// ---------------------------------------------------------------- IT blocks

// Each 16-bit form runs once outside and once as the only instruction of an IT AL
// block, with all flags clear and operands that set some (r1 = r2 = 0x80000000, r3 = 1).
TEST_F(DpRules, SixteenBitFormsSetFlagsInsideItOnlyWhenTheyCompare) {
  const struct {
    const char* name;
    uint16_t half;
    bool compare;
    uint32_t nzcv;  // flags set outside an IT block
    uint32_t r0;    // r0 after (0xDEADBEEF: unchanged)
  } table[] = {
      {"adds r0, r1, r2", 0x1888, false, 0x7, 0x00000000},
      {"subs r0, r1, r2", 0x1A88, false, 0x6, 0x00000000},
      {"adds r0, r1, #5", 0x1D48, false, 0x8, 0x80000005},
      {"movs r0, #0", 0x2000, false, 0x4, 0x00000000},
      {"lsls r0, r2, #1", 0x0050, false, 0x6, 0x00000000},
      {"lsrs r0, r3", 0x40D8, false, 0x2, 0x6F56DF77},
      {"rsbs r0, r1, #0", 0x4248, false, 0x9, 0x80000000},
      {"ands r0, r1", 0x4008, false, 0x8, 0x80000000},
      {"cmp r1, r2", 0x4291, true, 0x6, 0xDEADBEEF},
      {"cmp r1, #0x80", 0x2980, true, 0x3, 0xDEADBEEF},
      {"cmp r1, r2 (high form)", 0x4511, true, 0x6, 0xDEADBEEF},
      {"cmn r1, r2", 0x42D1, true, 0x7, 0xDEADBEEF},
      {"tst r1, r2", 0x4211, true, 0x8, 0xDEADBEEF},
  };
  for (auto& t : table) {
    for (bool inside : {true, false}) {
      SCOPED_TRACE(std::string(t.name) + (inside ? " inside" : " outside"));
      const uint32_t at = inside ? CodeAt + 2 : CodeAt;
      poke16(CodeAt, 0xBFE8);  // it al
      poke16(at, t.half);
      startThumb(CodeAt);
      reg(0) = 0xDEADBEEF;
      reg(1) = 0x80000000;
      reg(2) = 0x80000000;
      reg(3) = 1;
      setFlags(0);
      step(inside ? 2 : 1);
      EXPECT_EQ(pc(), at + 2);
      EXPECT_EQ(itOf(cpsr()), 0u);
      EXPECT_EQ(flags(), inside && !t.compare ? 0u : t.nzcv);
      EXPECT_EQ(reg(0), t.r0);
    }
  }
}

TEST_F(DpRules, ThirtyTwoBitSFormInsideItSetsTheFlags) {
  place(R"(
    .inst.n 0xBFE8        @ it al
    .inst.w 0xEB110002    @ adds.w r0, r1, r2
    .inst.n 0xBFE8        @ it al
    .inst.w 0xEB010302    @ add.w r3, r1, r2
  )",
        true);
  reg(1) = 0x80000000;
  reg(2) = 0x80000000;
  setFlags(0);
  step(2);
  EXPECT_EQ(reg(0), 0u);
  EXPECT_EQ(flags(), 0x7u);  // Z C V
  setFlags(0x8);
  step(2);
  EXPECT_EQ(reg(3), 0u);
  EXPECT_EQ(flags(), 0x8u);
}

// A failing condition: the IT state advances, the PC moves on, one step and one cycle.
TEST_F(DpRules, FailingConditionsChangeNothingElse) {
  place(R"(
    ite   eq
    moveq r0, #1
    movne r0, #2
    itt   eq
    addeq.w r1, r1, #1
    addeq r2, r2, #1
  )",
        true);
  setFlags(0);  // Z clear
  reg(0) = reg(1) = reg(2) = 0;
  const int64_t s0 = steps(), c0 = cycles();
  step(1);
  EXPECT_EQ(itOf(cpsr()) & 0xF, 0xCu);  // ite eq: mask 1100
  step(1);                              // moveq fails
  EXPECT_EQ(reg(0), 0u);
  EXPECT_EQ(pc(), CodeAt + 4);
  EXPECT_EQ(steps() - s0, 2);
  EXPECT_EQ(cycles() - c0, 2);
  step(1);  // movne passes
  EXPECT_EQ(reg(0), 2u);
  EXPECT_EQ(itOf(cpsr()), 0u);
  step(2);  // itt eq; addeq.w fails: PC + 4
  EXPECT_EQ(pc(), CodeAt + 12);
  EXPECT_EQ(reg(1), 0u);
  step(1);
  EXPECT_EQ(reg(2), 0u);
  EXPECT_EQ(pc(), CodeAt + 14);
  EXPECT_EQ(itOf(cpsr()), 0u);

  placeA32(0x03A00001);  // moveq r0, #1
  setFlags(0);
  const int64_t s1 = steps(), c1 = cycles();
  step();
  EXPECT_EQ(reg(0), 2u);
  EXPECT_EQ(pc(), CodeAt + 4);
  EXPECT_EQ(steps() - s1, 1);
  EXPECT_EQ(cycles() - c1, 1);
}

// ---------------------------------------------------------------- r15 as destination

struct PcCase {
  const char* src;
  bool thumbIn;
  uint32_t r0, r1;
  uint32_t pcOut;  // 0: the address of label "to"
  bool thumbOut;
};

TEST_F(DpRules, ResultsWrittenToThePc) {
  const PcCase table[] = {
      // A32 PC-write rule: bit 0 selects Thumb, else bits 1:0 are cleared.
      {"add pc, r0, #1", false, 0x9000, 0, 0x9000, true},
      {"mov pc, r0", false, 0x9002, 0, 0x9000, false},
      {"mov pc, r0", false, 0x1001, 0, 0x1000, true},
      {"sub pc, pc, #4", false, 0, 0, CodeAt + 4, false},
      // MOVS pc, r0, LSL r1 (a register-shifted S form) writes the PC without flags.
      {".inst 0xE1B0F110", false, 0x9003, 0x100, 0x9002, true},
      // MOVW and MOVT: MOVT replaces the top half of PC + 8.
      {".inst 0xE309F001", false, 0, 0, 0x9000, true},  // movw pc, #0x9001
      {".inst 0xE340F000", false, 0, 0, CodeAt + 8, false},  // movt pc, #0
      // Thumb PC-write rule: bit 0 cleared, Thumb state kept.
      {"add pc, r0", true, 0x101, 0, CodeAt + 4 + 0x100, true},
      {"mov pc, r1", true, 0, 0x9001, 0x9000, true},
      {"mov pc, r1", true, 0, 0x9000, 0x9000, true},
      {".inst.w 0xEA510F00", true, 0x9000, 0x9003, 0x9002, true},  // orrs.w pc, r1, r0: no flags
      {".inst.w 0xF1010F04", true, 0, 0x9001, 0x9004, true},       // add.w pc, r1, #4
  };
  for (const PcCase& t : table) {
    SCOPED_TRACE(t.src);
    place(t.src, t.thumbIn);
    reg(0) = t.r0;
    reg(1) = t.r1;
    setFlags(0x5);
    const uint32_t before = cpsr();
    const int64_t s0 = steps(), c0 = cycles();
    step();
    EXPECT_EQ(pc(), t.pcOut);
    EXPECT_EQ(thumbState(), t.thumbOut);
    EXPECT_EQ(cpsr() & ~CpsrT, before & ~CpsrT) << "flags and mode unchanged";
    EXPECT_EQ(steps() - s0, 1);
    EXPECT_EQ(cycles() - c0, 1);
  }
}

// The A32 S forms with destination r15 return from an exception.
TEST_F(DpRules, FlagSettingFormsToThePcReturnFromExceptions) {
  const struct {
    const char* src;
    uint32_t mode;   // mode before
    uint32_t spsr;   // SPSR of that mode
    uint32_t lr, c;  // r14 of that mode, carry in
    uint32_t pcOut, cpsrOut;
  } table[] = {
      // Supervisor: CPSR from SPSR_svc, A32 target with bits 1:0 cleared.
      {"adds pc, lr, #0", ModeSvc, 0x80000010, 0x9003, 0, 0x9000, 0x80000010},
      // Thumb target: bit 0 cleared.
      {"subs pc, lr, #4", ModeSvc, 0x00000030, 0x9007, 0, 0x9002, 0x00000030},
      // ADC reads C before CPSR is replaced.
      {"adcs pc, lr, #0", ModeIrq, 0x6000011F, 0x9003, 1, 0x9004, 0x6000011F},
      // Immediate-shifted operand (the a2 forms).
      {"movs pc, lr", ModeIrq, 0x000001D3, 0x9008, 0, 0x9008, 0x000001D3},
      {"mvns pc, lr, lsl #1", ModeAbt, 0x000001D3, 0x7FFFB7FF, 0, 0x00009000, 0x000001D3},
      // User and System mode: a plain A32 branch, CPSR unchanged.
      {"subs pc, lr, #4", ModeSys, 0, 0x9006, 0, 0x9000, 0},
      {"subs pc, lr, #4", ModeUsr, 0, 0x9006, 0, 0x9000, 0},
  };
  for (auto& t : table) {
    SCOPED_TRACE(std::string(t.src) + " mode " + std::to_string(t.mode));
    setCpsr(0x1D3);
    place(t.src, false);
    setCpsr(t.mode | CpsrI | CpsrF | (t.c << 29));
    if (t.mode != ModeUsr && t.mode != ModeSys) emu__arm_setSpsr(cpu, t.mode, t.spsr);
    if (t.cpsrOut) emu__arm_setRegInMode(cpu, 14, t.cpsrOut & 0x1F, 0xAAAA);
    reg(14) = t.lr;
    const uint32_t before = cpsr();
    step();
    EXPECT_EQ(pc(), t.pcOut);
    EXPECT_EQ(cpsr(), t.cpsrOut ? t.cpsrOut : before);
    if (t.cpsrOut) {
      EXPECT_EQ(reg(14), 0xAAAAu) << "the register map follows CPSR";
    }
  }
}

TEST_F(DpRules, ExceptionReturnToJazelleStops) {
  place("movs pc, lr", false);
  setCpsr(ModeSvc | CpsrI | CpsrF);
  emu__arm_setSpsr(cpu, ModeSvc, 0x01000013);  // J set
  reg(14) = 0x9000;
  EXPECT_EQ(fatalOf(), "only arm and thumb supported");
}

// ---------------------------------------------------------------- ADR

// Thumb ADR uses the PC of the instruction + 4 aligned down to a word: at an address
// with bit 1 set that drops two bytes.
TEST_F(DpRules, ThumbAdrAlignsThePc) {
  const Snippet& s = place(R"(
back:
    nop
    adr   r0, fwd       @ 2 mod 4
    nop
    adr.w r1, fwd       @ 2 mod 4
    adr.w r2, back      @ 2 mod 4
    b     .
    .align 2
fwd:
    .word 0
  )",
                           true);
  ASSERT_EQ(s.at("back"), CodeAt);
  step(5);
  EXPECT_EQ(reg(0), s.at("fwd"));
  EXPECT_EQ(reg(1), s.at("fwd"));
  EXPECT_EQ(reg(2), s.at("back"));
}

// The compare forms with a register-shifted operand write no register, whatever Rd holds.
TEST_F(DpRules, CompareFormsIgnoreTheirDestinationField) {
  for (uint32_t word : {0xE151F312u, 0xE1515312u, 0xE171F312u, 0xE111F332u, 0xE131F352u}) {
    SCOPED_TRACE(word);
    placeA32(word);
    reg(1) = 5;
    reg(2) = 5;
    reg(3) = 0;
    reg(5) = 0x55;
    setFlags(0xF);
    step();
    EXPECT_EQ(pc(), CodeAt + 4);
    EXPECT_EQ(reg(5), 0x55u);
    EXPECT_NE(flags(), 0xFu);
  }
}

}  // namespace
}  // namespace dptest
