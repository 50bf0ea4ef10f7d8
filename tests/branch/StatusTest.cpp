// MRS and MSR (privilege and field-mask matrix, the execution-state bits), CPS with
// its messages, SETEND and IT.
#include "dp/DpSupport.h"

namespace dptest {
namespace {

class Status : public DpFixture {
 protected:
  // Undefined-instruction exception taken from CodeAt (SCTLR.V clear).
  bool tookUndefined() const { return pc() == 0x4 && (cpu->Cpsr & 0x1F) == ModeUnd; }
  int errors() const { return static_cast<int>(logs(LogLevel::Error)); }
};

TEST_F(Status, MrsReadsTheVisibleBits) {
  const struct {
    uint32_t word;  // MRS r0, CPSR or SPSR
    uint32_t cpsr;
    uint32_t want;     // r0 after
    bool undefined;
  } table[] = {
      // Privileged: N Z C V Q, bits 23:16, E A I F and M; never J, T or IT.
      {0xE10F0000, 0xFFFFFDD3 & ~CpsrT & ~CpsrJ, 0xF8FF01D3, false},
      {0xE10F0000, 0x0600FC13 | CpsrE, 0x00000213, false},
      // User mode sees N Z C V Q and bits 23:16.
      {0xE10F0000, 0xF8FF03D0, 0xF8FF0000, false},
      // SPSR: privileged modes only.
      {0xE14F0000, 0x000001D3, 0x12345678, false},
      {0xE14F0000, 0x000001DF, 0, true},
      {0xE14F0000, 0x00000010, 0, true},
  };
  for (auto& t : table) {
    SCOPED_TRACE(t.word);
    SCOPED_TRACE(t.cpsr);
    placeA32(t.word);
    setCpsr(t.cpsr);
    emu__arm_setSpsr(cpu, ModeSvc, 0x12345678);
    reg(0) = 0xDEADBEEF;
    step();
    if (t.undefined) {
      EXPECT_TRUE(tookUndefined());
      continue;
    }
    EXPECT_EQ(reg(0), t.want);
    EXPECT_EQ(pc(), CodeAt + 4);
  }
}

// MRS with r15 as destination writes the PC by the A32 PC-write rule.
TEST_F(Status, MrsToThePc) {
  placeA32(0xE10FF000);
  setCpsr(0x200001D3);
  emu__arm_setSpsr(cpu, ModeSvc, 0);
  step();
  EXPECT_EQ(pc(), 0x200001D2u);
  EXPECT_TRUE(thumbState());
}

struct MsrCase {
  const char* name;
  uint32_t word;
  uint32_t cpsr;        // before (A32)
  uint32_t value;       // r1 for the register form
  bool undefined;
  uint32_t cpsrAfter;   // when defined
  uint32_t spsrAfter;   // SPSR of the mode before (0xFFFFFFFF: untouched)
};

constexpr uint32_t Untouched = 0xFFFFFFFF;
constexpr uint32_t SpsrBefore = 0x11111111;

TEST_F(Status, MsrPrivilegeAndMaskMatrix) {
  const MsrCase table[] = {
      // User mode: only the f and s fields, and of those only N Z C V Q and GE.
      {"msr cpsr_f, #0xf0000000 (usr)", 0xE328F20F, 0x00000010, 0, false, 0xF0000010, Untouched},
      {"msr cpsr_c, #0x1f (usr)", 0xE321F01F, 0x00000010, 0, true, 0, Untouched},
      {"msr cpsr_c, r1 (usr)", 0xE121F001, 0x00000010, 0x1F, true, 0, Untouched},
      {"msr cpsr_x, r1 (usr)", 0xE122F001, 0x00000010, 0x200, true, 0, Untouched},
      {"msr cpsr_fs, r1 (usr)", 0xE12CF001, 0x00000010, 0xFFFFFFFF, false, 0xF80F0010, Untouched},
      {"msr spsr_f, r1 (usr)", 0xE168F001, 0x00000010, 0xF0000000, true, 0, Untouched},
      {"msr spsr_f, r1 (sys)", 0xE168F001, 0x0000001F, 0xF0000000, true, 0, Untouched},
      // Privileged: every writable bit, never T, J, IT or the reserved bits.
      {"msr cpsr_fsxc, r1 (svc)", 0xE12FF001, 0x000001D3, 0xFFFFFFFF, false, 0xF80F03DF, Untouched},
      {"msr cpsr_c, #0x30 (svc)", 0xE321F030, 0x000001D3, 0, false, 0x00000110, Untouched},
      {"msr cpsr_fsxc, r1 keeps IT (svc)", 0xE12FF001, 0x0600FC13, 0x00000013, false, 0x0600FC13,
       Untouched},
      {"msr cpsr_x, r1 (svc)", 0xE122F001, 0x000001D3, 0x0000FF00, false, 0x000003D3, Untouched},
      // SPSR: every selected byte, unfiltered.
      {"msr spsr_fsxc, r1 (svc)", 0xE16FF001, 0x000001D3, 0x0700FC30, false, 0x000001D3, 0x0700FC30},
      {"msr spsr_c, #0xf0 (svc)", 0xE361F0F0, 0x000001D3, 0, false, 0x000001D3, 0x111111F0},
      {"msr spsr_x, r1 (irq)", 0xE162F001, 0x000001D2, 0xFFFFFFFF, false, 0x000001D2, 0x1111FF11},
      // Mask 0.
      {"msr spsr, #0 (mask 0)", 0xE360F000, 0x000001D3, 0, true, 0, Untouched},
      {"msr cpsr, r1 (mask 0)", 0xE120F001, 0x000001D3, 0, true, 0, Untouched},
  };
  for (const MsrCase& t : table) {
    SCOPED_TRACE(t.name);
    setCpsr(0x1D3);
    placeA32(t.word);
    const uint32_t m = t.cpsr & 0x1F;
    if (m != ModeUsr && m != ModeSys) emu__arm_setSpsr(cpu, m, SpsrBefore);
    setCpsr(t.cpsr);  // IT bits in A32 state only show that MSR keeps them
    reg(1) = t.value;
    step();
    if (t.undefined) {
      EXPECT_TRUE(tookUndefined());
      continue;
    }
    EXPECT_EQ(pc(), CodeAt + 4);
    EXPECT_EQ(cpsr(), t.cpsrAfter);
    if (m != ModeUsr && m != ModeSys) {
      EXPECT_EQ(spsr(m), t.spsrAfter == Untouched ? SpsrBefore : t.spsrAfter);
    }
  }
}

// An MSR that changes the interrupt masks tells the interrupt controller.
TEST_F(Status, MsrOfTheMasksNotifiesTheController) {
  placeA32(0xE321F013);  // msr cpsr_c, #0x13: I and F cleared
  setCpsr(0x1D3);
  const int before = irq.updates;
  step();
  EXPECT_EQ(cpsr() & 0xFF, 0x13u);
  EXPECT_GT(irq.updates, before);
}

// ---------------------------------------------------------------- CPS

struct CpsCase {
  uint32_t imod, m, aif, mode;
  uint32_t cpsrBefore, cpsrAfter;
  int combo, unpredictable;  // how often each message is logged
};

TEST_F(Status, CpsCombinationsAndMessages) {
  const CpsCase table[] = {
      {3, 0, 2, 0, 0x113, 0x193, 0, 0},     // cpsid i
      {2, 0, 3, 0, 0x1D3, 0x113, 0, 0},     // cpsie if
      {3, 0, 7, 0, 0x013, 0x1D3, 0, 0},     // cpsid aif
      {0, 1, 0, 0x1F, 0x1D3, 0x1DF, 0, 0},  // cps #0x1f
      {3, 1, 1, 0x12, 0x113, 0x152, 0, 0},  // cpsid f, #0x12
      {3, 0, 0, 0, 0x113, 0x113, 1, 0},     // imod 11 without AIF
      {2, 0, 0, 0, 0x1D3, 0x1D3, 1, 0},     // imod 10 without AIF
      {0, 1, 4, 0x1F, 0x1D3, 0x1DF, 1, 0},  // imod 00 with AIF
      {1, 0, 0, 0, 0x1D3, 0x1D3, 0, 1},     // imod 01
      {0, 0, 0, 0, 0x1D3, 0x1D3, 0, 1},     // imod 00, M 0
      {3, 0, 2, 0x1F, 0x113, 0x193, 0, 1},  // mode without M
      {0, 0, 2, 0x1F, 0x1D3, 0x1D3, 1, 2},  // all three complaints
      {3, 0, 2, 0, 0x010, 0x010, 0, 0},     // User mode: no change
      {0, 1, 0, 0x13, 0x010, 0x010, 0, 0},
  };
  for (const CpsCase& t : table) {
    SCOPED_TRACE("imod " + std::to_string(t.imod) + " M " + std::to_string(t.m) + " AIF " + std::to_string(t.aif) +
                 " mode " + std::to_string(t.mode) + " cpsr " + std::to_string(t.cpsrBefore));
    oxle::host::clearLogs();
    setCpsr(0x1D3);
    placeA32(0xF1000000 | t.imod << 18 | t.m << 17 | t.aif << 6 | t.mode);
    setCpsr(t.cpsrBefore);
    step();
    EXPECT_EQ(pc(), CodeAt + 4);
    EXPECT_EQ(cpsr(), t.cpsrAfter);
    int combo = 0, unpredictable = 0;
    for (auto& r : oxle::host::logRecords()) {
      if (r.level != LogLevel::Error) continue;
      if (r.text == "unpredictable cps / imod+AIF combo") ++combo;
      if (r.text == "unpredictable cps") ++unpredictable;
    }
    EXPECT_EQ(combo, t.combo);
    EXPECT_EQ(unpredictable, t.unpredictable);
    EXPECT_EQ(errors(), t.combo + t.unpredictable);
  }
}

TEST_F(Status, CpsToAnInvalidModeStops) {
  placeA32(0xF1020005);  // cps #5
  EXPECT_EQ(fatalOf(), "invalid ARM mode set (5)");
}

// ---------------------------------------------------------------- SETEND, IT

TEST_F(Status, SetendOnlyLogs) {
  placeA32(0xF1010200);  // setend be
  step();
  EXPECT_EQ(pc(), CodeAt + 4);
  EXPECT_EQ(cpsr() & CpsrE, 0u);
  EXPECT_TRUE(logged(LogLevel::Info, "switch endianess to 1 (not supported)"));
  placeT16(0xB658);  // 16-bit SETEND: not implemented
  EXPECT_EQ(fatalOf(), "instr__setend16 not implemented (b658)");
}

TEST_F(Status, ItSetsTheStateWithoutAdvancing) {
  for (uint16_t half : {0xBF08, 0xBF1C, 0xBFE8, 0xBFC7}) {
    SCOPED_TRACE(half);
    placeT16(half);
    step();
    EXPECT_EQ(itOf(cpsr()), half & 0xFFu);
    EXPECT_EQ(pc(), CodeAt + 2);
  }
}

}  // namespace
}  // namespace dptest
