// VFP loads, stores and register transfers: sequences compared with unicorn's
// Cortex-R5F (big-endian), the FPEXC.EN and privilege rules of VMRS and VMSR,
// odd word counts, misaligned lists and the A32 forms that are not implemented.
#include "ldst/LdstFixture.h"

namespace vfptransfertest {
namespace {

using namespace ldsttest;

// FPEXC.EN. Tests store it into Fpexc to enable VFP, or store 0 to disable it, which makes every
// transfer here undefined.
constexpr uint32_t FpexcEn = 1u << 30;
// Stack pointer for the push and pop cases. It is 0x1000 above DataAt, so a VPUSH writes just
// below it inside the data area, where dataBytes() and pattern can check it.
constexpr uint32_t Stack = DataAt + 0x1000;

// Fixture for these tests: VFP is enabled, and each of the 64 single-precision words holds a
// different value, so a swapped or skipped word changes the result.
class VfpTransfer : public LdstTest {
 protected:
  void SetUp() override {
    LdstTest::SetUp();
    cpu->Fpexc = FpexcEn;
    // Word i is 0x3F800000 + i*0x01010101. For example, word 1 is 0x40810101 and word 2 is
    // 0x41820202, so no two words are equal.
    for (uint32_t i = 0; i < 64; ++i) cpu->FPRegs[i] = 0x3F800000u + i * 0x01010101u;
  }

  // Packs D<n> with FPRegs[2n+1] as the high half and FPRegs[2n] as the low half. For example,
  // d(8) is FPRegs[17]:FPRegs[16].
  uint64_t d(uint32_t n) const { return uint64_t{cpu->FPRegs[2 * n + 1]} << 32 | cpu->FPRegs[2 * n]; }

  // The lines run on both sides from the same registers, D0-D15, FPSCR and data;
  // answers the differences, "" when none.
  std::string oracle(const std::vector<std::string>& lines, bool thumb, uint32_t fpscr = 0) {
    const auto insns = assemble(lines, thumb);
    std::array<uint32_t, 15> regs{};
    // r0-r12 start at 0x11111111*i. r2 and r3 are then overwritten to point 0x100 and 0x200 into
    // the data area, so the lists in AgainstTheOracle address memory both sides share.
    for (uint32_t i = 0; i < 13; ++i) regs[i] = 0x11111111u * i;
    regs[2] = DataAt + 0x100;
    regs[3] = DataAt + 0x200;
    regs[13] = Stack;
    regs[14] = 0x1234;
    for (uint32_t i = 0; i < 16; ++i) {
      // `*` binds tighter than `^`, so the seed is (0x0102030405060708*(i+1)) ^ 0xA5A5A5A5. Its
      // low half goes to the even word and its high half to the odd word. Only D0-D15 (words 0-31)
      // are seeded.
      const uint64_t seed = 0x0102030405060708ull * (i + 1) ^ 0xA5A5A5A5ull;
      cpu->FPRegs[2 * i] = static_cast<uint32_t>(seed);
      cpu->FPRegs[2 * i + 1] = static_cast<uint32_t>(seed >> 32);
    }
    cpu->Fpscr = fpscr;
    Oracle uc(true);
    return againstOracle(uc, insns, 0x1C0 | ModeSvc | (thumb ? CpsrT : 0), regs, 3, true);
  }
};

TEST_F(VfpTransfer, AgainstTheOracle) {
  if (!haveLlvmMc()) GTEST_SKIP() << "llvm-mc not available";
  // These sequences run in both A32 and Thumb. FPSCR is 0xA0000000 (N and C set), so VMRS
  // APSR_nzcv has non-zero flags to copy.
  const std::vector<std::vector<std::string>> common = {
      {"vldmia r2, {d1-d3}"},
      {"vldmia r2!, {s3-s7}"},
      {"vldmdb r2!, {d4-d5}"},
      {"vldmdb r2!, {s5-s7}"},
      {"vstmia r3, {d0-d2}"},
      {"vstmia r3!, {s1-s4}"},
      {"vstmdb r3!, {d2-d3}"},
      {"vstmdb r3!, {s9}"},
      {"vpush {d8-d9}", "vpop {d1-d2}"},
      {"vpush {s2-s5}", "vpop {s20-s23}"},
      {"vpop {d8-d10}"},
      {"vmov d3, r4, r5", "vmov r6, r7, d2"},
      {"vmrs r3, fpscr", "vmov r5, r6, d4", "vmsr fpscr, r3"},
      {"vmrs APSR_nzcv, fpscr"},
  };
  // These forms are compared in Thumb only. Their A32 encodings stop as not implemented, which
  // NotImplementedA32Forms checks.
  const std::vector<std::vector<std::string>> thumbOnly = {
      {"vldr d1, [r2, #8]", "vldr s3, [r2, #-4]"},
      {"vstr d2, [r3, #-16]", "vstr s7, [r3, #40]"},
      {"vmov s3, r4", "vmov r5, s8"},
      {"vmov s4, s5, r4, r5", "vmov r6, r7, s10, s11"},
  };
  for (bool thumb : {false, true}) {
    for (const auto& lines : common) {
      SCOPED_TRACE(lines[0] + (thumb ? " (thumb)" : " (arm)"));
      EXPECT_EQ(oracle(lines, thumb, 0xA0000000), "");
    }
  }
  for (const auto& lines : thumbOnly) {
    SCOPED_TRACE(lines[0]);
    EXPECT_EQ(oracle(lines, true), "");
  }
}

// VPUSH {d8-d9} from SP = base + 0x10: high word first, SP moved by 16; VPOP restores.
TEST_F(VfpTransfer, PushAndPopLayout) {
  if (!haveLlvmMc()) GTEST_SKIP() << "llvm-mc not available";
  for (bool thumb : {false, true}) {
    SCOPED_TRACE(thumb ? "thumb" : "arm");
    // Resets the core to the chosen state before each exec, with Supervisor mode by default.
    thumb ? this->thumb() : a32();
    // Two doubles take 16 bytes, so starting SP at DataAt+0x10 leaves it exactly on DataAt after
    // the push.
    r(13) = DataAt + 0x10;
    const uint64_t d8 = d(8), d9 = d(9);
    ASSERT_EQ(exec({"vpush {d8-d9}"}), "");
    EXPECT_EQ(r(13), DataAt);
    // The high word of each double is stored at the lower address: FPRegs[17] goes before
    // FPRegs[16].
    EXPECT_EQ(mem.peek32(DataAt), static_cast<uint32_t>(d8 >> 32));
    EXPECT_EQ(mem.peek32(DataAt + 4), static_cast<uint32_t>(d8));
    EXPECT_EQ(mem.peek32(DataAt + 8), static_cast<uint32_t>(d9 >> 32));
    EXPECT_EQ(mem.peek32(DataAt + 12), static_cast<uint32_t>(d9));
    // Clears the low word of D8 and the high word of D9, so the pop must rewrite both halves of
    // both registers.
    cpu->FPRegs[16] = cpu->FPRegs[19] = 0;
    thumb ? this->thumb() : a32();
    ASSERT_EQ(exec({"vpop {d8-d9}"}), "");
    EXPECT_EQ(r(13), DataAt + 0x10);
    EXPECT_EQ(d(8), d8);
    EXPECT_EQ(d(9), d9);
  }
}

// No E reversal: CPSR.E clear loads and stores the same words; VLDMDB of three singles.
TEST_F(VfpTransfer, WordsPassUnchangedWhateverE) {
  if (!haveLlvmMc()) GTEST_SKIP() << "llvm-mc not available";
  for (bool e : {true, false}) {
    // a32's second argument sets CPSR.E. Both values must give identical words in memory.
    a32(ModeSvc, e);
    r(2) = DataAt + 0x20;
    // Decrement-before with three singles moves r2 from 0x20 down to 0x14 and writes that back.
    ASSERT_EQ(exec({"vldmdb r2!, {s4-s6}"}), "");
    EXPECT_EQ(r(2), DataAt + 0x14);
    // s4, s5 and s6 take the words at 0x14, 0x18 and 0x1C in ascending order.
    for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(cpu->FPRegs[4 + i], mem.peek32(DataAt + 0x14 + 4 * i));
    a32(ModeSvc, e);
    r(3) = DataAt + 0x40;
    ASSERT_EQ(exec({"vstmia r3, {d1}"}), "");
    // Like VPUSH, a one-double store puts the high word FPRegs[3] at the lower address.
    EXPECT_EQ(mem.peek32(DataAt + 0x40), cpu->FPRegs[3]);
    EXPECT_EQ(mem.peek32(DataAt + 0x44), cpu->FPRegs[2]);
  }
}

// FPEXC.EN clear: undefined instruction before anything changes.
TEST_F(VfpTransfer, DisabledFpIsUndefined) {
  if (!haveLlvmMc()) GTEST_SKIP() << "llvm-mc not available";
  const std::vector<std::string> both = {
      "vldmia r2!, {d1-d2}", "vstmdb r2!, {s1}", "vpush {d8}", "vpop {s1}", "vpush {s3}", "vpop {d2}",
      "vmov d1, r3, r4",     "vmov r3, r4, d1",  "vmrs r3, fpscr", "vmsr fpscr, r3", "vmrs APSR_nzcv, fpscr"};
  const std::vector<std::string> thumbOnly = {"vldr d1, [r2]", "vstr s1, [r2, #4]", "vmov s1, r3",
                                              "vmov r3, s1",   "vmov s1, s2, r3, r4", "vmov r3, r4, s1, s2"};
  for (bool thumb : {false, true}) {
    std::vector<std::string> lines = both;
    if (thumb) lines.insert(lines.end(), thumbOnly.begin(), thumbOnly.end());
    for (const std::string& line : lines) {
      SCOPED_TRACE(line + (thumb ? " (thumb)" : " (arm)"));
      thumb ? this->thumb() : a32();
      // FPEXC.EN is clear. FPSCR gets a distinctive value so that a VMSR that got through would
      // show up.
      cpu->Fpexc = 0;
      cpu->Fpscr = 0x12345678;
      r(2) = DataAt + 0x100;
      r(3) = 0x5555;
      r(4) = 0x6666;
      r(13) = Stack;
      // Snapshots the FP words and the NZCV flags. The undefined trap must leave both unchanged.
      uint32_t fp[64];
      std::memcpy(fp, cpu->FPRegs, sizeof fp);
      const uint32_t flags = cpu->Cpsr & 0xF0000000;
      oxle::host::logRecords().clear();
      ASSERT_EQ(exec({line}), "");
      EXPECT_EQ(mode(), ModeUnd);
      // 4 is the undefined-instruction vector.
      EXPECT_EQ(pc(), 4u);
      EXPECT_EQ(cpu->Fpscr, 0x12345678u);
      EXPECT_EQ(std::memcmp(fp, cpu->FPRegs, sizeof fp), 0);
      EXPECT_EQ(dataBytes(), pattern);
      EXPECT_EQ(cpu->Cpsr & 0xF0000000, flags);
      emu__arm_setCpsr(cpu, 0x1D3);
      EXPECT_EQ(r(2), DataAt + 0x100);
      EXPECT_EQ(r(3), 0x5555u);
      EXPECT_EQ(r(4), 0x6666u);
      EXPECT_EQ(r(13), Stack);
      // Only the Thumb form of vpush {d8} logs this error before trapping.
      EXPECT_EQ(countLogs(LogLevel::Error, "vpush executed when fp is disabled"),
                thumb && line == "vpush {d8}" ? 1u : 0u);
    }
  }
}

// VMRS and VMSR: FPSCR needs FPEXC.EN but not privilege; FPSID, MVFR0/1 and FPEXC
// need privilege but not FPEXC.EN; the other numbers are undefined.
TEST_F(VfpTransfer, SystemRegisterAccess) {
  // num is the register field of VMRS or VMSR. field points at the matching CPU register, or is
  // null where no register exists and the instruction must be undefined.
  struct Reg {
    uint32_t num;
    uint32_t* field;
  };
  const Reg regs[] = {{0, &cpu->Fpsid}, {1, &cpu->Fpscr}, {2, nullptr}, {5, nullptr}, {6, &cpu->Mvfr1},
                      {7, &cpu->Mvfr0}, {8, &cpu->Fpexc}, {9, nullptr}, {15, nullptr}};
  // 2 states × 2 modes × 2 EN values × 9 numbers × 2 directions give 144 cases.
  for (bool thumb : {false, true})
    for (uint32_t m : {ModeUsr, ModeSvc})
      for (bool en : {false, true})
        for (const Reg& g : regs)
          for (bool toCore : {true, false}) {
            std::ostringstream name;
            name << (toCore ? "vmrs" : "vmsr") << " reg " << g.num << (thumb ? " thumb" : " arm")
                 << (m == ModeUsr ? " usr" : " svc") << (en ? " en" : "");
            SCOPED_TRACE(name.str());
            thumb ? this->thumb(m) : a32(m);
            cpu->Fpexc = en ? FpexcEn : 0;
            cpu->Fpscr = 0x00C00000;
            const uint32_t fpsid = cpu->Fpsid, mvfr0 = cpu->Mvfr0, mvfr1 = cpu->Mvfr1;
            const uint32_t before = g.field ? *g.field : 0;
            // The FPEXC value written keeps bit 30 (EN) set.
            const uint32_t written = g.num == 8 ? 0x40000007u : 0x03000000u;
            // When reading, r3 starts at 0xDEAD, so an r3 that stays unchanged shows no transfer
            // happened.
            r(3) = toCore ? 0xDEAD : written;
            oxle::host::logRecords().clear();
            // Rt is 3, at bits 12-15, and the register number goes in bits 16-19. For example,
            // VMRS of reg 8 is 0xEEF00A10 | 0x80000 | 0x3000 = 0xEEF83A10.
            const uint32_t word = (toCore ? 0xEEF00A10u : 0xEEE00A10u) | g.num << 16 | 3u << 12;
            ASSERT_EQ(exec({"word " + std::to_string(word)}), "");
            const bool privileged = g.num != 1;
            // FPSCR (1) needs EN in any mode. The others need a mode other than User and ignore
            // EN. A null field is always undefined.
            const bool allowed = g.field && (privileged ? m != ModeUsr : en);
            if (!allowed) {
              EXPECT_EQ(mode(), ModeUnd);
              EXPECT_EQ(pc(), 4u);
              // Returns to the tested mode before r3 and the register fields are checked.
              emu__arm_setCpsr(cpu, 0x1C0 | m);
              EXPECT_EQ(r(3), toCore ? 0xDEADu : written);
              EXPECT_EQ(countLogs(LogLevel::Warning, "vmsr fpexc, r3 executed in user"),
                        !toCore && thumb && g.num == 8 && m == ModeUsr ? 1u : 0u);
              if (g.field) {
                EXPECT_EQ(*g.field, before);
              }
              continue;
            }
            EXPECT_EQ(mode(), m);
            EXPECT_EQ(pc(), CodeAt + 4);
            if (toCore) {
              EXPECT_EQ(r(3), before);
            } else if (g.num == 1 || g.num == 8) {
              EXPECT_EQ(*g.field, written);
            } else {
              EXPECT_EQ(*g.field, before);
            }
            EXPECT_EQ(cpu->Fpsid, fpsid);
            EXPECT_EQ(cpu->Mvfr0, mvfr0);
            EXPECT_EQ(cpu->Mvfr1, mvfr1);
            if (!toCore) {
              // Which log records a write to a read-only register depends on the state: A32 logs
              // an error and Thumb logs a warning.
              EXPECT_EQ(countLogs(LogLevel::Error, "vmsr: fpsid is read only"), !thumb && g.num == 0 ? 1u : 0u);
              EXPECT_EQ(countLogs(LogLevel::Warning, "fpsid is readonly"), thumb && g.num == 0 ? 1u : 0u);
              EXPECT_EQ(countLogs(LogLevel::Error, "unpredictable vmsr"), g.num == 6 || g.num == 7 ? 1u : 0u);
            }
          }
}

// VMRS APSR_nzcv copies FPSCR's flags, User mode too; VMRS r15 of FPEXC is an A32 PC write.
TEST_F(VfpTransfer, VmrsFlagsAndPc) {
  for (bool thumb : {false, true}) {
    SCOPED_TRACE(thumb ? "thumb" : "arm");
    thumb ? this->thumb(ModeUsr) : a32(ModeUsr);
    // FPSCR 0x60000000 sets Z and C, so the CPSR flag nibble must become 0x6.
    cpu->Fpscr = 0x60000000;
    // Register 1 with Rt 15 is the APSR_nzcv form. Here it runs in User mode with EN set by SetUp.
    ASSERT_EQ(exec({"word 0xEEF1FA10"}), "");
    EXPECT_EQ(cpu->Cpsr >> 28, 0x6u);
    EXPECT_EQ(pc(), CodeAt + 4);
    thumb ? this->thumb() : a32();
    // Reg 8 with Rt 15 writes FPEXC's value to PC. Bit 0 clears from the PC but selects Thumb, so
    // 0x40009001 becomes PC 0x40009000 in Thumb state.
    cpu->Fpexc = FpexcEn | 0x9001;  // bit 0 set: Thumb
    ASSERT_EQ(exec({"word 0xEEF8FA10"}), "");
    EXPECT_EQ(pc(), FpexcEn | 0x9000);
    EXPECT_TRUE(isThumb());
  }
}

// Odd word counts of the double-precision lists, by form.
TEST_F(VfpTransfer, OddDoubleWordCounts) {
  struct Row {
    bool thumb;
    const char* word;  // imm8 = 5
    bool en;
    const char* fatal;  // "" when the instruction goes on
    const char* error;  // logged error, "" for none
    bool undefined;
  };
  // Each row pairs an encoding with state and EN. fatal is a message exec must return. error is
  // one logged error. undefined expects a trap to Undefined mode.
  const Row rows[] = {
      {false, "word 0xEC921B05", true, "vldm.f64 with imm8 lsb set is deprecated", "", false},  // vldmia r2
      {false, "word 0xEC921B05", false, "vldm.f64 with imm8 lsb set is deprecated", "", false},
      {true, "word 0xEC921B05", false, "vldm.f64 with imm8 lsb set is deprecated", "", false},
      {false, "word 0xED221B05", true, "vstm.f64 with imm8 lsb set is deprecated", "", false},  // vstmdb r2!
      {true, "word 0xECA21B05", false, "vstm.f64 with imm8 lsb set is deprecated", "", false},  // vstmia r2!
      {false, "word 0xED2D8B05", true, "", "odd imm8 to vpop", false},                         // vpush
      {false, "word 0xED2D8B05", false, "", "odd imm8 to vpop", true},
      {false, "word 0xECBD8B05", true, "", "odd imm8 to vpop", false},  // vpop
      {true, "word 0xECBD8B05", true, "", "odd imm8 to vpop", false},
      {true, "word 0xECBD8B05", false, "", "", true},
      {true, "word 0xED2D8B05", true, "vpush.f64 with odd imm8 is deprecated", "", false},
      {true, "word 0xED2D8B05", false, "", "vpush executed when fp is disabled", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.word) + (row.thumb ? " thumb" : " arm") + (row.en ? " en" : ""));
    row.thumb ? thumb() : a32();
    cpu->Fpexc = row.en ? FpexcEn : 0;
    r(2) = DataAt + 0x100;
    r(13) = Stack;
    oxle::host::logRecords().clear();
    // exec returns a non-empty message when execution stops.
    const std::string fatal = exec({row.word});
    if (*row.fatal) {
      EXPECT_NE(fatal.find(row.fatal), std::string::npos) << fatal;
    } else {
      EXPECT_EQ(fatal, "");
    }
    if (*row.error) {
      EXPECT_EQ(countLogs(LogLevel::Error, row.error), 1u);
    }
    if (!fatal.empty()) continue;
    EXPECT_EQ(mode(), row.undefined ? ModeUnd : ModeSvc);
    if (row.undefined) continue;
    // imm8 = 5 means five words. SP drops by 20 for the push and rises by 20 for the pop.
    const bool push = std::string(row.word) == "word 0xED2D8B05";
    EXPECT_EQ(r(13), push ? Stack - 20 : Stack + 20);
    // The push stores two doubles, 16 bytes, starting at the new SP. The fifth word, at Stack-4
    // through Stack-1, must keep the pattern bytes.
    if (push) {  // two registers from the new SP
      EXPECT_EQ(mem.peek32(Stack - 20), cpu->FPRegs[17]);
      EXPECT_EQ(mem.peek32(Stack - 12), cpu->FPRegs[19]);
      EXPECT_EQ(mem.peek32(Stack - 8), cpu->FPRegs[18]);
      for (uint32_t i = 0x1000 - 4; i < 0x1000; ++i) EXPECT_EQ(mem.peek8(DataAt + i), pattern[i]);
    }
  }
}

// Misaligned lists stop; a misaligned Thumb VLDR or VSTR is a data abort whatever SCTLR.A.
TEST_F(VfpTransfer, Misalignment) {
  if (!haveLlvmMc()) GTEST_SKIP() << "llvm-mc not available";
  struct Row {
    bool thumb;
    const char* line;
    const char* fatal;
  };
  const Row rows[] = {
      {false, "vldmia r2, {s1-s2}", "missaligned word read"},
      {true, "vstmdb r2!, {d1}", "missaligned word write"},
      {false, "vpush {s1}", "missaligned word write"},
      {true, "vpop {d1}", "missaligned word read"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    row.thumb ? thumb() : a32();
    // Both bases sit 2 bytes past a word boundary.
    r(2) = DataAt + 0x102;
    r(13) = Stack + 2;
    EXPECT_NE(exec({row.line}).find(row.fatal), std::string::npos);
    // The stop happens before any byte of the data area is written.
    EXPECT_EQ(dataBytes(), pattern);
  }
  // VPUSH and VPOP have moved SP already.
  a32();
  r(13) = Stack + 2;
  EXPECT_NE(exec({"vpush {d1}"}).find("missaligned word write"), std::string::npos);
  // SP has already dropped 8 bytes from Stack+2 to Stack-6, although nothing was stored.
  EXPECT_EQ(r(13), Stack - 6);
  for (bool check : {false, true})
    for (const char* line : {"vldr s1, [r2, #4]", "vstr d1, [r2]"}) {
      SCOPED_TRACE(line);
      thumb();
      // Toggles SCTLR.A. Both settings must still raise the abort.
      setAlignmentCheck(check);
      // 0x101 is misaligned for words, and so is 0x105 after adding the #4 offset.
      r(2) = DataAt + 0x101;
      const uint32_t s1 = cpu->FPRegs[1];
      ASSERT_EQ(exec({line}), "");
      EXPECT_EQ(mode(), ModeAbt);
      // 0x10 is the data-abort vector. The register and the memory stay unchanged.
      EXPECT_EQ(pc(), 0x10u);
      EXPECT_EQ(cpu->FPRegs[1], s1);
      EXPECT_EQ(dataBytes(), pattern);
    }
}

// PC-relative Thumb VLDR rounds the base down, VSTR does not.
TEST_F(VfpTransfer, ThumbPcBase) {
  thumb();
  // The 2-byte nop puts the VLDR at CodeAt+2, an address that is only halfword aligned.
  place({{0xBF00, 2}, {0x0A01ED9F, 4}});  // nop; vldr s0, [pc, #4]
  // PC reads as the instruction address + 4 = 0x8006. Rounding down gives 0x8004, and adding #4
  // gives 0x8008, which is CodeAt+8.
  mem.poke32(CodeAt + 8, 0xCAFEF00D);
  start(0x1C0 | ModeSvc | CpsrT, CodeAt + 2);
  ASSERT_EQ(run(1), "");
  EXPECT_EQ(cpu->FPRegs[0], 0xCAFEF00Du);  // (0x8002 + 4) & ~3 + 4
  thumb();
  // Without rounding, the address is 0x8006 + 4 = 0x800A, which is not word aligned, so the store
  // aborts.
  place({{0xBF00, 2}, {0x0A01ED8F, 4}});  // nop; vstr s0, [pc, #4]: 0x8006 + 4, misaligned
  start(0x1C0 | ModeSvc | CpsrT, CodeAt + 2);
  ASSERT_EQ(run(1), "");
  EXPECT_EQ(mode(), ModeAbt);
}

// The A32 forms that are not implemented stop once their condition passes.
TEST_F(VfpTransfer, NotImplementedA32Forms) {
  struct Row {
    uint32_t word;  // condition AL
    const char* text;
  };
  const Row rows[] = {
      {0xED121B01, "vldr (arm) not implemented"},  // vldr d1, [r2, #-4]
      {0xED120A01, "vldr (arm) not implemented"},
      {0xED921B00, "vldr (arm) not implemented"},
      {0xED920A00, "vldr (arm) not implemented"},
      {0xED821B00, "vstr (arm) not implemented"},
      {0xED821A00, "vstr (arm) not implemented"},
      {0xEEB70B00, "vmovimm (arm) not implemented"},  // vmov.f64 d0, #1.0
      {0xEEB70A00, "vmovimm (arm) not implemented"},
      {0xEE001B10, "vmovarmcorescalar @8000 not implemented"},         // vmov.32 d0[0], r1
      {0xEE000A10, "vmovearmcoresingleprec @8000 not implemented"},    // vmov s0, r1
      {0xEC421A10, "vmovearmcoretwosingleprec @8000 not implemented"},  // vmov s0, s1, r1, r2
      {0xEE101B10, "vmovscalararmcore (arm) not implemented"},         // vmov.32 r1, d0[0]
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    a32();
    // EN is clear, yet the not-implemented message still appears.
    cpu->Fpexc = 0;
    EXPECT_NE(exec({"word " + std::to_string(row.word)}).find(row.text), std::string::npos);
    // The third argument clears the flags, so Z is 0.
    a32(ModeSvc, true, 0);  // Z clear: EQ fails, the instruction is skipped
    // Clearing the top nibble gives condition EQ (0000), which fails. The instruction is skipped,
    // PC advances by 4 and the mode stays Supervisor.
    EXPECT_EQ(exec({"word " + std::to_string(row.word & 0x0FFFFFFF)}), "");
    EXPECT_EQ(pc(), CodeAt + 4);
    EXPECT_EQ(mode(), ModeSvc);
  }
}

}  // namespace
}  // namespace vfptransfertest
