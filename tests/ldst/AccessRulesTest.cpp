// The access rules of the single and dual loads and stores: E reversal by form,
// misalignment outcomes and probe order, loads of the PC, the hyper region warning,
// and the PC as base of the 32-bit Thumb stores.
#include "LdstFixture.h"

namespace ldsttest {
namespace {

class AccessRules : public LdstTest {};

// Page words at DataAt: 11223344, 55667788, 00800080.
constexpr uint32_t W0 = 0x11223344, W1 = 0x55667788, W2 = 0x00800080;

// Which transformation a form applies to its value when CPSR.E is clear.
enum class Rev { None, Word, Half, SignedHalf };

uint32_t expect(uint32_t v, Rev rev, bool e) {
  switch (rev) {
    case Rev::None:
      return v;
    case Rev::Word:
      return e ? v : __builtin_bswap32(v);
    case Rev::Half:
      return e ? v : __builtin_bswap16(static_cast<uint16_t>(v));
    case Rev::SignedHalf:
      return static_cast<uint32_t>(static_cast<int16_t>(e ? v : __builtin_bswap16(static_cast<uint16_t>(v))));
  }
  return v;
}

TEST_F(AccessRules, EReversalOfLoadsByForm) {
  struct Row {
    bool thumb;
    const char* line;  // loads r1, or r4 and r5
    uint32_t value;    // page value, as E = 1 reads it
    Rev rev;
    bool pair;
  };
  const Row rows[] = {
      {false, "ldr r1, [r2]", W0, Rev::Word, false},
      {false, "ldr r1, [r2, r3]!", W1, Rev::Word, false},
      {false, "ldrh r1, [r2]", W0 >> 16, Rev::Half, false},
      {false, "ldrsh r1, [r2, #8]", 0x0080, Rev::SignedHalf, false},
      {false, "ldrb r1, [r2, #1]", 0x22, Rev::None, false},
      {false, "ldrsb r1, [r2, #9]", 0x80 | 0xFFFFFF00, Rev::None, false},
      {false, "ldrd r4, r5, [r2]", 0, Rev::Word, true},
      {false, "ldm r2, {r4, r5}", 0, Rev::Word, true},
      {false, "ldmib r2, {r1}", W1, Rev::Word, false},
      {false, "ldr r1, [pc, #-8]", 0xE51F1008, Rev::None, false},  // the literal load reads itself
      {false, "ldrex r1, [r2]", W0, Rev::None, false},
      {false, "ldrexh r1, [r2]", W0 >> 16, Rev::None, false},
      {false, "ldrexd r4, r5, [r2]", 0, Rev::None, true},
      {false, "pop {r4, r5}", 0, Rev::None, true},
      {false, "pop {r1}", W0, Rev::None, false},
      {true, "ldr r1, [r2]", W0, Rev::None, false},
      {true, "ldrh r1, [r2]", W0 >> 16, Rev::None, false},
      {true, "ldrsh r1, [r2, #8]", 0x0080, Rev::None, false},
      {true, "ldrd r4, r5, [r2]", 0, Rev::None, true},
      {true, "ldm r2, {r4, r5}", 0, Rev::None, true},
      {true, "pop {r4, r5}", 0, Rev::None, true},
  };
  for (bool e : {true, false})
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(row.line) + (row.thumb ? " (Thumb)" : "") + (e ? ", E = 1" : ", E = 0"));
      start(0x1C0 | ModeSvc | (row.thumb ? CpsrT : 0) | (e ? CpsrE : 0));
      mem.poke32(DataAt, W0);
      mem.poke32(DataAt + 4, W1);
      mem.poke32(DataAt + 8, W2);
      r(2) = DataAt;
      r(3) = 4;
      r(13) = DataAt;
      ASSERT_EQ(exec({row.line}), "");
      if (row.pair) {
        EXPECT_EQ(r(4), expect(W0, row.rev, e));
        EXPECT_EQ(r(5), expect(W1, row.rev, e));
      } else {
        EXPECT_EQ(r(1), expect(row.value, row.rev, e));
      }
    }
}

TEST_F(AccessRules, EReversalOfStoresByForm) {
  struct Row {
    bool thumb;
    const char* line;  // stores r1 (0xA1B2C3D4), or r4 and r5
    Rev rev;
    uint32_t size;  // bytes written from DataAt: 2, 4 or 8
  };
  const Row rows[] = {
      {false, "str r1, [r2]", Rev::Word, 4},         {false, "strh r1, [r2]", Rev::Half, 2},
      {false, "strd r4, r5, [r2]", Rev::Word, 8},    {false, "stm r2, {r4, r5}", Rev::Word, 8},
      {false, "stmdb r3, {r4, r5}", Rev::Word, 8},   {false, "push {r4, r5}", Rev::None, 8},
      {false, "push {r1}", Rev::None, 4},            {false, "strex r0, r1, [r2]", Rev::None, 4},
      {false, "strexh r0, r1, [r2]", Rev::None, 2},  {false, "strexd r0, r4, r5, [r2]", Rev::None, 8},
      {true, "str r1, [r2]", Rev::None, 4},          {true, "strh r1, [r2]", Rev::None, 2},
      {true, "strd r4, r5, [r2]", Rev::None, 8},     {true, "stm r2!, {r4, r5}", Rev::None, 8},
      {true, "push {r4, r5}", Rev::None, 8},
  };
  const uint32_t r1 = 0xA1B2C3D4, r4 = 0x01020304, r5 = 0x05060708;
  for (bool e : {true, false})
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(row.line) + (row.thumb ? " (Thumb)" : "") + (e ? ", E = 1" : ", E = 0"));
      start(0x1C0 | ModeSvc | (row.thumb ? CpsrT : 0) | (e ? CpsrE : 0));
      mem.poke32(DataAt, 0);
      mem.poke32(DataAt + 4, 0);
      r(1) = r1;
      r(2) = DataAt;
      r(3) = DataAt + 8;
      r(4) = r4;
      r(5) = r5;
      r(13) = DataAt + row.size;
      const auto insns = assemble({row.line}, row.thumb);
      if (std::string(row.line).rfind("strex", 0) == 0) emu__arm_setExclusiveMonitor(cpu, DataAt, row.size);
      place(insns);
      ASSERT_EQ(run(1), "");
      if (row.size == 8) {
        EXPECT_EQ(mem.peek32(DataAt), expect(r4, row.rev, e));
        EXPECT_EQ(mem.peek32(DataAt + 4), expect(r5, row.rev, e));
      } else if (row.size == 4) {
        EXPECT_EQ(mem.peek32(DataAt), expect(r1, row.rev, e));
      } else {
        EXPECT_EQ(peek16(DataAt), expect(r1 & 0xFFFF, row.rev, e));
      }
    }
}

// Misaligned accesses: the transactions of a split access in order (no page is handed
// out, so every byte is a transaction), the data abort with SCTLR.A set, the strict stops.
TEST_F(AccessRules, MisalignedOutcomesAndProbeOrder) {
  struct Row {
    bool thumb;
    const char* line;
    bool alignmentCheck;
    std::vector<uint32_t> reads, writes;  // offsets from DataAt of the byte transactions
    bool abort;
  };
  const std::vector<uint32_t> none;
  const Row rows[] = {
      {false, "ldr r1, [r2, #2]", false, {2, 3, 4, 5}, none, false},
      {false, "ldr r1, [r2, #2]!", true, none, none, true},
      {false, "ldrh r1, [r2, #1]", false, {1, 2}, none, false},
      {false, "ldrsh r1, [r2, #3]!", true, none, none, true},
      {false, "str r1, [r2, #1]", false, none, {4, 3, 2, 1}, false},
      {false, "strh r1, [r2], #1", false, none, none, false},  // aligned: one halfword transaction
      {false, "strh r1, [r2, #3]", false, none, {4, 3}, false},
      {false, "str r1, [r2, #1]!", true, none, none, true},
      // LDRD and STRD: any address that is not a multiple of 8 is split; SCTLR.A
      // refuses only an address that is not a multiple of 4.
      {false, "ldrd r4, r5, [r2, #4]", false, {4, 5, 6, 7, 8, 9, 10, 11}, none, false},
      {false, "ldrd r4, r5, [r2, #4]", true, {4, 5, 6, 7, 8, 9, 10, 11}, none, false},
      {false, "ldrd r4, r5, [r2, #2]!", true, none, none, true},
      {false, "strd r4, r5, [r2, #4]", true, none, {7, 6, 5, 4, 11, 10, 9, 8}, false},
      {false, "strd r4, r5, [r2, #1]", false, none, {4, 3, 2, 1, 8, 7, 6, 5}, false},
      {false, "strd r4, r5, [r2, #6]", true, none, none, true},
      // Thumb splits whatever SCTLR.A says; its dual forms test each word on its own.
      {true, "ldr.w r1, [r2, #2]", true, {2, 3, 4, 5}, none, false},
      {true, "ldrh.w r1, [r2, #1]", true, {1, 2}, none, false},
      {true, "str.w r1, [r2, #3]", true, none, {6, 5, 4, 3}, false},
      {true, "ldrd r4, r5, [r2, #4]", true, none, none, false},  // two word transactions
      {true, "strd r4, r5, [r2, #4]", true, none, none, false},
  };
  mem.givePage = false;
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.line) + (row.alignmentCheck ? ", SCTLR.A set" : ""));
    start(0x1C0 | ModeSvc | (row.thumb ? CpsrT : CpsrE));
    setAlignmentCheck(row.alignmentCheck);
    r(2) = DataAt;
    const auto insns = assemble({row.line}, row.thumb);
    place(insns);
    mem.calls.clear();
    const int64_t s0 = steps();
    ASSERT_EQ(run(1), "");
    EXPECT_EQ(steps() - s0, 1);
    if (row.abort) {
      EXPECT_EQ(mode(), ModeAbt);
      EXPECT_EQ(pc(), 0x10u);
      EXPECT_EQ(emu__arm_getRegInMode(cpu, 2, ModeSvc), DataAt);  // no write-back
      EXPECT_TRUE(accesses(FakeMemory::Read).empty());
      EXPECT_TRUE(accesses(FakeMemory::Write).empty());
      continue;
    }
    EXPECT_EQ(mode(), ModeSvc);
    std::vector<uint32_t> reads, writes;
    for (auto& c : mem.calls) {
      if (c.op == FakeMemory::Fetch) continue;
      if (row.reads.empty() && row.writes.empty()) {
        EXPECT_NE(c.size, 0) << "a split access where none is expected";
        continue;
      }
      EXPECT_EQ(c.size, 0);
      (c.op == FakeMemory::Read ? reads : writes).push_back(c.addr - DataAt);
    }
    EXPECT_EQ(reads, row.reads);
    EXPECT_EQ(writes, row.writes);
  }
}

// A split access composes big-endian and then reverses under CPSR.E = 0; a split
// store reverses first and writes the least significant byte at the highest address.
TEST_F(AccessRules, SplitValues) {
  for (uint32_t i = 0; i < 8; ++i) mem.poke8(DataAt + i, static_cast<uint8_t>(0xA0 + i));
  a32(ModeSvc, false);
  r(2) = DataAt;
  ASSERT_EQ(exec({"ldr r1, [r2, #1]"}), "");
  EXPECT_EQ(r(1), 0xA4A3A2A1u);
  a32(ModeSvc, false);
  r(1) = 0x11223344;
  ASSERT_EQ(exec({"str r1, [r2, #5]"}), "");
  EXPECT_EQ(mem.peek8(DataAt + 5), 0x44);
  EXPECT_EQ(mem.peek8(DataAt + 8), 0x11);
  thumb();
  ASSERT_EQ(exec({"ldrh.w r1, [r2, #3]"}), "");
  EXPECT_EQ(r(1), 0xA3A4u);
}

TEST_F(AccessRules, StrictAccessesStop) {
  struct Row {
    bool thumb;
    const char* line;
    uint32_t base;
    const char* message;
  };
  const Row rows[] = {
      {false, "ldrex r1, [r2]", DataAt + 1, "missaligned word read"},
      {false, "strex r0, r1, [r2]", DataAt + 2, "missaligned word write"},
      {false, "ldrexh r1, [r2]", DataAt + 1, "missaligned half word read"},
      {false, "strexh r0, r1, [r2]", DataAt + 1, "missaligned half word write"},
      {false, "ldrexd r4, r5, [r2]", DataAt + 4, "missaligned double-word read"},
      {false, "strexd r0, r4, r5, [r2]", DataAt + 4, "missaligned double-word write"},
      {true, "word 0xF85F1003", 0, "missaligned accesses not implemented inst = instr__ldr_lit_t2 pc = 00008004"},
      {true, "word 0xF8DF1002", 0, "missaligned accesses not implemented inst = instr__ldr_u_lit_t2 pc = 00008004"},
  };
  mem.givePage = false;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    start(0x1C0 | ModeSvc | (row.thumb ? CpsrT : CpsrE));
    setAlignmentCheck(false);
    r(2) = row.base;
    mem.calls.clear();
    EXPECT_EQ(exec({row.line}), row.message);
    EXPECT_TRUE(accesses(FakeMemory::Read).empty());
    EXPECT_TRUE(accesses(FakeMemory::Write).empty());
  }
  // The byte forms have no test.
  a32();
  r(2) = DataAt + 3;
  emu__arm_setExclusiveMonitor(cpu, DataAt + 3, 1);
  EXPECT_EQ(exec({"strexb r0, r1, [r2]"}), "");
  EXPECT_EQ(r(0), 0u);
}

// A misaligned A32 literal word load reports "panic!" and goes on as a guarded access.
TEST_F(AccessRules, MisalignedLiteralLoad) {
  for (uint32_t i = 0; i < 8; ++i) mem.poke8(CodeAt + 0x10 + i, static_cast<uint8_t>(0xB0 + i));
  a32();
  ASSERT_EQ(exec({"ldr r1, [pc, #9]"}), "");  // 0x8011
  EXPECT_EQ(countLogs(LogLevel::Error, "panic!"), 1u);
  EXPECT_EQ(r(1), 0xB1B2B3B4u);
  EXPECT_EQ(pc(), CodeAt + 4);

  oxle::host::clearLogs();
  a32();
  setAlignmentCheck(true);
  r(1) = 0;
  ASSERT_EQ(exec({"ldr r1, [pc, #9]"}), "");
  EXPECT_EQ(countLogs(LogLevel::Error, "panic!"), 1u);
  EXPECT_EQ(mode(), ModeAbt);
  EXPECT_EQ(r(1), 0u);
}

// Loads of the PC: the A32 load rule (bit 0 selects Thumb) and the Thumb load rule
// (bits 1:0 clear select A32); the step is counted once, the accesses' cycles kept.
TEST_F(AccessRules, LoadsOfThePc) {
  struct Row {
    bool thumb;
    const char* line;
    uint32_t loaded;  // the word at DataAt + 4
    uint32_t pc;
    bool thumbAfter;
  };
  const Row rows[] = {
      {false, "ldr pc, [r2, #4]", 0x9001, 0x9000, true},
      {false, "ldr pc, [r2, #4]", 0x9002, 0x9000, false},
      {false, "ldr pc, [r2, #4]", 0x9004, 0x9004, false},
      {false, "ldr pc, [r2, #4]!", 0x9001, 0x9000, true},
      {false, "ldm r2, {r0, pc}", 0x9003, 0x9002, true},
      {false, "ldmib r2, {pc}", 0x9003, 0x9002, true},
      {false, "pop {r0, pc}", 0x9001, 0x9000, true},
      {false, "word 0xE194FF9F", 0x9001, 0x9000, true},  // ldrex pc, [r4]
      {false, "word 0xE1C2E0D0", 0x9001, 0x9000, true},  // ldrd r14, r15, [r2]: the second word
      {false, "word 0xE1C2F0D4", 0x9001, 0x9000, true},  // ldrd r15, [r2, #4]: only the first word
      {true, "ldr.w pc, [r2, #4]", 0x9000, 0x9000, false},
      {true, "ldr.w pc, [r2, #4]", 0x9002, 0x9002, true},
      {true, "ldr.w pc, [r2, #4]", 0x9001, 0x9000, true},
      {true, "ldr pc, [r4], #4", 0x9001, 0x9000, true},
      {true, "pop {r0, pc}", 0x9000, 0x9000, false},
      {true, "pop {r0, pc}", 0x9001, 0x9000, true},
      {true, "pop.w {r0, r1, pc}", 0x9000, 0x9000, false},
      {true, "ldm.w r2, {r0, pc}", 0x9005, 0x9004, true},
      {true, "ldmdb r3, {r0, pc}", 0x9004, 0x9004, false},
      {true, "ldrd r0, r1, [r2]", 0, 0, true},  // no PC: the next instruction
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.line) + (row.thumb ? " (Thumb)" : ""));
    start(0x1C0 | ModeSvc | (row.thumb ? CpsrT : CpsrE));
    mem.poke32(DataAt, 0x1234);
    mem.poke32(DataAt + 4, row.loaded);
    mem.poke32(DataAt + 8, row.loaded);
    r(2) = DataAt;
    r(3) = DataAt + 8;
    r(4) = DataAt + 4;
    r(13) = DataAt;
    if (std::string(row.line).rfind("pop.w", 0) == 0) mem.poke32(DataAt + 4, 0x5678);  // r1; the PC from + 8
    const int64_t s0 = steps();
    ASSERT_EQ(exec({row.line}), "");
    EXPECT_EQ(steps() - s0, 1);
    EXPECT_EQ(isThumb(), row.thumbAfter);
    EXPECT_EQ(pc(), row.pc ? row.pc : CodeAt + 4);
  }
}

// A32 LDR post-indexed with the PC as base: the write-back branches, Rt keeps its value.
TEST_F(AccessRules, PostIndexedPcBaseBranches) {
  a32();
  r(0) = 0x77;
  ASSERT_EQ(exec({"word 0xE49F0010"}), "");  // ldr r0, [pc], #16
  EXPECT_EQ(pc(), CodeAt + 8 + 16);
  EXPECT_EQ(r(0), 0x77u);
  EXPECT_FALSE(isThumb());
}

// The 32-bit Thumb word, byte and halfword stores refuse r15 as base; STRD accepts it,
// and its write-back to r15 stays in Thumb.
TEST_F(AccessRules, ThumbStoresWithThePcAsBase) {
  for (const char* word : {"word 0xF8CF0004",     // str.w r0, [pc, #4]
                           "word 0xF84F0C04",     // str r0, [pc, #-4]
                           "word 0xF84F0F04",     // str r0, [pc, #4]!
                           "word 0xF88F0004",     // strb.w r0, [pc, #4]
                           "word 0xF80F0F04",     // strb r0, [pc, #4]!
                           "word 0xF8AF0004"}) {  // strh.w r0, [pc, #4]
    SCOPED_TRACE(word);
    thumb();
    ASSERT_EQ(exec({word}), "");
    EXPECT_EQ(mode(), ModeUnd);
    EXPECT_EQ(pc(), 4u);
  }
  // strd r0, r1, [pc, #8]: the words go to (0x8000 + 4) + 8 and on.
  thumb();
  r(0) = 0xA0A0A0A0;
  r(1) = 0xB1B1B1B1;
  ASSERT_EQ(exec({"word 0xE9CF0102"}), "");
  EXPECT_EQ(mem.peek32(CodeAt + 12), 0xA0A0A0A0u);
  EXPECT_EQ(mem.peek32(CodeAt + 16), 0xB1B1B1B1u);
  EXPECT_EQ(pc(), CodeAt + 4);
  // strd r0, r1, [pc, #8]!: then the PC, in Thumb.
  thumb();
  r(0) = 0xC2C2C2C2;
  ASSERT_EQ(exec({"word 0xE9EF0102"}), "");
  EXPECT_EQ(mem.peek32(CodeAt + 12), 0xC2C2C2C2u);
  EXPECT_EQ(pc(), CodeAt + 12);
  EXPECT_TRUE(isThumb());
  EXPECT_EQ(mode(), ModeSvc);
}

// STRD and STREXD with Rt = 15 would store a register 16: undefined instruction.
TEST_F(AccessRules, DualStoresOfR15AreUndefined) {
  for (const char* word : {"word 0xE1C2F0F0", "word 0xE1A20F9F"}) {  // strd r15, [r2]; strexd r0, r15, [r2]
    SCOPED_TRACE(word);
    a32();
    r(2) = DataAt;
    mem.poke32(DataAt, 0x1111);
    emu__arm_setExclusiveMonitor(cpu, DataAt, 8);
    const int64_t c0 = cycles();
    ASSERT_EQ(exec({word}), "");
    EXPECT_EQ(mode(), ModeUnd);
    EXPECT_EQ(pc(), 4u);
    EXPECT_EQ(cycles() - c0, 4);
    EXPECT_EQ(mem.peek32(DataAt), 0x1111u);
  }
}

// The hyper region warning: byte, halfword and double-word writes of an instruction in
// the megabyte at 0x80100000 to an address below it; none for word writes.
TEST_F(AccessRules, HyperRegionWarningPlacement) {
  struct Row {
    bool thumb;
    const char* line;
    size_t warnings;
  };
  const Row rows[] = {
      {false, "strb r1, [r2]", 1},
      {false, "strh r1, [r2]", 1},
      {false, "strh r1, [r2, #1]", 2},
      {false, "str r1, [r2]", 0},
      {false, "str r1, [r2, #1]", 4},
      {false, "strd r4, r5, [r2]", 0},
      {false, "strd r4, r5, [r2, #4]", 8},
      {false, "strex r0, r1, [r2]", 0},
      {false, "strexb r0, r1, [r2]", 1},
      {false, "strexh r0, r1, [r2]", 1},
      {false, "strexd r0, r4, r5, [r2]", 1},
      {false, "stm r2, {r1, r4}", 0},
      {false, "push {r1, r4}", 0},
      {false, "strb r1, [r3]", 0},  // to 0x80100000
      {true, "strb r1, [r2]", 1},
      {true, "str.w r1, [r2, #1]", 4},
      {true, "strd r4, r5, [r2, #4]", 0},
      {true, "push {r1}", 0},
  };
  const uint32_t at = 0x80100010;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    oxle::host::clearLogs();
    start(0x1C0 | ModeSvc | (row.thumb ? CpsrT : CpsrE), at);
    setAlignmentCheck(false);
    r(2) = 0x80000000;
    r(3) = 0x80100000;
    r(13) = 0x80000100;
    const std::string line = row.line;
    if (line.rfind("strex", 0) == 0)
      emu__arm_setExclusiveMonitor(cpu, 0x80000000, line[5] == 'b' ? 1 : line[5] == 'h' ? 2 : line[5] == 'd' ? 8 : 4);
    const auto insns = assemble({row.line}, row.thumb);
    place(insns, at);
    ASSERT_EQ(run(1), "");
    EXPECT_EQ(countLogs(LogLevel::Warning, "hyper region"), row.warnings);
    if (row.warnings == 1) {
      EXPECT_TRUE(logged(LogLevel::Warning, "write to 0x80000000 hyper region @ 0x80100010"));
    }
  }
  // The same store from outside that megabyte.
  oxle::host::clearLogs();
  a32();
  r(2) = 0x80000000;
  ASSERT_EQ(exec({"strb r1, [r2]"}), "");
  EXPECT_EQ(countLogs(LogLevel::Warning, "hyper region"), 0u);
}

// The Thumb load and store forms that only report that they are not implemented.
TEST_F(AccessRules, NotImplementedThumbForms) {
  const std::pair<const char*, const char*> rows[] = {
      {"ldrex r0, [r1]", "instr__ldrex_thumb not implemented"},
      {"strexd r0, r2, r3, [r1]", "instr__strexd_thumb not implemented"},
      {"ldrsb.w r0, [r1, r2]", "instr__ldrsbreg32_thumb not implemented"},
      {"ldrt r0, [r1, #4]", "instr__ldrt_32_thumb not implemented"},
      {"strbt r0, [r1, #4]", "instr__strbt_thumb not implemented"},
      {"ldrd r0, r1, [pc, #8]", "instr__ldrd_lit_pu_t1 not implemented"},
      {"ldrh.w r0, [pc, #8]", "instr__ldrh_u_lit_32_thumb not implemented"},
  };
  for (const auto& [line, text] : rows) {
    SCOPED_TRACE(line);
    thumb();
    emu__arm_setCpsr_it(cpu, 0x08);  // IT EQ with Z clear: they test no condition
    EXPECT_EQ(exec({line}).rfind(text, 0), 0u);
  }
}

}  // namespace
}  // namespace ldsttest
