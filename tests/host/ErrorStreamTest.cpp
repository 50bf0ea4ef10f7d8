// The framework's error stream under a flood of failed assembles: it keeps its latest part
// and quotes a long input only in part.
#include <gtest/gtest.h>

#include <string>

#include "common/TestProcessor.h"
#include "oxle-c/Target/Cpu.h"
#include "oxle-host/Host.h"

using namespace oxle::host;

namespace {

// Each case checks that the stream's latest line ends what is kept. The 200000 repeats of the
// first case push the stream past ErrsTextKept, so only its latest part may survive.
TEST(ErrorStream, KeepsItsLatestPartAndCutsLongQuotes) {
  cpu_t* cpu = testcommon::createTestProcessor("cpu");
  ASSERT_NE(cpu, nullptr);
  auto* core = getInterfaceAs<oxle_CpuIface>(cpu, "CpuIface");
  // 16 << 20 is 16777216 bytes. That is the size the cut mnemonic quote reports.
  const std::string huge(16 << 20, 'x');
  struct Case {
    const char* name;
    int count;
    std::string text;
    std::string lastLine;
  };
  // A quote is cut to ErrsQuotedMost characters. In the operand case the quote opens with "add ",
  // so it takes ErrsQuotedMost - 4 x's. Its size, 16777220, counts those four bytes as well.
  const Case cases[] = {
      {"many garbage texts", 200000, "garbage!! r0, r1", "unknown asm mnemonic 'garbage!!'\n"},
      {"one 16 MiB mnemonic", 1, huge, "unknown asm mnemonic '" + huge.substr(0, ErrsQuotedMost) + "...(16777216 bytes)'\n"},
      {"a 16 MiB operand list", 1, "add " + huge,
       "no asm template of 'add' matches 'add " + huge.substr(0, ErrsQuotedMost - 4) + "...(16777220 bytes)'\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every assemble fails here, so each one answers 0 words.
    for (int i = 0; i < c.count; ++i) EXPECT_EQ(core->assemble(cpu, c.text.c_str()), 0u);
    const std::string& kept = errsText();
    EXPECT_LE(kept.size(), ErrsTextKept);
    ASSERT_GE(kept.size(), c.lastLine.size());
    EXPECT_EQ(kept.substr(kept.size() - c.lastLine.size()), c.lastLine);
    // The stream is trimmed at a line start, so after trimming it still opens on a whole error
    // line.
    EXPECT_EQ(kept.rfind("unknown asm mnemonic '", 0), 0u) << "the part kept starts with a whole line";
  }
  testcommon::destroyTestProcessor(cpu);
}

}  // namespace
