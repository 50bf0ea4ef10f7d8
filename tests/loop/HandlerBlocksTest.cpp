// The generated handler blocks: the not-implemented forms stop with their own
// messages, and the Thumb undefined-instruction handler enters the exception
// without advancing the IT state.
#include <cstdio>
#include <string_view>

#include "ARMv7-R/isa/Catalogue.h"
#include "LoopFixture.h"
#include "Target/ARM/ARMv7-R/DecodeThumb.h"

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

// Every form the description marks not implemented stops with its fixed message, or with
// the handler's name and the word; an A32 one only once its condition passes.
TEST_F(HandlerBlocks, EveryNotImplementedFormStopsWithItsMessage) {
  namespace cat = oxle::arm::isa::catalogue;
  for (const cat::Form& f : cat::kForms) {
    if (!f.notImplemented) continue;
    SCOPED_TRACE(f.source);
    const std::string_view isa = f.isa;
    const bool cond = std::string_view(f.cond) == "cond";
    auto decode = [&](uint32_t w) { return isa == "a32" ? emu__decodeInstr_a32Isa(w) : emu__decodeInstr_thumbIsa(w); };
    uint32_t w = f.value | (cond ? 0xE0000000u : 0u);
    if (decode(w) != f.id) w |= f.fieldBits & (cond ? 0x0FFFFFFFu : ~0u);  // an exclusion takes zero fields
    ASSERT_EQ(decode(w), f.id) << std::hex << w;
    cpu->GPRs[15] = 0x8000;
    if (isa == "a32") {
      emu__arm_setCpsr(cpu, 0x1D3);
      mem.poke32(0x8000, w);
    } else {
      emu__arm_setCpsr(cpu, 0x1D3 | 0x20);
      poke16(0x8000, static_cast<uint16_t>(w));
      poke16(0x8002, static_cast<uint16_t>(w >> 16));
    }
    char expected[128];
    if (f.notImplementedText)
      std::snprintf(expected, sizeof expected, f.notImplementedText, 0x8000u);
    else
      std::snprintf(expected, sizeof expected, "instr__%s not implemented (%x)", f.name, w);
    EXPECT_EQ(fatalOfOne(), expected);
    if (cond) {
      emu__arm_setCpsr(cpu, 0x1D3);  // Z clear: EQ fails
      cpu->GPRs[15] = 0x8000;
      mem.poke32(0x8000, w & 0x0FFFFFFFu);
      EXPECT_EQ(fatalOfOne(), "");
      EXPECT_EQ(cpu->GPRs[15], 0x8004u);
    }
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
