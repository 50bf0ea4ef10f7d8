// The data access pieces of the load and store handlers, driven directly on a
// loop state: E reversal, guarded and split accesses with their probe order, the
// miss path's write-back, the hyper region warning and the strict stops.
#include "LoopFixture.h"
#include "Target/ARM/ARMv7-R/DataPath.h"

namespace looptest {
namespace {

using namespace oxle::arm::loop;

class DataPath : public LoopFixture {
 protected:
  Loop state(uint32_t pc = 0x8000) {
    return Loop{cpu, pc, static_cast<uint64_t>(steps()), cycles(), emu__getCurrentAtc(cpu), ~uint64_t{0}};
  }
  // Maps the page of addr for reads and writes, with a hit cost of 2.
  void mapPage(uint32_t addr) {
    for (uint32_t kind : {1u, 2u}) emu__atcInsert(emu__getCurrentAtc(cpu), addr, addr, mem.page(addr), 2, kind);
  }
  void poke16(uint32_t addr, uint16_t v) { std::memcpy(mem.page(addr) + ((addr & 0xFFF) ^ 2), &v, 2); }
  std::vector<uint32_t> addresses(FakeMemory::Op op) const {
    std::vector<uint32_t> out;
    for (auto& c : mem.calls)
      if (c.op == op) out.push_back(c.addr);
    return out;
  }
  void setAlignmentCheck(bool on) { cpu->Sctlr = on ? (cpu->Sctlr | 2u) : (cpu->Sctlr & ~2u); }
};

TEST_F(DataPath, EReversalOfWordsAndHalfwords) {
  mapPage(0x1000);
  mem.poke32(0x1000, 0x11223344);
  Loop L = state();
  uint32_t w = 0;
  ASSERT_TRUE(guardedRead32(L, 0x1000, true, w));
  EXPECT_EQ(w, 0x11223344u);
  ASSERT_TRUE(guardedRead32(L, 0x1000, false, w));
  EXPECT_EQ(w, 0x44332211u);
  EXPECT_EQ(thumbRead32(L, 0x1000), 0x11223344u);  // Thumb never reverses
  EXPECT_EQ(L.cycles - cycles(), 3 * 2);

  // LDRSH with CPSR.E clear: bytes exchanged, then sign-extended.
  poke16(0x1008, 0x0080);
  uint16_t h = 0;
  ASSERT_TRUE(guardedRead16(L, 0x1008, false, h));
  EXPECT_EQ(static_cast<uint32_t>(static_cast<int16_t>(h)), 0xFFFF8000u);

  // Stores reverse before the write.
  ASSERT_TRUE(guardedWrite32(L, 0x1010, false, 0xAABBCCDD));
  EXPECT_EQ(mem.peek32(0x1010), 0xDDCCBBAAu);
  EXPECT_TRUE(mem.calls.empty());  // every access hit
}

TEST_F(DataPath, MisalignedGuardedReadIsSplitOrAborts) {
  mem.givePage = false;  // every byte access is a transaction
  for (uint32_t a = 0x1002; a < 0x1006; ++a) mem.poke8(a, static_cast<uint8_t>(0xA0 + a - 0x1002));
  Loop L = state();
  uint32_t w = 0;
  setAlignmentCheck(true);
  EXPECT_FALSE(guardedRead32(L, 0x1002, true, w));
  EXPECT_TRUE(mem.calls.empty());

  setAlignmentCheck(false);
  ASSERT_TRUE(guardedRead32(L, 0x1002, true, w));
  EXPECT_EQ(w, 0xA0A1A2A3u);  // big-endian composition
  EXPECT_EQ(addresses(FakeMemory::Read), (std::vector<uint32_t>{0x1002, 0x1003, 0x1004, 0x1005}));
  for (auto& c : mem.calls) EXPECT_EQ(c.size, 0);
  mem.calls.clear();
  ASSERT_TRUE(guardedRead32(L, 0x1002, false, w));
  EXPECT_EQ(w, 0xA3A2A1A0u);  // then E-reversed

  // LDRD: SCTLR.A faults an address off a word boundary; one that is 4 mod 8 is split.
  mem.calls.clear();
  uint32_t first = 0, second = 0;
  setAlignmentCheck(true);
  EXPECT_FALSE(guardedReadDual(L, 0x1002, true, first, second));
  EXPECT_TRUE(mem.calls.empty());
  ASSERT_TRUE(guardedReadDual(L, 0x1004, true, first, second));
  EXPECT_EQ(mem.calls.size(), 8u);
  EXPECT_EQ(mem.calls.front().addr, 0x1004u);
  EXPECT_EQ(mem.calls.back().addr, 0x100Bu);
}

TEST_F(DataPath, MisalignedWritesSplitFromTheHighAddressDown) {
  mem.givePage = false;
  setAlignmentCheck(false);
  Loop L = state();
  // STR of 0xAABBCCDD to 0x2001 with CPSR.E clear: the register's least significant
  // byte lands at 0x2001, its most significant at 0x2004.
  ASSERT_TRUE(guardedWrite32(L, 0x2001, false, 0xAABBCCDD));
  EXPECT_EQ(addresses(FakeMemory::Write), (std::vector<uint32_t>{0x2004, 0x2003, 0x2002, 0x2001}));
  EXPECT_EQ(mem.peek8(0x2001), 0xDD);
  EXPECT_EQ(mem.peek8(0x2004), 0xAA);

  // STRD: the first word's bytes first.
  mem.calls.clear();
  ASSERT_TRUE(guardedWriteDual(L, 0x3004, true, 0x01020304, 0x05060708));
  EXPECT_EQ(addresses(FakeMemory::Write),
            (std::vector<uint32_t>{0x3007, 0x3006, 0x3005, 0x3004, 0x300B, 0x300A, 0x3009, 0x3008}));
  EXPECT_EQ(mem.peek8(0x3004), 0x01);
  EXPECT_EQ(mem.peek8(0x300B), 0x08);

  // Thumb dual words are tested one by one: a multiple of 4 makes two word accesses.
  mem.calls.clear();
  thumbWrite32(L, 0x4004, 1);
  thumbWrite32(L, 0x4008, 2);
  ASSERT_EQ(mem.calls.size(), 2u);
  EXPECT_EQ(mem.calls[0].size, 2);
  EXPECT_EQ(mem.calls[1].size, 2);
}

TEST_F(DataPath, MissPathWritesBackAndCountsTheReply) {
  mem.givePage = false;
  mem.cost = 5;
  cpu->GPRs[15] = 0;
  Loop L = state(0x8010);
  L.steps = 77;
  L.cycles = 1000;
  mem.poke32(0x5000, 0xCAFEF00D);
  EXPECT_EQ(read32(L, 0x5000), 0xCAFEF00Du);
  ASSERT_EQ(mem.calls.size(), 1u);
  EXPECT_EQ(mem.calls[0].pcAtCall, 0x8010u);
  EXPECT_EQ(mem.calls[0].stepsAtCall, 77);
  EXPECT_EQ(mem.calls[0].size, SizeWord);
  EXPECT_EQ(L.cycles, 1005);
  EXPECT_EQ(L.pc, 0x8010u);

  // A reply with a page fills the read table; the next read hits at the reply's cost.
  mem.givePage = true;
  read8(L, 0x6000);
  read8(L, 0x6001);
  EXPECT_EQ(mem.calls.size(), 2u);
  EXPECT_EQ(L.cycles, 1015);
}

TEST_F(DataPath, HyperRegionWarningOnNarrowAndDoubleWrites) {
  struct Case {
    uint32_t pc;
    int width;  // 8, 16, 32, 64
    uint32_t addr;
    size_t warnings;
  };
  const Case cases[] = {
      {0x80100010, 8, 0x80000000, 1},  {0x80100010, 16, 0x80000000, 1}, {0x80100010, 64, 0x80000000, 1},
      {0x80100010, 32, 0x80000000, 0}, {0x80100010, 8, 0x80100000, 0},  {0x80200000, 8, 0x80000000, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    oxle::host::clearLogs();
    Loop L = state(c.pc);
    switch (c.width) {
      case 8: write8(L, c.addr, 0x5A); break;
      case 16: write16(L, c.addr, 0x5A5A); break;
      case 32: write32(L, c.addr, 0x5A5A5A5A); break;
      default: write64(L, c.addr, 0x5A5A5A5A5A5A5A5Aull); break;
    }
    EXPECT_EQ(logs(LogLevel::Warning), c.warnings);
  }
  EXPECT_EQ(mem.peek8(0x80100000), 0x5A);  // the warned write was carried out too
  oxle::host::clearLogs();
  Loop L = state(0x80100010);
  write8(L, 0x80000000, 0x11);
  EXPECT_TRUE(logged(LogLevel::Warning, "write to 0x80000000 hyper region @ 0x80100010"));

  // A split halfword store warns once per byte.
  oxle::host::clearLogs();
  setAlignmentCheck(false);
  ASSERT_TRUE(guardedWrite16(L, 0x80000001, true, 0x1234));
  EXPECT_EQ(logs(LogLevel::Warning), 2u);
}

TEST_F(DataPath, StrictAccessesStopTheSimulation) {
  Loop L = state(0x8000);
  EXPECT_NO_THROW(requireAligned(L, 0x1000, 3, "missaligned word read"));
  EXPECT_THROW(requireAligned(L, 0x1001, 3, "missaligned word read"), Fatal);
  EXPECT_TRUE(logged(LogLevel::Fatal, "missaligned word read"));
  EXPECT_THROW(requireAligned(L, 0x1004, 7, "missaligned double-word write"), Fatal);
  EXPECT_THROW(thumbMultipleMisaligned(L.cpu, L.pc, "instr__ldm_t1", 0x1002), Fatal);
  EXPECT_TRUE(logged(LogLevel::Fatal,
                     "missaligned accesses not implemented inst = instr__ldm_t1 pc = 0x00008004 0x00001002"));
  EXPECT_THROW(thumbAccessMisaligned(L.cpu, L.pc, "instr__stm_t1"), Fatal);
  EXPECT_TRUE(logged(LogLevel::Fatal, "missaligned accesses not implemented inst = instr__stm_t1 pc = 00008004"));
  EXPECT_TRUE(mem.calls.empty());
}

}  // namespace
}  // namespace looptest
