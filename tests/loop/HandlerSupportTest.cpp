// The handler framework's program-counter writes and exception returns, and the
// timing constants.
#include "LoopFixture.h"
#include "Target/ARM/ARMv7-R/HandlerSupport.h"

extern "C" {
// Timing constants with C linkage, read directly so that TimingConstants pins each value.
extern const uint32_t defaultInstrTiming;
extern const uint32_t trapPenalty;
extern const uint32_t branchTakenCost;
extern const uint32_t branchNotTakenCost;
}

namespace looptest {
namespace {

using namespace oxle::arm::loop;

class Handlers : public LoopFixture {
 protected:
  // Starts each test from steps 500 and cycles 900. Every PC write copies these counters back into
  // the processor, and the tests check for exactly them.
  Loop state() { return Loop{cpu, 0x8000, 500, 900, emu__getCurrentAtc(cpu), ~uint64_t{0}}; }
  // CPSR.T, the instruction set in force after a write.
  bool thumb() const { return emu__arm_getCpsr_t(cpu); }
};

TEST_F(Handlers, ProgramCounterWriteRules) {
  struct Case {
    const char* rule;
    bool fromThumb;
    uint32_t v;
    Exit code;
    uint32_t pc;
    bool thumbAfter;
  };
  // For an A32 write, bit 0 set switches to Thumb and gives CountAny, while bit 1 alone is
  // cleared, so 0x1002 becomes 0x1000. A plain A32 branch clears both bits, so 0x1003 becomes
  // 0x1000. Interworking from Thumb with bit 0 clear goes to A32.
  const Case cases[] = {
      {"arm", false, 0x00001001, Exit::CountAny, 0x1000, true},
      {"arm", false, 0x00001002, Exit::CountA32, 0x1000, false},
      {"arm", false, 0x00001000, Exit::CountA32, 0x1000, false},
      {"thumb", true, 0x00008003, Exit::CountThumb, 0x8002, true},
      {"interworking", true, 0x00001000, Exit::CountAny, 0x1000, false},
      {"interworking", true, 0x00001001, Exit::CountThumb, 0x1000, true},
      {"interworking", true, 0x00001002, Exit::CountThumb, 0x1002, true},
      {"branch", false, 0x00001003, Exit::CountA32, 0x1000, false},
      {"toThumb", false, 0x00001003, Exit::CountThumb, 0x1002, true},
      {"toArm", true, 0x00001000, Exit::CountA32, 0x1000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.rule) + " " + std::to_string(c.v));
    emu__arm_setCpsr(cpu, 0x1D3 | (c.fromThumb ? 0x20u : 0u));
    if (c.fromThumb) emu__arm_setCpsr_it(cpu, 0x04);  // IT block of two left: advances to 0x08
    // Zeroed so that a later 500 can only have come from the loop state.
    cpu->Super.Steps = 0;
    Loop L = state();
    L.itBits = cpu->Cpsr & CpsrItBits;  // as the loop reads them before a Thumb body
    std::string r = c.rule;
    // Chooses the write by the rule's name. Any name not listed, here only toArm, falls to
    // thumbBranchToArm.
    const Exit e = r == "arm"            ? armPcWrite(L, c.v)
                   : r == "thumb"        ? thumbPcWrite(L, c.v)
                   : r == "interworking" ? thumbInterworkingPcWrite(L, c.v)
                   : r == "branch"       ? armBranch(L, c.v)
                   : r == "toThumb"      ? armBranchToThumb(L, c.v)
                                         : thumbBranchToArm(L, c.v);
    EXPECT_EQ(e, c.code);
    EXPECT_EQ(cpu->GPRs[15], c.pc);
    EXPECT_EQ(thumb(), c.thumbAfter);
    // None of these writes sets the J bit.
    EXPECT_FALSE(emu__arm_getCpsr_j(cpu));
    // The counters go back without this instruction's step and cycle.
    EXPECT_EQ(steps(), 500);
    EXPECT_EQ(cycles(), 900);
    // A write from Thumb still completes the IT block's current instruction.
    if (c.fromThumb) {
      EXPECT_EQ(emu__arm_getCpsr_it(cpu), 0x08u);
    }
  }
}

TEST_F(Handlers, OperandRuleReadsThePcAheadByInstructionSet) {
  Loop L = state();
  cpu->GPRs[3] = 33;
  // From 0x8000, the PC reads eight ahead in A32 and four ahead in Thumb.
  EXPECT_EQ(armReg(L, 15), 0x8008u);
  EXPECT_EQ(thumbReg(L, 15), 0x8004u);
  EXPECT_EQ(armReg(L, 3), 33u);
  // setReg writes straight through to the processor's register file.
  setReg(L, 4, 44);
  EXPECT_EQ(emu__getReg(cpu, 4), 44u);
}

TEST_F(Handlers, ExceptionReturns) {
  // User or System mode: CPSR stays, the target is word aligned.
  emu__arm_setCpsr(cpu, 0x1F);
  Loop L = state();
  // The low two bits of 0x2003 are cleared, giving 0x2000.
  EXPECT_EQ(exceptionReturnS(L, 0x2003), Exit::CountA32);
  EXPECT_EQ(cpu->GPRs[15], 0x2000u);
  EXPECT_EQ(cpu->Cpsr, 0x1Fu);

  // Supervisor: CPSR from SPSR_svc, the target by the restored instruction set.
  emu__arm_setCpsr(cpu, 0x1D3);
  // SPSR_svc 0x30 is User mode with T set, so the target loses only bit 0.
  emu__arm_setSpsr(cpu, 0x13, 0x30);  // User, Thumb
  L = state();
  EXPECT_EQ(exceptionReturnS(L, 0x2003), Exit::CountThumb);
  EXPECT_EQ(cpu->GPRs[15], 0x2002u);
  EXPECT_EQ(cpu->Cpsr, 0x30u);

  emu__arm_setCpsr(cpu, 0x1D3);
  emu__arm_setSpsr(cpu, 0x13, 0x10);
  L = state();
  // The load-multiple return restores SPSR the same way; with A32 restored, the target is word
  // aligned.
  EXPECT_EQ(exceptionReturnLdm(L, 0x2003), Exit::CountA32);
  EXPECT_EQ(cpu->GPRs[15], 0x2000u);

  // Jazelle: the S forms stop, the load-multiple forms continue in Thumb.
  emu__arm_setCpsr(cpu, 0x1D3);
  // Bit 24 of the SPSR is J.
  emu__arm_setSpsr(cpu, 0x13, 0x01000010);
  L = state();
  EXPECT_EQ(exceptionReturnLdm(L, 0x2003), Exit::CountThumb);
  EXPECT_EQ(cpu->GPRs[15], 0x2002u);
  // Supervisor again, so that SPSR_svc with J set is the one restored.
  emu__arm_setCpsr(cpu, 0x1D3);
  L = state();
  EXPECT_THROW(exceptionReturnS(L, 0x2003), Fatal);
  EXPECT_TRUE(logged(LogLevel::Fatal, "only arm and thumb supported"));
}

TEST_F(Handlers, StatusWritesSelectTheCacheOfTheNewMode) {
  Loop L = state();
  // SetUp's Supervisor mode selects Atc[1], and User mode selects Atc[0].
  ASSERT_EQ(L.atc, &cpu->Atc[1]);
  writeCpsrMode(L, 0x10);
  EXPECT_EQ(L.atc, &cpu->Atc[0]);
  writeCpsr(L, 0x1D3);
  EXPECT_EQ(L.atc, &cpu->Atc[1]);
  // A mask of 0x1 still reaches the mode field, so 0x10 returns to User.
  writeCpsrMasked(L, 0x10, 0x1);  // control byte only
  EXPECT_EQ(L.atc, &cpu->Atc[0]);
}

TEST_F(Handlers, TimingConstants) {
  // Plain instructions and both branch outcomes cost one cycle; a trap costs four.
  EXPECT_EQ(defaultInstrTiming, 1u);
  EXPECT_EQ(trapPenalty, 4u);
  EXPECT_EQ(branchTakenCost, 1u);
  EXPECT_EQ(branchNotTakenCost, 1u);
}

}  // namespace
}  // namespace looptest
