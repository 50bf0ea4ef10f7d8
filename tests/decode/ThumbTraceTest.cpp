// Unallocated Thumb words: the two debug trace lines before the shared undefined-instruction
// handler, and the leaf names of the two trees.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <random>
#include <set>
#include <string>

#include "DecodeSupport.h"
#include "Target/ARM/ARMv7-R/DecodeThumb.h"
#include "LogFixtures.h"
#include "common/Regex.h"
#include "oxle-host/Host.h"

namespace {

using Decoder = std::function<emu_HandlerId(uint32_t)>;

class ThumbTrace : public decodetest::TraceLogTest {
 protected:
  // The leaf name that an unallocated word logs, or "" when it is claimed.
  static std::string leafName(const Decoder& decode, emu_HandlerId undefined, uint32_t w) {
    oxle::host::clearLogs();
    const bool isUndefined = decode(w) == undefined;
    auto lines = debugLines();
    oxle::host::clearLogs();
    if (!isUndefined) {
      EXPECT_TRUE(lines.empty()) << std::hex << w;
      return "";
    }
    EXPECT_EQ(lines.size(), 2u) << std::hex << w;
    if (lines.size() != 2) return "?";
    return lines[0].substr(std::string("trace: ").size());
  }
};

}  // namespace

TEST_F(ThumbTrace, UnallocatedWordWritesTwoLines) {
  char idLine[32];
  // Unallocated words, 16-bit and 32-bit; the first halfword is in the low 16 bits.
  const uint32_t words[] = {0xB600, 0xBF50, 0xBA80, 0x0F10EE01, 0x0B10EE00, 0x8000F780, 0x00E0FBC0, 0x0E00E850};
  for (uint32_t w : words) {
    // The second line must be "trace: 0 " followed by the word in eight hex digits, e.g. 0xB600
    // gives "trace: 0 0000b600".
    std::snprintf(idLine, sizeof idLine, "trace: 0 %.8x", w);
    // Decoding each word three times checks that every call writes both lines, not only the first.
    for (int repeat = 0; repeat < 3; ++repeat) {
      oxle::host::clearLogs();
      EXPECT_EQ(emu__decodeInstr_thumbIsa(w), emu_H_undefined_thumb) << std::hex << w;
      auto lines = debugLines();
      ASSERT_EQ(lines.size(), 2u) << std::hex << w;
      EXPECT_TRUE(std::regex_match(lines[0], std::regex("trace: illegalInst[1-9][0-9]*"))) << lines[0];
      EXPECT_EQ(lines[1], idLine);
    }
  }
}

TEST_F(ThumbTrace, ClaimedWordWritesNothing) {
  // Logs are not cleared in this loop, so a record from any earlier word also fails every later
  // one.
  for (uint32_t w : {0xBF00u, 0x4778u, 0xDE00u, 0x8000F3AFu, 0x0A10EE01u, 0xF000E8D0u, 0x00000000u}) {
    EXPECT_NE(emu__decodeInstr_thumbIsa(w), emu_H_undefined_thumb) << std::hex << w;
    EXPECT_TRUE(oxle::host::logRecords().empty()) << std::hex << w;
  }
}

// The first-level unallocated path is illegalInst1 in every tree; the other leaves of the two
// Thumb trees have names of their own, shared with neither the other tree nor the A32 tree.
TEST_F(ThumbTrace, LeafNames) {
  const Decoder t16 = emu__decodeInstr_thumbIsa_0, t32 = emu__decodeInstr_thumbIsa_1, a32 = emu__decodeInstr_a32Isa;
  // 0xE800 and 0xFFFF start 32-bit instructions, so the 16-bit tree refuses them at its first
  // level. The 32-bit tree likewise refuses first halfwords 0x0000 and 0xBF00.
  EXPECT_EQ(leafName(t16, emu_H_undefined_thumb, 0xE800), "illegalInst1");
  EXPECT_EQ(leafName(t16, emu_H_undefined_thumb, 0xFFFF), "illegalInst1");
  EXPECT_EQ(leafName(t32, emu_H_undefined_thumb, 0xF3AF0000), "illegalInst1");
  EXPECT_EQ(leafName(t32, emu_H_undefined_thumb, 0x0000BF00), "illegalInst1");
  EXPECT_EQ(leafName(a32, emu_H_undefined_a32, 0xF2000000), "illegalInst1");

  std::set<std::string> names16, names32, namesA32;
  // Every halfword below 0xE800 is 16-bit; each unallocated one adds its leaf name.
  for (uint32_t h = 0; h < 0xE800; ++h)
    if (std::string n = leafName(t16, emu_H_undefined_thumb, h); !n.empty()) names16.insert(n);
  EXPECT_GE(names16.size(), 3u);
  EXPECT_EQ(names16.count("illegalInst1"), 0u);
  std::mt19937 rng(47);
  const uint32_t firsts[] = {0xE800, 0xF000, 0xF800};
  // Each round decodes one random 32-bit Thumb word and one random A32 word; 60000 rounds are
  // needed to reach more than 50 distinct Thumb leaves.
  for (int k = 0; k < 60000; ++k) {
    const uint32_t w = (static_cast<uint32_t>(rng()) & ~0xF800u) | firsts[k % 3];
    if (std::string n = leafName(t32, emu_H_undefined_thumb, w); !n.empty()) names32.insert(n);
    const uint32_t a = static_cast<uint32_t>(rng());
    if (std::string n = leafName(a32, emu_H_undefined_a32, a); !n.empty()) namesA32.insert(n);
  }
  EXPECT_GT(names32.size(), 50u);
  EXPECT_EQ(names32.count("illegalInst1"), 0u);
  for (const auto& n : names16) {
    EXPECT_EQ(names32.count(n), 0u) << n;
    EXPECT_EQ(namesA32.count(n), 0u) << n;
  }
  for (const auto& n : names32) EXPECT_EQ(namesA32.count(n), 0u) << n;
}
