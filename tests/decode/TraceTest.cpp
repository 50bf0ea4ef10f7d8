// Unallocated words: the two debug trace lines before the undefined-instruction handler, and
// the leaf names.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>

#include "DecodeSupport.h"
#include "TraceHooks.h"
#include "LogFixtures.h"
#include "common/Regex.h"
#include "Target/ARM/Intrinsics.h"
#include "oxle-host/Host.h"

namespace decodetest {
std::atomic<bool> cheapTrace{false};
constinit thread_local uint64_t cheapTracePoints = 0;
constinit thread_local uint64_t cheapTraceIds = 0;
constinit thread_local uint32_t cheapTraceLastWord = 0;
}  // namespace decodetest

using namespace decodetest;

// The test links with --wrap for both hooks: the plug-in's code calls these, which call its own.
extern "C" void __real_emu__tracePoint(cpu_t* cpu, const char* str);
extern "C" void __real_emu__tracePoint_id(cpu_t* cpu, uint32_t id, uint32_t val);

extern "C" void __wrap_emu__tracePoint(cpu_t* cpu, const char* str) {
  if (cheapTrace.load(std::memory_order_relaxed)) {
    ++cheapTracePoints;
    return;
  }
  __real_emu__tracePoint(cpu, str);
}

extern "C" void __wrap_emu__tracePoint_id(cpu_t* cpu, uint32_t id, uint32_t val) {
  if (cheapTrace.load(std::memory_order_relaxed)) {
    ++cheapTraceIds;
    cheapTraceLastWord = val;
    return;
  }
  __real_emu__tracePoint_id(cpu, id, val);
}

namespace {

class Trace : public TraceLogTest {
 protected:
  // The leaf name that an unallocated word logs.
  static std::string leafName(uint32_t w) {
    oxle::host::clearLogs();
    EXPECT_EQ(emu__decodeInstr_a32Isa(w), emu_H_undefined_a32) << std::hex << w;
    auto lines = debugLines();
    oxle::host::clearLogs();
    if (lines.size() != 2) return "";
    return lines[0].substr(std::string("trace: ").size());
  }
};

}  // namespace

TEST_F(Trace, UnallocatedWordWritesTwoLines) {
  char idLine[32];
  for (uint32_t w : {0xF2000000u, 0xE1600070u, 0x07F000F0u, 0xE320F005u, 0xFFFFFFFFu}) {
    std::snprintf(idLine, sizeof idLine, "trace: 0 %.8x", w);
    for (int repeat = 0; repeat < 3; ++repeat) {
      oxle::host::clearLogs();
      EXPECT_EQ(emu__decodeInstr_a32Isa(w), emu_H_undefined_a32);
      auto lines = debugLines();
      ASSERT_EQ(lines.size(), 2u) << std::hex << w;
      EXPECT_TRUE(std::regex_match(lines[0], std::regex("trace: illegalInst[1-9][0-9]*"))) << lines[0];
      EXPECT_EQ(lines[1], idLine);
    }
  }
  // the unallocated groups of the unconditional space share the first name
  EXPECT_EQ(leafName(0xF2000000u), "illegalInst1");
  EXPECT_EQ(leafName(0xF6000010u), "illegalInst1");
  EXPECT_EQ(leafName(0xFC000000u), "illegalInst1");
}

TEST_F(Trace, ClaimedWordWritesNothing) {
  for (uint32_t w : {0xE1A00000u, 0xE7F000F0u, 0xF57FF01Fu, 0xEE300B40u, 0x00000000u}) {
    EXPECT_NE(emu__decodeInstr_a32Isa(w), emu_H_undefined_a32);
    EXPECT_TRUE(oxle::host::logRecords().empty()) << std::hex << w;
  }
}

// Each unallocated region has a stable name of its own in each condition copy.
TEST_F(Trace, LeafNamesTellTheCondition) {
  EXPECT_EQ(leafName(0x07F000F0u), leafName(0x07F3A0F0u));
  EXPECT_NE(leafName(0x07F000F0u), leafName(0xD7F000F0u));
  std::map<std::string, uint32_t> condOfName;
  std::mt19937 rng(3);
  for (int k = 0; k < 20000; ++k) {
    uint32_t w = static_cast<uint32_t>(rng());
    if (emu__decodeInstr_a32Isa(w) != emu_H_undefined_a32) {
      oxle::host::clearLogs();
      continue;
    }
    oxle::host::clearLogs();
    std::string name = leafName(w);
    auto [it, fresh] = condOfName.emplace(name, w >> 28);
    EXPECT_EQ(it->second, w >> 28) << name << " under two conditions";
  }
  EXPECT_GT(condOfName.size(), 100u);
}
