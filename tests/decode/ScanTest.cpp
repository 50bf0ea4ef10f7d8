// Exhaustive scan of all 2^32 A32 words. Slow, so disabled by default; run it with
//   test-decode --gtest_also_run_disabled_tests --gtest_filter='*ExhaustiveScan*'
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "DecodeSupport.h"
#include "TraceHooks.h"

using namespace decodetest;

namespace {

// Words of a form: its fixed-bit cube less the union of its exclusions.
uint64_t formSize(const cat::Form& f) {
  // Inclusion–exclusion over every subset of the exclusions: a subset's intersection with the
  // fixed-bit cube is again a cube of 2^(32 − fixed bits) words, added for even-sized subsets and
  // subtracted for odd ones. Example: a form fixing 4 bits with one compatible exclusion fixing 2
  // more gives 2^28 − 2^26.
  int64_t total = 0;
  // The loop runs 2^nexcl times, so f.nexcl must stay below 32 for the shift to be defined.
  for (unsigned sub = 0; sub < (1u << f.nexcl); ++sub) {
    uint32_t mask = f.mask, value = f.value;
    bool empty = false;
    for (int i = 0; i < f.nexcl; ++i)
      if (sub >> i & 1) {
        // If a bit is fixed both by the masks already gathered and by this exclusion, with
        // different values, the intersection is empty and the subset adds nothing.
        if ((mask & f.excl[i].mask) & (value ^ f.excl[i].value)) empty = true;
        mask |= f.excl[i].mask;
        value |= f.excl[i].value;
      }
    if (empty) continue;
    // 64-bit arithmetic keeps a form with no fixed bits (2^32 words) from overflowing.
    int64_t n = int64_t{1} << (32 - __builtin_popcount(mask));
    total += __builtin_popcount(sub) % 2 ? -n : n;
  }
  // The running total can dip below zero partway, but the finished sum is a count, so the cast is
  // exact.
  return static_cast<uint64_t>(total);
}

// Results of one condition's scan; each condition writes only its own Tally.
struct Tally {
  std::array<uint64_t, emu_H_count> perResult{};
  // Words decoded to a form whose fixed bits and exclusions do not contain them.
  uint64_t notInForm = 0;
  uint64_t tracePoints = 0, traceIds = 0;
  // An undefined word for which the trace hook did not record that same word; it stays 0 when
  // every one matched.
  uint32_t badTraceWord = 0;
};

void scanCondition(uint32_t cond, Tally* t) {
  // Snapshots of the global trace counters, so the differences taken at the end count only this
  // scan's events.
  uint64_t points0 = cheapTracePoints, ids0 = cheapTraceIds;
  // Visits all 2^28 words whose top four bits are cond.
  for (uint32_t low = 0; low < (1u << 28); ++low) {
    uint32_t w = cond << 28 | low;
    emu_HandlerId id = emu__decodeInstr_a32Isa(w);
    ++t->perResult[id];
    if (id == emu_H_undefined_a32) {
      // cheapTraceLastWord is read right after the decode, so it must already hold this word.
      if (cheapTraceLastWord != w) t->badTraceWord = w;
    } else if (!inForm(cat::kForms[id], w)) {
      ++t->notInForm;
    }
  }
  t->tracePoints = cheapTracePoints - points0;
  t->traceIds = cheapTraceIds - ids0;
}

}  // namespace

// With the cheap trace on, every condition is scanned, then each is checked for its undefined
// count, tracing and form membership, and the summed counts are matched against each form's exact
// size.
TEST(DISABLED_ExhaustiveScan, AllWords) {
  cheapTrace = true;
  std::vector<Tally> tallies(16);
  scanConditions(16u, [&](uint32_t c) { scanCondition(c, &tallies[c]); });
  cheapTrace = false;

  // Expected undefined counts per condition: conditions 0 through 13 share one figure, while 14
  // and 15 each have their own.
  const uint64_t undefinedPerCondition[16] = {45163264, 45163264, 45163264, 45163264, 45163264, 45163264,
                                              45163264, 45163264, 45163264, 45163264, 45163264, 45163264,
                                              45163264, 45163264, 44573440, 201588736};
  std::array<uint64_t, emu_H_count> total{};
  for (uint32_t c = 0; c < 16; ++c) {
    const Tally& t = tallies[c];
    EXPECT_EQ(t.perResult[emu_H_undefined_a32], undefinedPerCondition[c]) << "condition " << c;
    EXPECT_EQ(t.notInForm, 0u) << "condition " << c;
    // Trace points and trace ids must each grow by exactly one per undefined word.
    EXPECT_EQ(t.tracePoints, t.perResult[emu_H_undefined_a32]) << "condition " << c;
    EXPECT_EQ(t.traceIds, t.perResult[emu_H_undefined_a32]) << "condition " << c;
    EXPECT_EQ(t.badTraceWord, 0u) << "condition " << c;
    for (size_t i = 0; i < total.size(); ++i) total[i] += t.perResult[i];
  }
  size_t distinct = 0;
  for (uint64_t n : total) distinct += n != 0;  // every A32 form and the undefined handler
  // One nonzero count per A32 form, plus one for the A32 undefined handler.
  EXPECT_EQ(distinct, formCount("a32") + 1);
  // every form gets exactly its own words: all it gets are its words, and as many as it has
  for (const auto& f : cat::kForms) {
    if (isA32(f)) {
      // Since no word lands outside its form, an equal count means the form received every word it
      // has.
      EXPECT_EQ(total[f.id], formSize(f)) << f.name;
    }
  }
  EXPECT_EQ(total[emu_H_b], 251658240u);
  EXPECT_EQ(total[emu_H_bl], 251658240u);
  EXPECT_EQ(total[emu_H_Svc], 251658240u);
  EXPECT_EQ(total[emu_H_blx_imm_a2], 33554432u);
}
