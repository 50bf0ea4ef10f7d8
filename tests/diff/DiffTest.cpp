// Differential tests against unicorn's Cortex-R5F model (big-endian): every form of the
// instruction-set description, with random operand fields, ignored bits, register values
// (edge values among them), flags, modes and floating-point state, in A32 and Thumb, and
// short sequences; compared on r0-r15, CPSR, d0-d15, FPSCR and every byte of the code and
// data windows. Differences that this system makes by its design are named in the mask
// list (Masks.cpp); any other difference fails the test and is printed in full.
//
// CI runs a fixed seed and a bounded number of cases. By hand, any seed and count:
//   OXLE_DIFF_SEED=7 OXLE_DIFF_CASES=500 OXLE_DIFF_SEQUENCES=5000 build/bin/test-diff
// Only some forms (a regular expression on the form names), every mismatch printed, the
// masked ones too:
//   OXLE_DIFF_FORMS='^(add|sub)' OXLE_DIFF_SHOW=1000 OXLE_DIFF_VERBOSE=1 build/bin/test-diff --gtest_filter='Diff.A32*'
#include <gtest/gtest.h>

#include <iostream>

#include "Harness.h"

namespace {

using namespace diff;

bool haveThumbForms() {
  for (auto& f : forms())
    if (f.isa != Isa::A32) return true;
  return false;
}

void finish(const Harness& h, const char* what) {
  std::cout << what << " (seed " << optionsFromEnvironment().seed << "):\n" << h.report() << std::flush;
  EXPECT_EQ(h.failures(), 0) << "unexplained differences; the first ones are printed above";
}

// The oracle runs big-endian code and data as this processor's memory image holds them.
TEST(Diff, OracleReadsTheTargetImage) {
  Oracle oracle;
  Generator gen(1);
  const FormDesc* ldr = findForm("ldrimm");
  ASSERT_NE(ldr, nullptr);
  // ldr r1, [r2, #4]; the word at the address holds 11 22 33 44.
  const Insn i{ldr, 0xE5921004};
  State s = gen.state({i});
  s.cpsr = 0x600001D3 | CpsrE;
  s.reg(ModeSvc, 2) = DataBase + 0x100;
  Case c = gen.makeCase({i}, s);
  const uint8_t bytes[4] = {0x11, 0x22, 0x33, 0x44};
  std::copy(bytes, bytes + 4, c.data.begin() + 0x104);
  const Result r = oracle.run(c);
  ASSERT_EQ(r.outcome, Outcome::Normal) << r.text;
  EXPECT_EQ(r.r[1], 0x11223344u);
  EXPECT_EQ(r.r[15], InsnAddr + 4);
  EXPECT_EQ(r.cpsr & CpsrCompared, s.cpsr & CpsrCompared);
}

TEST(Diff, A32Forms) {
  Harness h(optionsFromEnvironment());
  h.runForms(false);
  finish(h, "A32 forms");
}

TEST(Diff, ThumbForms) {
  if (!haveThumbForms()) GTEST_SKIP() << "no Thumb forms in the instruction-set description yet";
  Harness h(optionsFromEnvironment());
  h.runForms(true);
  finish(h, "Thumb forms");
}

TEST(Diff, A32Sequences) {
  Harness h(optionsFromEnvironment());
  h.runSequences(false);
  finish(h, "A32 sequences");
}

TEST(Diff, ThumbSequences) {
  if (!haveThumbForms()) GTEST_SKIP() << "no Thumb forms in the instruction-set description yet";
  Harness h(optionsFromEnvironment());
  h.runSequences(true);
  finish(h, "Thumb sequences");
}

}  // namespace
