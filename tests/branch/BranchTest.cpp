// Every branch form: target, link value and instruction set after the branch, with
// the targets computed by the assembler and the linker; conditions, CBZ/CBNZ and the
// IT state, table branches, BXJ.
#include "dp/DpSupport.h"

namespace dptest {
namespace {

class Branches : public DpFixture {};

struct BranchCase {
  const char* name;
  const char* src;    // starts at CodeAt; "to" is the target label, "next" follows the branch
  bool thumb;         // instruction set of the branch
  uint32_t r0;        // r0 before; 0xFFFFFFFF: the address of "to", +1 when r0Thumb
  bool r0Thumb;
  uint32_t flags;     // NZCV before
  bool toThumb;       // instruction set after
  const char* lr;     // expected LR: "" unchanged, "next", "next|1"
  bool taken = true;  // false: continues at "next"
};

constexpr uint32_t AddrOfTo = 0xFFFFFFFF;

TEST_F(Branches, TargetsLinksAndInstructionSets) {
  const BranchCase table[] = {
      {"b", "b to\nnext: nop\n.space 0x100\nto: nop", false, 0, false, 0, false, ""},
      {"b backward", "b 1f\n.space 0x40\nto: nop\n1: b to\nnext: nop", false, 0, false, 0, false, ""},
      {"bl", "bl to\nnext: nop\n.space 0x2000\nto: nop", false, 0, false, 0, false, "next"},
      {"bne not taken", "bne to\nnext: nop\nto: nop", false, 0, false, 0x4, false, "", false},
      {"blx to Thumb, H set", "blx to\nnext: nop\n.thumb\nnop\nto: nop", false, 0, false, 0, true, "next"},
      {"blx to Thumb, H clear", "blx to\nnext: nop\n.thumb\nto: nop", false, 0, false, 0, true, "next"},
      {"bx to A32", "bx r0\nnext: nop\nto: nop", false, AddrOfTo, false, 0, false, ""},
      {"bx to Thumb", "bx r0\nnext: nop\n.thumb\nto: nop", false, AddrOfTo, true, 0, true, ""},
      {"blx r0", "blx r0\nnext: nop\n.thumb\nto: nop", false, AddrOfTo, true, 0, true, "next"},
      {"bx pc", "bx pc\nnext: nop\nto: nop", false, 0, false, 0, false, ""},
      // Thumb.
      {"b.n eq taken", "beq.n to\nnext: nop\nto: nop", true, 0, false, 0x4, true, ""},
      {"b.n eq not taken", "beq.n to\nnext: nop\nto: nop", true, 0, false, 0x0, true, "", false},
      {"b.n", "b.n to\nnext: nop\n.space 0x200\nto: nop", true, 0, false, 0, true, ""},
      {"b.w mi", "bmi.w to\nnext: nop\n.space 0x1000\nto: nop", true, 0, false, 0x8, true, ""},
      {"b.w mi backward", "b.w 1f\nto: nop\n.space 0x1000\n1: bmi.w to\nnext: nop", true, 0, false, 0x8, true, ""},
      {"b.w mi not taken", "bmi.w to\nnext: nop\nto: nop", true, 0, false, 0x0, true, "", false},
      {"b.w", "b.w to\nnext: nop\n.space 0x10000\nto: nop", true, 0, false, 0, true, ""},
      {"b.w backward", "b.w 1f\nto: nop\n.space 0x10000\n1: b.w to\nnext: nop", true, 0, false, 0, true, ""},
      {"bl", "bl to\nnext: nop\n.space 0x20000\nto: nop", true, 0, false, 0, true, "next|1"},
      {"blx to A32 from 0 mod 4", "blx to\nnext: nop\n.align 2\n.arm\nto: nop", true, 0, false, 0, false, "next|1"},
      {"blx to A32 from 2 mod 4", "nop\nblx to\nnext: nop\n.align 2\n.arm\nto: nop", true, 0, false, 0, false,
       "next|1"},
      {"bx to A32", "bx r0\nnext: nop\n.align 2\nto: nop", true, AddrOfTo, false, 0, false, ""},
      {"bx to Thumb", "bx r0\nnext: nop\nto: nop", true, AddrOfTo, true, 0, true, ""},
      {"blx r0", "blx r0\nnext: nop\n.align 2\n.arm\nto: nop", true, AddrOfTo, false, 0, false, "next|1"},
      {"cbz taken", "cbz r0, to\nnext: nop\nnop\nto: nop", true, 0, false, 0, true, ""},
      {"cbnz taken", "cbnz r0, to\nnext: nop\nnop\nto: nop", true, 5, false, 0, true, ""},
      {"cbz not taken", "cbz r0, to\nnext: nop\nto: nop", true, 5, false, 0, true, "", false},
      {"cbnz not taken", "cbnz r0, to\nnext: nop\nto: nop", true, 0, false, 0, true, "", false},
  };
  for (const BranchCase& t : table) {
    SCOPED_TRACE(std::string(t.thumb ? "thumb " : "a32 ") + t.name);
    setCpsr(0x1D3);
    const Snippet& s = place(std::string(t.src) + "\n", t.thumb);
    // Branches after a lead-in start at the instruction before "next".
    uint32_t at = CodeAt;
    if (std::string(t.src).rfind("b.w 1f", 0) == 0 || std::string(t.src).rfind("b 1f", 0) == 0 ||
        std::string(t.src).rfind("nop\n", 0) == 0) {
      step();  // the lead-in
      at = pc();
    }
    const uint32_t to = s.at("to"), next = s.at("next");
    reg(0) = t.r0 == AddrOfTo ? to | (t.r0Thumb ? 1 : 0) : t.r0;
    reg(14) = 0x4444;
    setFlags(t.flags);
    const int64_t s0 = steps(), c0 = cycles();
    step();
    EXPECT_EQ(steps() - s0, 1);
    EXPECT_EQ(cycles() - c0, 1);
    const bool bxPc = std::string(t.name) == "bx pc";
    EXPECT_EQ(pc(), bxPc ? at + 8 : t.taken ? to : next);
    EXPECT_EQ(thumbState(), t.toThumb);
    const std::string lr = t.lr;
    const uint32_t wantLr = lr.empty() ? 0x4444u : lr == "next" ? next : next | 1;
    EXPECT_EQ(reg(14), wantLr);
  }
}

// BLX r14 branches to the old r14 and then writes the link.
TEST_F(Branches, BlxLrUsesTheOldLr) {
  place("blx lr", false);
  reg(14) = 0x9000;
  step();
  EXPECT_EQ(pc(), 0x9000u);
  EXPECT_EQ(reg(14), CodeAt + 4);
  place("blx lr", true);
  reg(14) = 0x9001;
  step();
  EXPECT_EQ(pc(), 0x9000u);
  EXPECT_TRUE(thumbState());
  EXPECT_EQ(reg(14), (CodeAt + 2) | 1);
}

// Thumb BX r15 at a word-aligned address switches to A32 at the address + 4; BX with
// bits 1:0 = 10 stays in Thumb.
TEST_F(Branches, ThumbBxInterworking) {
  place("bx pc", true);
  step();
  EXPECT_EQ(pc(), CodeAt + 4);
  EXPECT_FALSE(thumbState());
  place("bx r0", true);
  reg(0) = 0x9002;
  step();
  EXPECT_EQ(pc(), 0x9002u);
  EXPECT_TRUE(thumbState());
}

// The conditional branches and CBZ/CBNZ advance the IT state only when they branch.
TEST_F(Branches, OwnConditionBranchesAdvanceTheItStateOnlyWhenTaken) {
  const struct {
    const char* src;
    uint32_t r0, flags;
    bool taken;
  } table[] = {
      {"cbz r0, to\nnext: nop\nto: nop", 0, 0, true},
      {"cbz r0, to\nnext: nop\nto: nop", 1, 0, false},
      {"cbnz r0, to\nnext: nop\nto: nop", 0, 0, false},
      {".inst.n 0xD000\nnext: nop\nto: nop", 0, 0x4, true},  // beq.n to
      {".inst.n 0xD000\nnext: nop\nto: nop", 0, 0x0, false},
      {".inst.w 0xF0008001\nnext: nop\nto: nop", 0, 0x4, true},  // beq.w to
      {".inst.w 0xF0008001\nnext: nop\nto: nop", 0, 0x0, false},
  };
  for (auto& t : table) {
    SCOPED_TRACE(std::string(t.src) + (t.taken ? " taken" : " not taken"));
    const Snippet& s = place(t.src, true);
    setCpsr(cpsr() | itBits(0x08));  // IT AL, last instruction
    reg(0) = t.r0;
    setFlags(t.flags);
    step();
    EXPECT_EQ(pc(), t.taken ? s.at("to") : s.at("next"));
    EXPECT_EQ(itOf(cpsr()), t.taken ? 0u : 0x08u);
  }
}

// An IT block: each instruction in it passes or fails on its own condition and
// advances the state; after the last one the state is clear, and the next
// instruction runs unconditionally and sets the flags as outside any block.
TEST_F(Branches, ItBlockStartsAndEnds) {
  const char* src = R"(
    ite     eq
    moveq   r0, #1
    movne.w r1, #2
    movs    r2, #0
    itttt   ne
    movne   r3, #4
    addne.w r4, r4, #5
    movne   r5, #6
    movne   r6, #7
    movs    r7, #8
end:
  )";
  for (const bool eq : {true, false}) {
    SCOPED_TRACE(eq ? "Z set" : "Z clear");
    const Snippet& s = place(src, true);
    for (uint32_t r = 0; r < 8; ++r) reg(r) = 0x100 + r;
    setFlags(eq ? 0x4 : 0x0);
    step();
    EXPECT_EQ(itOf(cpsr()), 0x0Cu);  // EQ, two instructions
    step();
    EXPECT_EQ(itOf(cpsr()), 0x18u);  // NE (the else slot), last instruction
    step();
    EXPECT_EQ(itOf(cpsr()), 0u);
    EXPECT_EQ(reg(0), eq ? 1u : 0x100u);
    EXPECT_EQ(reg(1), eq ? 0x101u : 2u);
    step();  // MOVS outside the block sets Z
    EXPECT_EQ(reg(2), 0u);
    EXPECT_EQ(flags(), 0x4u);
    step(5);  // ITTTT NE with Z set: every instruction fails, 16-bit and 32-bit alike
    EXPECT_EQ(itOf(cpsr()), 0u);
    EXPECT_EQ(reg(3), 0x103u);
    EXPECT_EQ(reg(4), 0x104u);
    EXPECT_EQ(reg(6), 0x106u);
    const int64_t before = steps();
    step();
    EXPECT_EQ(reg(7), 8u);
    EXPECT_EQ(flags(), 0x0u);
    EXPECT_EQ(steps(), before + 1);
    EXPECT_EQ(pc(), s.at("end"));
  }
}

// TBB and TBH read the table as stored; with Rn = r15 the table starts at the
// instruction's address + 4.
TEST_F(Branches, TableBranches) {
  const Snippet& b = place(R"(
    tbb   [pc, r0]
table:
    .byte (c0 - table) / 2, (c1 - table) / 2, (c2 - table) / 2, 0
c0: nop
c1: nop
c2: nop
  )",
                           true);
  for (uint32_t i = 0; i < 3; ++i) {
    startThumb(CodeAt);
    reg(0) = i;
    step();
    EXPECT_EQ(pc(), b.at("c" + std::to_string(i)));
  }
  const Snippet& h = place(R"(
    tbh   [pc, r0, lsl #1]
table:
    .hword (c0 - table) / 2, (c1 - table) / 2
c0: nop
    .space 0x400
c1: nop
  )",
                           true);
  reg(0) = 1;
  step();
  EXPECT_EQ(pc(), h.at("c1"));
  // Any base register; an odd halfword address stops the simulation.
  place("tbh [r1, r0, lsl #1]", true);
  reg(0) = 0;
  reg(1) = 0x9001;
  EXPECT_EQ(fatalOf(), "missaligned half word read");
}

TEST_F(Branches, BxjLogsAndContinues) {
  placeT32(t32(0xF3C0, 0x8F00));  // bxj r0
  reg(0) = 0x9001;
  step();
  EXPECT_EQ(pc(), CodeAt + 4);
  EXPECT_TRUE(logged(LogLevel::Error, "Jazelle extensions not supported"));
}

}  // namespace
}  // namespace dptest
