// Writes of the program counter, exception returns and status writes, run through the
// loop: where execution goes on, in which instruction set, with which counts.
#include "LoopFixture.h"

namespace looptest {
namespace {

constexpr uint32_t Target = 0x1000;
// The instruction each instruction set runs at a target: r5 = 1.
constexpr uint32_t MovR5A32 = 0xE3A05001;   // mov r5, #1
constexpr uint16_t MovR5Thumb = 0x2501;     // movs r5, #1

class ProgramCounter : public LoopFixture {
 protected:
  void poke16(uint32_t addr, uint16_t v) { std::memcpy(mem.page(addr) + ((addr & 0xFFF) ^ 2), &v, 2); }
  // A 32-bit Thumb instruction, first halfword at addr.
  void pokeT32(uint32_t addr, uint32_t hw1, uint32_t hw2) {
    poke16(addr, static_cast<uint16_t>(hw1));
    poke16(addr + 2, static_cast<uint16_t>(hw2));
  }
  // Places the r5 = 1 instruction of the expected instruction set at addr.
  void placeMarker(uint32_t addr, bool thumb) {
    if (thumb)
      poke16(addr, MovR5Thumb);
    else
      mem.poke32(addr, MovR5A32);
  }
  // A data word as a load with CPSR.E clear (little-endian data) reads it.
  void pokeData(uint32_t addr, uint32_t v) { mem.poke32(addr, __builtin_bswap32(v)); }
  void setCpsr(uint32_t v) { emu__arm_setCpsr(cpu, v); }
  bool thumb() const { return emu__arm_getCpsr_t(cpu); }
  uint32_t reg(uint32_t n) { return emu__getReg(cpu, n); }
  // Runs n instructions; every instruction here costs one cycle.
  void run(int n) {
    const int64_t s0 = steps(), c0 = cycles();
    emulate(static_cast<uint64_t>(s0 + n));
    EXPECT_EQ(steps() - s0, n);
    EXPECT_EQ(cycles() - c0, n);
  }
};

// One instruction at 0x8000 writes the PC; the marker at the target must run next, in
// the instruction set the write selects.
struct PcCase {
  const char* text;
  bool fromThumb;
  uint32_t hw1, hw2;  // A32 word in hw1; Thumb: hw2 is the second halfword, or 0
  uint32_t r0;        // r0, and the word r1 and sp point at
  uint32_t pc;        // where execution goes on
  bool thumbAfter;
};

void PrintTo(const PcCase& c, std::ostream* os) { *os << c.text; }

class PcWrites : public ProgramCounter, public ::testing::WithParamInterface<PcCase> {};

TEST_P(PcWrites, ContinueAtTheTargetInTheSelectedInstructionSet) {
  const PcCase& c = GetParam();
  setCpsr(0x1D3 | (c.fromThumb ? 0x20u : 0u));
  cpu->GPRs[15] = 0x8000;
  if (!c.fromThumb)
    mem.poke32(0x8000, c.hw1);
  else if (c.hw2)
    pokeT32(0x8000, c.hw1, c.hw2);
  else
    poke16(0x8000, static_cast<uint16_t>(c.hw1));
  emu__setReg(cpu, 0, c.r0);
  emu__setReg(cpu, 1, 0x4000);
  emu__setReg(cpu, 13, 0x4000);
  // A32 loads byte-reverse with CPSR.E clear; Thumb loads do not.
  if (c.fromThumb)
    mem.poke32(0x4000, c.r0);
  else
    pokeData(0x4000, c.r0);
  emu__setReg(cpu, 5, 0);
  placeMarker(c.pc, c.thumbAfter);

  // One run of two instructions: the loop goes on from the write without re-reading CPSR.
  run(2);
  EXPECT_EQ(reg(5), 1u) << "the target did not run in the selected instruction set";
  EXPECT_EQ(cpu->GPRs[15], c.pc + (c.thumbAfter ? 2 : 4));
  EXPECT_EQ(thumb(), c.thumbAfter);
  EXPECT_FALSE(emu__arm_getCpsr_j(cpu));
}

INSTANTIATE_TEST_SUITE_P(
    Table, PcWrites,
    ::testing::Values(
        // A32 data processing, loads and BX interwork on bit 0; bit 1 of an A32 target
        // is dropped.
        PcCase{"a32 mov pc to thumb", false, 0xE1A0F000, 0, Target | 1, Target, true},
        PcCase{"a32 mov pc bit 1", false, 0xE1A0F000, 0, Target | 2, Target, false},
        PcCase{"a32 mov pc to a32", false, 0xE1A0F000, 0, Target, Target, false},
        PcCase{"a32 ldr pc to thumb", false, 0xE591F000, 0, Target | 1, Target, true},
        PcCase{"a32 bx to thumb", false, 0xE12FFF10, 0, Target | 1, Target, true},
        PcCase{"a32 b", false, 0xEAFFE3FE, 0, 0, Target, false},
        PcCase{"a32 blx imm to thumb", false, 0xFBFFE3FE, 0, 0, Target | 2, true},
        // Thumb data processing stays in Thumb; BX, loads and POP interwork; BLX goes to A32.
        PcCase{"thumb mov pc", true, 0x4687, 0, Target | 3, Target | 2, true},
        PcCase{"thumb bx to a32", true, 0x4700, 0, Target, Target, false},
        PcCase{"thumb bx to thumb", true, 0x4700, 0, Target | 1, Target, true},
        PcCase{"thumb bx bit 1 stays thumb", true, 0x4700, 0, Target | 2, Target | 2, true},
        PcCase{"thumb ldr.w pc to a32", true, 0xF8D1, 0xF000, Target, Target, false},
        PcCase{"thumb pop pc to thumb", true, 0xBD00, 0, Target | 1, Target, true},
        PcCase{"thumb blx imm to a32", true, 0xF7F8, 0xEFFE, 0, Target, false}),
    [](const ::testing::TestParamInfo<PcCase>& i) {
      std::string s = i.param.text;
      for (char& ch : s)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return s;
    });

TEST_F(ProgramCounter, BranchAndLinkSetsTheReturnAddressOfItsInstructionSet) {
  mem.poke32(0x8000, 0xFBFFE3FE);  // blx (A32 to Thumb)
  run(1);
  EXPECT_EQ(lr(0x13), 0x8004u);
  setCpsr(0x1D3 | 0x20);
  cpu->GPRs[15] = 0x8000;
  pokeT32(0x8000, 0xF7F8, 0xEFFE);  // blx (Thumb to A32)
  run(1);
  EXPECT_EQ(lr(0x13), 0x8005u);
}

TEST_F(ProgramCounter, BranchClosesItsItBlockTakenOrNot) {
  for (bool z : {true, false}) {
    SCOPED_TRACE(z ? "taken" : "not taken");
    setCpsr(0x1D3 | 0x20 | (z ? 0x40000000u : 0u));
    cpu->GPRs[15] = 0x8000;
    poke16(0x8000, 0xBF08);  // it eq
    poke16(0x8002, 0x4700);  // bxeq r0
    poke16(0x8004, MovR5Thumb);
    emu__setReg(cpu, 0, Target);
    mem.poke32(Target, MovR5A32);
    emu__setReg(cpu, 5, 0);
    run(2);
    EXPECT_EQ(cpu->GPRs[15], z ? Target : 0x8004u);
    EXPECT_EQ(emu__arm_getCpsr_it(cpu), 0u);
    run(1);
    EXPECT_EQ(reg(5), 1u);
  }
}

TEST_F(ProgramCounter, PcReadsAsTheInstructionAddressAheadByInstructionSet) {
  mem.poke32(0x8000, 0xE1A0300F);  // mov r3, pc
  run(1);
  EXPECT_EQ(reg(3), 0x8008u);
  setCpsr(0x1D3 | 0x20);
  cpu->GPRs[15] = 0x8000;
  poke16(0x8000, 0x467B);  // mov r3, pc
  run(1);
  EXPECT_EQ(reg(3), 0x8004u);
}

// ---- Exception returns: movs pc, lr and ldm sp, {pc}^.

struct ReturnCase {
  const char* text;
  uint32_t cpsr, spsr;
  uint32_t word;
  uint32_t pc, cpsrAfter;
  bool thumbAfter;
};

void PrintTo(const ReturnCase& c, std::ostream* os) { *os << c.text; }

class ExceptionReturns : public ProgramCounter, public ::testing::WithParamInterface<ReturnCase> {};

TEST_P(ExceptionReturns, RestoreCpsrAndContinueByTheRestoredInstructionSet) {
  const ReturnCase& c = GetParam();
  setCpsr(c.cpsr);
  if (c.cpsr != 0x1F) emu__arm_setSpsr(cpu, c.cpsr & 0x1F, c.spsr);
  mem.poke32(0x8000, c.word);
  emu__setReg(cpu, 14, 0x2003);
  emu__setReg(cpu, 13, 0x4000);
  pokeData(0x4000, 0x2003);
  const bool thumbAfter = c.thumbAfter;
  placeMarker(c.pc, thumbAfter);
  run(2);
  EXPECT_EQ(reg(5), 1u);
  EXPECT_EQ(cpu->GPRs[15], c.pc + (thumbAfter ? 2 : 4));
  EXPECT_EQ(emu__arm_getCpsr(cpu), c.cpsrAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ExceptionReturns,
    ::testing::Values(
        // System mode has no SPSR: CPSR stays and the target is word aligned.
        ReturnCase{"movs_in_system", 0x1F, 0, 0xE1B0F00E, 0x2000, 0x1F, false},
        ReturnCase{"movs_to_user_thumb", 0x1D3, 0x30, 0xE1B0F00E, 0x2002, 0x30, true},
        ReturnCase{"movs_to_user_a32", 0x1D3, 0x10, 0xE1B0F00E, 0x2000, 0x10, false},
        ReturnCase{"ldm_to_user_a32", 0x1D3, 0x10, 0xE8DD8000, 0x2000, 0x10, false},
        // J set in the SPSR: the load-multiple form goes on in Thumb, J kept.
        ReturnCase{"ldm_with_j_goes_on_in_thumb", 0x1D3, 0x01000010, 0xE8DD8000, 0x2002, 0x01000010, true}),
    [](const ::testing::TestParamInfo<ReturnCase>& i) { return std::string(i.param.text); });

TEST_F(ProgramCounter, ExceptionReturnToJazelleStops) {
  emu__arm_setSpsr(cpu, 0x13, 0x01000010);
  mem.poke32(0x8000, 0xE1B0F00E);  // movs pc, lr
  emu__setReg(cpu, 14, 0x2003);
  EXPECT_THROW(emulate(steps() + 1), Fatal);
  EXPECT_TRUE(logged(LogLevel::Fatal, "only arm and thumb supported"));
}

// ---- Status writes: the next access uses the cache of the new mode.

TEST_F(ProgramCounter, ModeWritesSelectTheCacheOfTheNewMode) {
  struct Case {
    const char* text;
    uint32_t word;
  } cases[] = {{"msr cpsr_c, #0x10", 0xE321F010}, {"cps #0x10", 0xF1020010}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    setCpsr(0x1D3);
    cpu->GPRs[15] = 0x8000;
    for (auto& atc : cpu->Atc)
      for (auto& kind : atc)
        for (auto& e : kind) e.Tag = 0xFFFFFFFF;
    mem.poke32(0x8000, c.word);
    mem.poke32(0x8004, 0xE5921000);  // ldr r1, [r2]
    emu__setReg(cpu, 2, 0x5000);
    run(2);
    EXPECT_EQ(emu__arm_getCpsr_mode(cpu), 0x10u);
    EXPECT_EQ(cpu->Atc[0][1][5].Tag, 0x5000u);
    EXPECT_EQ(cpu->Atc[1][1][5].Tag, 0xFFFFFFFFu);
  }
}

}  // namespace
}  // namespace looptest
