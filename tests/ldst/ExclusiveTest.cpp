// The exclusive forms with the runtime's local monitor, against unicorn's monitor:
// a store-exclusive stores and answers 0 only while the monitor holds its address.
#include "LdstFixture.h"

namespace ldsttest {
namespace {

class Exclusive : public LdstTest {};

std::array<uint32_t, 15> registers() {
  return {0xFFFF, 0x1111, DataAt + 0x100, 0xA3A3A3A3, 0x4444, 0x5555, 0x66666666, 0x77777777, DataAt + 0x108,
          9, 10, 11, 12, DataAt + 0x800, 0xE14};
}

TEST_F(Exclusive, MonitorSequencesAgainstOracle) {
  if (!haveLlvmMc()) GTEST_SKIP() << "llvm-mc not installed";
  const std::vector<std::vector<std::string>> sequences = {
      {"ldrex r1, [r2]", "strex r0, r3, [r2]"},                            // success
      {"ldrex r1, [r2]", "clrex", "strex r0, r3, [r2]"},                   // cleared
      {"ldrex r1, [r2]", "strex r0, r3, [r2]", "strex r4, r6, [r2]"},      // the first store used it up
      {"strex r0, r3, [r2]"},                                              // never set
      {"ldrex r1, [r2]", "strex r0, r3, [r8]"},                            // another address
      {"ldrexb r1, [r2]", "strexb r0, r3, [r2]"},
      {"ldrexh r1, [r2]", "strexh r0, r3, [r2]"},
      {"ldrexd r4, r5, [r2]", "strexd r0, r6, r7, [r2]", "ldrd r10, r11, [r2]"},
      {"strd r6, r7, [r2]", "ldrexd r4, r5, [r2]"},                        // the word order of LDRD
      {"ldrexd r4, r5, [r2]", "strexd r0, r6, r7, [r2]", "ldrexd r10, r11, [r2]"},
      {"ldrexd r4, r5, [r2]", "strd r6, r7, [r8]", "strexd r0, r6, r7, [r2]"},
      {"ldrex r1, [r2]", "ldrex r4, [r8]", "strex r0, r3, [r2]", "strex r5, r3, [r8]"},  // the last one counts
  };
  for (const auto& seq : sequences) {
    SCOPED_TRACE(seq.back());
    Oracle uc;  // a clear monitor
    emu__arm_clrex(cpu);
    EXPECT_EQ(againstOracle(uc, assemble(seq, false), 0x1C0 | ModeSvc, registers()), "");
  }
}

TEST_F(Exclusive, StatusAndStoreByHand) {
  struct Row {
    std::vector<std::string> lines;
    uint32_t status;  // r0
    bool stored;
  };
  const Row rows[] = {
      {{"ldrex r1, [r2]", "strex r0, r3, [r2]"}, 0, true},
      {{"ldrex r1, [r2]", "clrex", "strex r0, r3, [r2]"}, 1, false},
      {{"ldrex r1, [r2]", "strex r0, r3, [r2]", "strex r0, r6, [r2]"}, 1, true},
      {{"strex r0, r3, [r2]"}, 1, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.lines.back());
    emu__arm_clrex(cpu);
    a32();
    mem.poke32(DataAt, 0x01010101);
    r(2) = DataAt;
    r(3) = 0x33333333;
    r(6) = 0x66666666;
    ASSERT_EQ(exec(row.lines), "");
    EXPECT_EQ(r(0), row.status);
    EXPECT_EQ(mem.peek32(DataAt), row.stored ? 0x33333333u : 0x01010101u);
  }
}

// LDREXD and STREXD move the word at the address to and from Rt and the word at
// address + 4 to and from Rt + 1, as LDRD and STRD do, as one double-word access.
TEST_F(Exclusive, DoubleWordOrderMatchesLdrdStrd) {
  a32();
  r(2) = DataAt;
  r(4) = 0x01234567;
  r(5) = 0x89ABCDEF;
  mem.givePage = false;
  ASSERT_EQ(exec({"strd r4, r5, [r2]", "ldrexd r6, r7, [r2]"}), "");
  EXPECT_EQ(r(6), 0x01234567u);
  EXPECT_EQ(r(7), 0x89ABCDEFu);
  const auto reads = accesses(FakeMemory::Read);
  ASSERT_EQ(reads.size(), 1u);
  EXPECT_EQ(mem.calls.back().size, 3);

  a32();
  r(8) = 0x0BADCAFE;
  r(9) = 0xDEADBEEF;
  mem.calls.clear();
  ASSERT_EQ(exec({"ldrexd r6, r7, [r2]", "strexd r0, r8, r9, [r2]", "ldrd r10, r11, [r2]"}), "");
  EXPECT_EQ(r(0), 0u);
  EXPECT_EQ(mem.peek32(DataAt), 0x0BADCAFEu);
  EXPECT_EQ(mem.peek32(DataAt + 4), 0xDEADBEEFu);
  EXPECT_EQ(r(10), 0x0BADCAFEu);
  EXPECT_EQ(r(11), 0xDEADBEEFu);
  const auto writes = accesses(FakeMemory::Write);
  ASSERT_EQ(writes.size(), 1u);
}

// A status register r15 takes the answer by the A32 load rule.
TEST_F(Exclusive, StatusToThePc) {
  a32();
  r(1) = 0x12345678;
  r(2) = DataAt;
  emu__arm_setExclusiveMonitor(cpu, DataAt, 4);
  ASSERT_EQ(exec({"word 0xE182FF91"}), "");  // strex pc, r1, [r2]
  EXPECT_EQ(mem.peek32(DataAt), 0x12345678u);
  EXPECT_EQ(pc(), 0u);
  EXPECT_FALSE(isThumb());
}

}  // namespace
}  // namespace ldsttest
