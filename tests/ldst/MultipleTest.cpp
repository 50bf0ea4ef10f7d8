// Load and store multiple, PUSH and POP: addresses and write-back of every variant
// against unicorn; the base in the list, empty lists, the User-register and exception-
// return forms, the misaligned outcomes and the cycles by hand.
#include "LdstFixture.h"

namespace ldsttest {
namespace {

class Multiple : public LdstTest {};

std::array<uint32_t, 15> registers() {
  return {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, DataAt + 0x1000, 0xA9, 0xAA, 0xAB, 0xAC,
          DataAt + 0x800, 0xAE};
}

TEST_F(Multiple, EveryVariantAgainstOracle) {
  if (!haveLlvmMc()) GTEST_SKIP() << "llvm-mc not installed";
  std::vector<std::string> a32;
  for (const char* op : {"ldmia", "ldmib", "ldmda", "ldmdb", "stmia", "stmib", "stmda", "stmdb"})
    for (const char* wb : {"", "!"})
      for (const char* list : {"{r0, r1, r5}", "{r0-r7, r9, r12, lr}", "{r3}"})
        a32.push_back(std::string(op) + " r8" + wb + ", " + list);
  // A base in a load list without write-back takes the loaded word; the lowest
  // register of a store list with write-back is stored with its old value.
  a32.insert(a32.end(), {"ldm r8, {r0, r8}", "ldmdb r8, {r8, r9}", "stm r8!, {r8, r9}", "stmdb r8!, {r8, lr}",
                         "push {r0, r1, lr}", "push {r8}", "pop {r0, r1, r5}", "pop {r8}", "stm r8, {r0, sp, lr}"});
  const std::vector<std::string> thumb = {
      "ldm r0!, {r1, r2, r7}", "ldm r1, {r0, r1}",   "stm r0!, {r1, r2, r7}", "stm r0!, {r0, r3}",
      "ldm.w r8, {r0, r1, r5}", "ldm.w r8!, {r0-r7, r9, r12, lr}", "ldmdb r8, {r0, r5}", "ldmdb r8!, {r1, lr}",
      "stm.w r8, {r0, r1, r5}", "stm.w r8!, {r0-r7, r9, r12, lr}", "stmdb r8, {r0, r5}", "stmdb r8!, {r1, lr}",
      "push {r0, r1, lr}",     "push {r4}",          "pop {r0, r1, r5}",     "pop {r2}",
      "push.w {r0, r8, lr}",   "push.w {r9}",        "pop.w {r0, r8, r9}",   "pop.w {r10}",
      "ldm.w r8, {r0, r8}"};
  for (bool isThumb : {false, true}) {
    const auto& lines = isThumb ? thumb : a32;
    const auto insns = assemble(lines, isThumb);
    Oracle uc;
    for (size_t i = 0; i < insns.size(); ++i) {
      SCOPED_TRACE(lines[i]);
      auto regs = registers();
      if (isThumb) regs[0] = regs[1] = DataAt + 0x400;  // bases of the 16-bit forms
      const uint32_t cpsr = 0x1C0 | ModeSvc | (isThumb ? CpsrT : 0);
      EXPECT_EQ(againstOracle(uc, {insns[i]}, cpsr, regs, static_cast<uint32_t>(i)), "");
    }
  }
}

// What the architecture leaves open: the base in a list with write-back, empty lists.
TEST_F(Multiple, BaseInTheListAndEmptyLists) {
  struct Row {
    bool thumb;
    const char* line;
    uint32_t r0, r1;  // expected
    uint32_t storedAt, stored;
  };
  const uint32_t base = DataAt + 0x100;
  const Row rows[] = {
      {false, "word 0xE8B00003", base + 8, 0x1111, 0, 0},    // ldmia r0!, {r0, r1}: the write-back wins
      {false, "word 0xE9300003", base - 8, 0x3333, 0, 0},    // ldmdb r0!, {r0, r1}
      {true, "word 0xE8B00003", base + 8, 0x1111, 0, 0},     // ldm.w r0!, {r0, r1}
      {true, "half 0xC803", 0x1111, 0x1111, 0, 0},           // ldm r0!, {r0, r1}: no write-back, loaded
      {false, "word 0xE8A10003", base, base + 8, base + 4, base},  // stmia r1!, {r0, r1}: the old r1
      {true, "half 0xC103", base, base + 8, base + 4, base},       // stm r1!, {r0, r1}
      {false, "word 0xE8B00000", base, base, 0, 0},          // ldmia r0!, {}
      {false, "word 0xE9300000", base, base, 0, 0},          // ldmdb r0!, {}
      {false, "word 0xE8A00000", base, base, 0, 0},          // stmia r0!, {}
      {true, "word 0xE8B00000", base, base, 0, 0},           // ldm.w r0!, {}
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    row.thumb ? thumb() : a32();
    mem.poke32(base - 8, 0x2222);
    mem.poke32(base - 4, 0x3333);
    mem.poke32(base, 0x1111);
    mem.poke32(base + 4, 0x1111);
    r(0) = base;
    r(1) = base;
    mem.calls.clear();
    ASSERT_EQ(exec({row.line}), "");
    EXPECT_EQ(r(0), row.r0);
    EXPECT_EQ(r(1), row.r1);
    if (row.storedAt) {
      EXPECT_EQ(mem.peek32(row.storedAt), row.stored);
    }
    EXPECT_EQ(pc(), CodeAt + (std::string(row.line)[0] == 'h' ? 2u : 4u));
  }
}

// PUSH writes SP back before it stores the PC; the Thumb one-register PUSH of r15
// stores nothing and still lowers SP.
TEST_F(Multiple, PushOfThePc) {
  const uint32_t sp = DataAt + 0x100;
  a32();
  r(0) = 0xAAAA;
  r(13) = sp;
  ASSERT_EQ(exec({"push {r0, pc}"}), "");
  EXPECT_EQ(mem.peek32(sp - 8), 0xAAAAu);
  EXPECT_EQ(mem.peek32(sp - 4), CodeAt + 8);
  EXPECT_EQ(r(13), sp - 8);

  a32();
  r(13) = sp;
  ASSERT_EQ(exec({"word 0xE52DF004"}), "");  // push {pc} (one register)
  EXPECT_EQ(mem.peek32(sp - 4), CodeAt + 8);
  EXPECT_EQ(r(13), sp - 4);

  thumb();
  r(13) = sp;
  mem.poke32(sp - 4, 0x5555);
  ASSERT_EQ(exec({"word 0xF84DFD04"}), "");  // str pc, [sp, #-4]!
  EXPECT_EQ(mem.peek32(sp - 4), 0x5555u);
  EXPECT_EQ(r(13), sp - 4);
}

// LDM and STM of the User registers: in IRQ and FIQ mode they reach the User bank,
// in User and System mode they are undefined.
TEST_F(Multiple, UserRegisterForms) {
  const uint32_t base = DataAt + 0x100;
  for (uint32_t i = 0; i < 8; ++i) mem.poke32(base + 4 * i, 0x1000 + i);

  a32(ModeIrq);
  r(13) = base;
  r(14) = 0xEEEE;
  ASSERT_EQ(exec({"ldm sp, {sp, lr}^"}), "");
  EXPECT_EQ(emu__arm_getRegInMode(cpu, 13, ModeUsr), 0x1000u);
  EXPECT_EQ(emu__arm_getRegInMode(cpu, 14, ModeUsr), 0x1001u);
  EXPECT_EQ(r(13), base);  // IRQ's own
  EXPECT_EQ(r(14), 0xEEEEu);
  EXPECT_EQ(mode(), ModeIrq);

  a32(ModeFiq);
  r(0) = base + 0x40;
  for (uint32_t i = 8; i < 13; ++i) {
    emu__arm_setRegInMode(cpu, i, ModeUsr, 0x500 + i);
    r(i) = 0xF00 + i;
  }
  ASSERT_EQ(exec({"stmdb r0, {r8-r12, pc}^"}), "");
  for (uint32_t i = 8; i < 13; ++i) EXPECT_EQ(mem.peek32(base + 0x40 - 24 + 4 * (i - 8)), 0x500 + i);
  EXPECT_EQ(mem.peek32(base + 0x40 - 4), CodeAt + 8);
  EXPECT_EQ(r(0), base + 0x40);  // never written back

  a32(ModeFiq);
  ASSERT_EQ(exec({"ldmib r0, {r8, r9}^"}), "");  // r0 = base + 0x40: words at + 0x44, + 0x48
  EXPECT_EQ(emu__arm_getRegInMode(cpu, 8, ModeUsr), mem.peek32(base + 0x44));
  EXPECT_EQ(r(8), 0xF08u);

  // A W bit changes nothing.
  a32(ModeIrq);
  r(1) = base;
  ASSERT_EQ(exec({"word 0xE8E10003"}), "");  // stmia r1!, {r0, r1}^
  EXPECT_EQ(r(1), base);

  for (uint32_t m : {ModeUsr, ModeSys}) {
    for (const char* line : {"ldm r1, {r2, r3}^", "stm r1, {r2, r3}^"}) {
      SCOPED_TRACE(std::string(line) + (m == ModeUsr ? " in User mode" : " in System mode"));
      a32(m);
      r(1) = base;
      r(2) = 0x2222;
      mem.poke32(base, 0x1000);
      mem.calls.clear();
      ASSERT_EQ(exec({line}), "");
      EXPECT_EQ(mode(), ModeUnd);
      EXPECT_EQ(pc(), 4u);
      EXPECT_EQ(emu__arm_getRegInMode(cpu, 2, m), 0x2222u);
      EXPECT_EQ(mem.peek32(base), 0x1000u);
    }
  }
}

// LDM with the PC and the S bit returns from an exception: CPSR from SPSR, then the PC
// in the instruction set that CPSR selects.
TEST_F(Multiple, ExceptionReturn) {
  const uint32_t sp = DataAt + 0x100;
  mem.poke32(sp, 0xAAAA);
  mem.poke32(sp + 4, 0x9003);
  struct Row {
    const char* line;
    uint32_t spsr, pc, spAfter;
  };
  const Row rows[] = {
      {"ldm sp!, {r0, pc}^", 0xA0000030, 0x9002, sp + 8},  // to Thumb User mode
      {"ldm sp, {r0, pc}^", 0x00000010, 0x9000, sp},      // to A32 User mode
      {"ldmib r1, {r0, pc}^", 0x00000013 | 0x20, 0x9002, sp},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    a32(ModeSvc);
    emu__arm_setSpsr(cpu, ModeSvc, row.spsr);
    r(13) = sp;
    r(1) = sp - 4;
    r(0) = 0;
    const int64_t s0 = steps();
    ASSERT_EQ(exec({row.line}), "");
    EXPECT_EQ(cpu->Cpsr, row.spsr);
    EXPECT_EQ(pc(), row.pc);
    EXPECT_EQ(r(0), 0xAAAAu);
    EXPECT_EQ(emu__arm_getRegInMode(cpu, 13, ModeSvc), row.spAfter);
    EXPECT_EQ(steps() - s0, 1);
  }
  for (uint32_t m : {ModeUsr, ModeSys}) {
    a32(m);
    r(13) = sp;
    r(0) = 0;
    ASSERT_EQ(exec({"word 0xE8FD8001"}), "");  // ldm sp!, {r0, pc}^
    EXPECT_EQ(mode(), ModeUnd);
    EXPECT_EQ(emu__arm_getRegInMode(cpu, 0, m), 0u);
    EXPECT_EQ(emu__arm_getRegInMode(cpu, 13, m), sp);
  }
}

TEST_F(Multiple, MisalignedBases) {
  struct Row {
    bool thumb;
    uint32_t mode;
    const char* line;
    const char* message;
  };
  const Row rows[] = {
      {false, ModeSvc, "stm r0, {r1, r2}", "missaligned word write"},
      {false, ModeSvc, "stmdb r0!, {r1, r2}", "missaligned word write"},
      {false, ModeSvc, "push {r1, r2}", "missaligned word write"},
      {false, ModeSvc, "push {r1}", "missaligned word write"},
      {false, ModeSvc, "pop {r1, r2}", "missaligned word read"},
      {false, ModeSvc, "pop {r1}", "missaligned word read"},
      {false, ModeIrq, "ldm r0, {r1, r2}^", "missaligned word read"},
      {false, ModeIrq, "stm r0, {r1, r2}^", "missaligned word write"},
      {false, ModeSvc, "ldm r0, {r1, pc}^", "missaligned word read"},
      {true, ModeSvc, "ldm r0!, {r1, r2}",
       "missaligned accesses not implemented inst = instr__ldm_t1 pc = 0x00008004 0x00010002"},
      {true, ModeSvc, "ldm.w r0, {r1, r2}",
       "missaligned accesses not implemented inst = instr__ldm_t2 pc = 0x00008004 0x00010002"},
      {true, ModeSvc, "pop {r1}", "missaligned accesses not implemented inst = instr__pop_t1 pc = 0x00008004 0x00010002"},
      {true, ModeSvc, "pop.w {r1, r8}",
       "missaligned accesses not implemented inst = instr__pop_t2 pc = 0x00008004 0x00010002"},
      {true, ModeSvc, "ldmdb r0, {r1, r2}", "missaligned accesses not implemented inst = instr__ldmdb_t1 pc = 00008004"},
      {true, ModeSvc, "stm r0!, {r1, r2}", "missaligned accesses not implemented inst = instr__stm_t1 pc = 00008004"},
      {true, ModeSvc, "stmdb r0!, {r1, r2}", "missaligned accesses not implemented inst = instr__stmdb_t1 pc = 00008004"},
      {true, ModeSvc, "push {r1}", "missaligned word write"},
      {true, ModeSvc, "push.w {r1, r8}", "missaligned word write"},
  };
  mem.givePage = false;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    start(0x1C0 | row.mode | (row.thumb ? CpsrT : CpsrE));
    r(0) = DataAt + 2;
    r(13) = DataAt + 2;
    mem.calls.clear();
    EXPECT_EQ(exec({row.line}), row.message);
    EXPECT_TRUE(accesses(FakeMemory::Read).empty());
    EXPECT_TRUE(accesses(FakeMemory::Write).empty());
  }
}

// The plain A32 LDM splits the words of r0 to r14 from a misaligned base (big-endian,
// then E reversal, whatever SCTLR.A says) and stops at the word for r15.
TEST_F(Multiple, MisalignedPlainLdmSplits) {
  for (uint32_t i = 0; i < 12; ++i) mem.poke8(DataAt + i, static_cast<uint8_t>(0xC0 + i));
  mem.givePage = false;
  a32(ModeSvc, false);
  setAlignmentCheck(true);
  r(0) = DataAt + 1;
  ASSERT_EQ(exec({"ldm r0!, {r1, r2}"}), "");
  EXPECT_EQ(r(1), 0xC4C3C2C1u);
  EXPECT_EQ(r(2), 0xC8C7C6C5u);
  EXPECT_EQ(r(0), DataAt + 9);
  EXPECT_EQ(accesses(FakeMemory::Read).size(), 8u);

  a32(ModeSvc, true);
  r(0) = DataAt + 1;
  r(1) = 0;
  EXPECT_EQ(exec({"ldm r0, {r1, pc}"}), "missaligned word read");
  EXPECT_EQ(r(1), 0xC1C2C3C4u);  // loaded before the stop
}

// One cycle for the instruction plus the cost of each word access.
TEST_F(Multiple, CyclesCountEveryWord) {
  oxle_Atc* atc = emu__getCurrentAtc(cpu);
  emu__atcInsert(atc, CodeAt, CodeAt, mem.page(CodeAt), 0, 0);
  for (uint32_t kind : {1u, 2u}) emu__atcInsert(atc, DataAt, DataAt, mem.page(DataAt), 2, kind);
  struct Row {
    bool thumb;
    const char* line;
    int64_t cycles;
  };
  const Row rows[] = {
      {false, "ldm r0, {r1-r4}", 1 + 4 * 2}, {false, "stmdb r0!, {r1-r3}", 1 + 3 * 2},
      {false, "ldrd r2, r3, [r0]", 1 + 2 * 2}, {false, "ldr r1, [r0, #1]", 1 + 4 * 2},
      {false, "pop {r1, r2}", 1 + 2 * 2},     {true, "push {r1, r2, lr}", 1 + 3 * 2},
      {true, "ldr r1, [r0, #4]", 1 + 2},      {false, "ldm r0, {r1, pc}", 1 + 2 * 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    row.thumb ? thumb() : a32();
    r(0) = DataAt + 0x100;
    r(13) = DataAt + 0x200;
    mem.poke32(DataAt + 0x104, CodeAt);
    const auto insns = assemble({row.line}, row.thumb);
    place(insns);
    const int64_t c0 = cycles();
    mem.calls.clear();
    ASSERT_EQ(run(1), "");
    EXPECT_TRUE(mem.calls.empty());
    EXPECT_EQ(cycles() - c0, row.cycles);
  }
}

}  // namespace
}  // namespace ldsttest
