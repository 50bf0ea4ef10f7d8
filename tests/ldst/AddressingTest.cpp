// Addressing forms x offsets x write-back of the single and dual loads and stores,
// against unicorn where the architecture defines the result, by hand where it does not.
#include "LdstFixture.h"

namespace ldsttest {
namespace {


struct Mode {
  const char* text;  // addressing, base r2
  uint32_t r3;       // offset register
};

// Word and byte forms: immediate, register and every shift, offset, pre- and post-indexed.
const Mode kWordModes[] = {
    {"[r2]", 0},
    {"[r2, #40]", 0},
    {"[r2, #-40]", 0},
    {"[r2, #4088]", 0},
    {"[r2, #-4088]", 0},
    {"[r2, #40]!", 0},
    {"[r2, #-40]!", 0},
    {"[r2], #40", 0},
    {"[r2], #-40", 0},
    {"[r2, r3]", 0x48},
    {"[r2, -r3]", 0x48},
    {"[r2, r3]!", 0x50},
    {"[r2, -r3]!", 0x50},
    {"[r2], r3", 0x58},
    {"[r2], -r3", 0x58},
    {"[r2, r3, lsl #2]", 0x10},
    {"[r2, -r3, lsl #2]!", 0x10},
    {"[r2], r3, lsl #31", 0x1},
    {"[r2, r3, lsr #1]", 0x80},
    {"[r2, r3, lsr #32]", 0xFFFFFFFF},    // LSR #32: offset 0
    {"[r2, -r3, lsr #32]!", 0x12345678},  // written back unchanged
    {"[r2, r3, asr #2]", 0xFFFFFF00},     // -0x40
    {"[r2, r3, asr #32]", 0x7FFFFFFF},    // ASR #32 of a positive value: 0
    {"[r2], r3, asr #32", 0x80000000},    // ... of a negative one: -1, in the write-back
    {"[r2, r3, ror #4]", 0x00000400},
    {"[r2, -r3, ror #28]!", 0x4},
    {"[r2, r3, rrx]", 0x80},  // C clear: 0x40
    {"[r2], -r3, rrx", 0x81},
};

// Halfword, signed and dual forms: 8-bit immediate and register.
const Mode kHalfModes[] = {
    {"[r2]", 0},          {"[r2, #40]", 0},   {"[r2, #-40]", 0},   {"[r2, #248]", 0},  {"[r2, #-248]", 0},
    {"[r2, #40]!", 0},    {"[r2, #-40]!", 0}, {"[r2], #40", 0},    {"[r2], #-40", 0},  {"[r2, r3]", 0x48},
    {"[r2, -r3]", 0x48},  {"[r2, r3]!", 0x50}, {"[r2, -r3]!", 0x50}, {"[r2], r3", 0x58}, {"[r2], -r3", 0x58},
};

std::array<uint32_t, 15> registers(uint32_t r3) {
  return {0x0BADF00D, 0xA1B2C3D4, DataAt + 0x1000, r3, 0x11223344, 0x55667788, 0x66, 0x77, 0xC0FFEE08, 9, 10, 11,
          12, DataAt + 0x800, 0xE14};
}

class Addressing : public LdstTest {
 protected:
  void runTable(bool thumb, const std::vector<std::string>& ops, const std::vector<Mode>& modes) {
  std::vector<std::string> lines;
  std::vector<uint32_t> r3s;
  for (const auto& op : ops)
    for (const Mode& m : modes) {
      lines.push_back(op + ", " + m.text);
      r3s.push_back(m.r3);
    }
  const auto insns = assemble(lines, thumb);
  Oracle uc;
  for (size_t i = 0; i < insns.size(); ++i) {
    SCOPED_TRACE(lines[i]);
    const uint32_t cpsr = 0x1C0 | ModeSvc | (thumb ? CpsrT : 0);
    EXPECT_EQ(againstOracle(uc, {insns[i]}, cpsr, registers(r3s[i]), static_cast<uint32_t>(i)), "");
  }
}
};

TEST_F(Addressing, A32WordAndByteAgainstOracle) {
  if (!haveLlvmMc()) GTEST_SKIP() << "llvm-mc not installed";
  runTable(false, {"ldr r1", "str r1", "ldrb r1", "strb r1"}, {std::begin(kWordModes), std::end(kWordModes)});
}

TEST_F(Addressing, A32HalfwordSignedAndDualAgainstOracle) {
  if (!haveLlvmMc()) GTEST_SKIP() << "llvm-mc not installed";
  runTable(false, {"ldrh r1", "strh r1", "ldrsb r1", "ldrsh r1", "ldrd r4, r5", "strd r4, r5"},
           {std::begin(kHalfModes), std::end(kHalfModes)});
}

TEST_F(Addressing, ThumbAgainstOracle) {
  if (!haveLlvmMc()) GTEST_SKIP() << "llvm-mc not installed";
  const Mode imm[] = {{"[r2, #40]", 0},  {"[r2, #4088]", 0}, {"[r2, #-40]", 0}, {"[r2, #40]!", 0},
                      {"[r2, #-40]!", 0}, {"[r2], #40", 0},   {"[r2], #-40", 0}, {"[r2, r3]", 0x48},
                      {"[r2, r3, lsl #3]", 0x9}};
  // The 32-bit forms (a high transfer register keeps the assembler off the 16-bit ones).
  runTable(true, {"ldr r8", "str r8", "ldrb r8", "strb r8", "ldrh r8", "strh r8", "ldrsb r8", "ldrsh r8"},
           {std::begin(imm), std::end(imm) - 2});
  // (The 32-bit LDRSB and LDRSH register forms only report that they are not implemented.)
  runTable(true, {"ldr r8", "str r8", "ldrb r8", "strb r8", "ldrh r8", "strh r8"}, {std::end(imm) - 2, std::end(imm)});
  const Mode dual[] = {{"[r2]", 0},         {"[r2, #40]", 0}, {"[r2, #-40]", 0}, {"[r2, #1020]", 0},
                       {"[r2, #-40]!", 0},  {"[r2, #40]!", 0}, {"[r2], #40", 0}, {"[r2], #-40", 0}};
  runTable(true, {"ldrd r4, r5", "strd r4, r5", "ldrd r4, r6", "strd r6, r4"},
           {std::begin(dual), std::end(dual)});
  // The 16-bit forms: Rn + imm5 scaled, SP + imm8 * 4, Rn + Rm, the literal load.
  std::vector<std::string> lines = {
      "ldr r1, [r2, #124]", "str r1, [r2, #4]",  "ldrb r1, [r2, #31]", "strb r1, [r2, #1]",
      "ldrh r1, [r2, #62]", "strh r1, [r2, #2]", "ldr r1, [sp, #1020]", "str r1, [sp, #8]",
      "ldr r1, [r2, r3]",   "str r1, [r2, r3]",  "ldrb r1, [r2, r3]",   "strb r1, [r2, r3]",
      "ldrh r1, [r2, r3]",  "strh r1, [r2, r3]", "ldrsb r1, [r2, r3]",  "ldrsh r1, [r2, r3]",
      "ldr r1, [pc, #8]",   "ldr.w r1, [pc, #-4]", "ldr.w r1, [pc, #12]"};
  const auto insns = assemble(lines, true);
  Oracle uc;
  for (size_t i = 0; i < insns.size(); ++i) {
    SCOPED_TRACE(lines[i]);
    EXPECT_EQ(againstOracle(uc, {insns[i]}, 0x1C0 | ModeSvc | CpsrT, registers(0x24), static_cast<uint32_t>(i)),
              "");
  }
}

// The literal load of a 16-bit instruction at an address 2 mod 4 uses the word-aligned PC.
TEST_F(Addressing, ThumbLiteralFromAHalfwordAddress) {
  thumb();
  const auto insns = assemble({"nop", "ldr r1, [pc, #4]"}, true);
  place({insns[1]}, CodeAt + 2);
  mem.poke32(CodeAt + 8, 0xCAFEF00D);  // (0x8002 + 4) & ~3 = 0x8004, + 4
  cpu->GPRs[15] = CodeAt + 2;
  EXPECT_EQ(run(1), "");
  EXPECT_EQ(r(1), 0xCAFEF00Du);
}

// Choices the architecture leaves unpredictable: the base and the transfer register
// are the same, or the P = 0, W = 1 encodings of LDRD and STRD.
TEST_F(Addressing, BaseEqualsTransferRegisterAndUnpredictableEncodings) {
  struct Row {
    bool thumb;
    const char* line;
    uint32_t r1, r2;  // expected
    uint32_t storedAt, stored;  // a word written, or 0
  };
  const uint32_t base = DataAt + 0x100;
  const Row rows[] = {
      // A load writes the base first, then the loaded value.
      {false, "word 0xE4911004", 0x11223344, base, 0, 0},  // ldr r1, [r1], #4
      {false, "word 0xE5B11004", 0x55667788, base, 0, 0},  // ldr r1, [r1, #4]!
      {false, "word 0xE4D11001", 0x11, base, 0, 0},        // ldrb r1, [r1], #1
      // A store stores the old value and then writes the base.
      {false, "word 0xE5A11004", base + 4, base, base + 4, base},  // str r1, [r1, #4]!
      {false, "word 0xE4011008", base - 8, base, base, base},      // str r1, [r1], #-8
      {true, "word 0xF8511B04", 0x11223344, base, 0, 0},           // ldr r1, [r1], #4
      {true, "word 0xF8411F04", base + 4, base, base + 4, base},   // str r1, [r1, #4]!
      // LDRD writes the base last: with Rn = Rt the base wins.
      {false, "word 0xE0C220D8", 0, base + 8, 0, 0},  // ldrd r2, r3, [r2], #8
      // LDRD with P = 0, W = 1 executes as post-indexed.
      {false, "word 0xE0E240D8", 0, base + 8, 0, 0},  // ldrd r4, r5, [r2], #8 with W = 1
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    fill(0);
    mem.poke32(base, 0x11223344);
    mem.poke32(base + 4, 0x55667788);
    row.thumb ? thumb() : a32();
    r(1) = base;
    r(2) = base;
    ASSERT_EQ(exec({row.line}), "");
    if (row.r1) {
      EXPECT_EQ(r(1), row.r1);
    }
    EXPECT_EQ(r(2), row.r2);
    if (row.storedAt) {
      EXPECT_EQ(mem.peek32(row.storedAt), row.stored);
    }
  }
  // The unpredictable LDRD executed as ldrd r4, r5, [r2], #8.
  EXPECT_EQ(r(4), 0x11223344u);
  EXPECT_EQ(r(5), 0x55667788u);
}

// RRX takes the current carry; with C set the offset has bit 31 set.
TEST_F(Addressing, RrxUsesTheCarryFlag) {
  for (uint32_t carry : {0u, 1u}) {
    SCOPED_TRACE(carry);
    a32(ModeSvc, true, carry << 29);
    r(2) = DataAt + 0x100;
    r(3) = 0x81;
    mem.calls.clear();
    mem.givePage = false;
    ASSERT_EQ(exec({"ldrb r1, [r2, r3, rrx]"}), "");
    const auto reads = accesses(FakeMemory::Read);
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_EQ(reads[0], DataAt + 0x100 + (carry << 31) + 0x40);
    EXPECT_EQ(cpu->Cpsr >> 29 & 1, carry);  // no flag changes
  }
}

// A failing condition: no access, no register change, one step and one cycle. The
// Thumb rows run as the only instruction of an IT NE block (IT state 0x18).
TEST_F(Addressing, FailingConditionMakesNoAccess) {
  mem.givePage = false;
  struct Row {
    bool thumb;
    const char* line;
  };
  const Row rows[] = {
      {false, "ldrne r1, [r2], #4"},    {false, "strdne r4, r5, [r2, #8]!"}, {false, "ldrexne r1, [r2]"},
      {false, "popne {r0, pc}"},        {false, "stmne r2!, {r0, r1}"},      {true, "ldrne r1, [r2], #4"},
      {true, "strne r1, [r2, #4]"},     {true, "popne {r0, pc}"},           {true, "ldmne r2!, {r0, r1}"},
      {true, "ldrdne r0, r1, [r2, #8]"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    row.thumb ? thumb(ModeSvc, 1u << 30) : a32(ModeSvc, true, 1u << 30);  // Z set
    std::vector<std::string> lines = {row.line};
    if (row.thumb) {
      lines.insert(lines.begin(), "it ne");  // for the assembler only
      emu__arm_setCpsr_it(cpu, 0x18);
    }
    r(2) = DataAt;
    r(1) = 0x1111;
    const auto insns = assemble(lines, row.thumb);
    place({insns.back()});
    mem.calls.clear();
    const int64_t s0 = steps(), c0 = cycles();
    ASSERT_EQ(run(1), "");
    EXPECT_EQ(accesses(FakeMemory::Read).size() + accesses(FakeMemory::Write).size(), 0u);
    EXPECT_EQ(r(1), 0x1111u);
    EXPECT_EQ(r(2), DataAt);
    EXPECT_EQ(steps() - s0, 1);
    EXPECT_EQ(cycles() - c0, 1);  // fetches without a page cost nothing here
    EXPECT_EQ(pc(), CodeAt + insns.back().size);
    EXPECT_EQ(emu__arm_getCpsr_it(cpu), 0u);  // the IT block has ended
  }
}

// Inside an IT block whose condition holds the load executes and the IT state advances.
TEST_F(Addressing, ThumbLoadsInsideAnItBlock) {
  thumb(ModeSvc, 1u << 30);  // Z set
  r(2) = DataAt;
  mem.poke32(DataAt, 0x12345678);
  mem.poke32(DataAt + 4, 0x9ABCDEF0);
  r(3) = 0x3333;
  const auto insns = assemble({"ite eq", "ldreq r1, [r2]", "ldrne r3, [r2, #4]"}, true);
  emu__arm_setCpsr_it(cpu, insns[0].word & 0xFF);  // as the IT instruction leaves it
  place({insns[1], insns[2]});
  ASSERT_EQ(run(2), "");
  EXPECT_EQ(r(1), 0x12345678u);
  EXPECT_EQ(r(3), 0x3333u);
  EXPECT_EQ(emu__arm_getCpsr_it(cpu), 0u);
  EXPECT_EQ(pc(), CodeAt + 4);
}

}  // namespace
}  // namespace ldsttest
