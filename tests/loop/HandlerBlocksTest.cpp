// The generated handler blocks: the not-implemented forms stop with their own
// messages, and the Thumb undefined-instruction handler enters the exception
// without advancing the IT state.
#include "LoopFixture.h"

namespace looptest {
namespace {

class HandlerBlocks : public LoopFixture {
 protected:
  void poke16(uint32_t addr, uint16_t v) { std::memcpy(mem.page(addr) + ((addr & 0xFFF) ^ 2), &v, 2); }
  // The fatal message of running one instruction, or "" when it completes.
  std::string fatalOfOne() {
    try {
      emu__emulate(cpu, static_cast<uint64_t>(steps()) + 1);
    } catch (const Fatal& f) {
      return f.what();
    }
    return "";
  }
};

TEST_F(HandlerBlocks, NotImplementedThumbForms) {
  struct Case {
    uint16_t first, second;  // second 0 for a 16-bit instruction
    const char* text;
  };
  const Case cases[] = {
      {0xBF10, 0, "instr__yield16 not implemented (bf10)"},
      {0xBE00, 0, "bkpt16 not implemented"},
      {0xF3AF, 0x8000, "cps_t2 not implemented"},
      {0xF3BF, 0x8F2F, "cps_t2 not implemented"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    emu__arm_setCpsr(cpu, 0x1D3 | 0x20);
    emu__arm_setCpsr_it(cpu, 0x08);  // a failing condition would not matter: nothing is tested
    cpu->GPRs[15] = 0x8000;
    poke16(0x8000, c.first);
    poke16(0x8002, c.second);
    EXPECT_EQ(fatalOfOne(), c.text);
  }
}

TEST_F(HandlerBlocks, ThumbUndefinedInstructionKeepsTheItState) {
  const uint32_t before = 0x1D3 | 0x20 | (0x1u << 25) | (0x1u << 10);  // Thumb, inside an IT block
  cpu->Cpsr = before;
  cpu->GPRs[15] = 0x8000;
  poke16(0x8000, 0xBF50);  // unallocated hint
  const int64_t s0 = steps(), c0 = cycles();
  EXPECT_EQ(emu__emulate(cpu, s0 + 1), oxCER_Normal);
  EXPECT_EQ(steps() - s0, 1);
  EXPECT_EQ(cycles() - c0, 4);
  EXPECT_EQ(mode(), ModeUnd);
  EXPECT_EQ(lr(ModeUnd), 0x8002u);
  EXPECT_EQ(emu__arm_getSpsr(cpu, ModeUnd), before);
}

}  // namespace
}  // namespace looptest
