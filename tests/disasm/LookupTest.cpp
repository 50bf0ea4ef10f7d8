// The instruction lookup against the A32 decoder: the same classification on every word, and
// no trace output of its own. The scan of all 2^32 words is slow, so disabled; run it with
//   test-disasm --gtest_also_run_disabled_tests --gtest_filter='*LookupScan*'
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <string>
#include <vector>

#include "ARMv7-R/isa/AsmLookup.h"
#include "Target/ARM/ARMv7-R/ARMDisassembler.h"
#include "decode/DecodeSupport.h"
#include "oxle-host/Host.h"

using namespace decodetest;
using oxle::arm::asmLookupIndex;

// The decoder's trace of unallocated words, counted here instead of logged (the test links
// with --wrap for both hooks).
namespace {
std::atomic<uint64_t> tracePoints{0};
}
extern "C" void __wrap_emu__tracePoint(void*, const char*) { ++tracePoints; }
extern "C" void __wrap_emu__tracePoint_id(void*, uint32_t, uint32_t) { ++tracePoints; }

namespace {

// The A32 form names in byte order: a form's index is its place here.
const std::vector<std::string>& formNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> v;
    for (const auto& f : cat::kForms)
      if (isA32(f)) v.push_back(f.name);
    std::sort(v.begin(), v.end());
    return v;
  }();
  return names;
}

// Decoder result to the lookup's answer: form index, or -1 for the undefined handler.
const std::vector<int>& indexOfHandler() {
  static const std::vector<int> map = [] {
    std::vector<int> m(emu_H_count, -2);
    const auto& names = formNames();
    for (const auto& f : cat::kForms)
      if (isA32(f)) m[f.id] = static_cast<int>(std::lower_bound(names.begin(), names.end(), f.name) - names.begin());
    m[emu_H_undefined_a32] = -1;
    return m;
  }();
  return map;
}

std::string lookupName(uint32_t w) {
  int i = asmLookupIndex(w);
  if (i < 0) return "none";
  return i < static_cast<int>(formNames().size()) ? formNames()[i] : "<bad index " + std::to_string(i) + ">";
}

// One index per A32 form of the catalogue.
TEST(Lookup, IndexSpaceAndRecords) {
  const unsigned forms = static_cast<unsigned>(formNames().size());
  EXPECT_EQ(oxle::arm::kA32FormCount, forms);
  EXPECT_EQ(formNames().front(), "Cdp");
  EXPECT_EQ(formNames().back(), "vsub64");
  // the records stand in the same order, and asmLookup answers the record of the index
  for (unsigned i = 0; i < forms; ++i) EXPECT_STREQ(oxle::arm::instDefAt(i)->name, formNames()[i].c_str());
  EXPECT_EQ(oxle::arm::instDefAt(forms), nullptr);
  for (uint32_t w : {0xE1600011u, 0xE29EF004u, 0xFA123456u, 0xEE700B40u})
    EXPECT_EQ(oxle::arm::asmLookup(w), oxle::arm::instDefAt(asmLookupIndex(w))) << std::hex << w;
  EXPECT_EQ(oxle::arm::asmLookup(0xE7108211u), nullptr);
}

TEST(Lookup, Words) {
  struct Case {
    uint32_t word;
    const char* form;
  };
  const Case cases[] = {
      {0xE1600011, "Clz"},           {0xE16F0F11, "Clz"},           {0xE7E788B8, "Udf"},
      {0x973082D6, "Udiv"},          {0xE710F211, "Sdiv"},          {0xE7108211, "none"},
      {0xE1200070, "bkpt"},          {0x01200070, "none"},          {0xE12FFF1E, "bx_a32"},
      {0xE1200010, "bx_a32"},        {0xF5700010, "clrex"},         {0xF57FF04F, "dsb"},
      {0xE59F1004, "ldlit_add_a32"}, {0xE41F1004, "none"},          {0xE49F1004, "ldr_imm_u_a1"},
      {0xE49D1004, "pop_a2"},        {0xE49D1008, "ldr_imm_u_a1"},  {0xE52D1004, "push_a2"},
      {0xE92D0001, "push_a1"},       {0xE8BD0000, "pop_a1"},        {0xE29EF004, "addspc_a1"},
      {0xE1B0F06E, "movspc_a2"},     {0xE1B0F11E, "movsregshlsl"},  {0xE6AF1072, "Sxtb"},
      {0xE6A21072, "Sxtab"},         {0xEE010C10, "Mcr"},           {0xEE010A10, "VMovARMCoreSinglePrec"},
      {0xFE010C10, "Mcr2"},          {0xFE010A10, "none"},          {0xE320F000, "Nop"},
      {0xE320F005, "none"},          {0xE321F000, "MsrImm"},        {0xED900100, "none"},
      {0xF1010200, "setend"},        {0xF8BD0A00, "rfe"},           {0xFA123456, "blx_imm_a2"},
      {0xF7FFFFFF, "none"},          {0xFFFFFFFF, "none"},
  };
  for (const auto& c : cases) EXPECT_EQ(lookupName(c.word), c.form) << std::hex << c.word;
}

// Millions of words: uniform ones under every condition, and words of every form with fields
// pushed to their extremes now and then, so that the narrow forms and the exclusions are hit.
TEST(Lookup, AgreesWithDecoderOnSample) {
  std::mt19937 rng(18);
  const auto& map = indexOfHandler();
  uint64_t mismatches = 0;
  auto check = [&](uint32_t w) {
    int want = map[emu__decodeInstr_a32Isa(w)];
    int got = asmLookupIndex(w);
    if (got != want && ++mismatches <= 20)
      ADD_FAILURE() << std::hex << w << ": lookup " << lookupName(w) << ", decoder "
                    << resultName(emu__decodeInstr_a32Isa(w));
  };
  for (uint32_t k = 0; k < (1u << 24); ++k) check(static_cast<uint32_t>(rng()));
  for (const auto& f : cat::kForms) {
    if (!isA32(f)) continue;
    for (uint32_t cond = firstCond(f); cond <= lastCond(f); ++cond)
      for (int k = 0; k < 200; ++k) {
        uint32_t w = sampleWord(f, cond, rng);
        check(w);
        check(w ^ (1u << (rng() % 32)));  // a neighbour, often of another form or none
      }
  }
  EXPECT_EQ(mismatches, 0u);
}

TEST(Lookup, LogsNothing) {
  oxle::host::clearLogs();
  uint64_t before = tracePoints;
  for (uint32_t w : {0xE7108211u, 0x01200070u, 0xFFFFFFFFu, 0xE41F1004u, 0xF7FFFFFFu}) EXPECT_EQ(asmLookupIndex(w), -1);
  EXPECT_EQ(tracePoints, before);
  EXPECT_TRUE(oxle::host::logRecords().empty());
}

// ---- every word

struct Tally {
  std::vector<uint64_t> perIndex = std::vector<uint64_t>(formNames().size());
  uint64_t none = 0;
  uint64_t mismatches = 0;
  uint32_t firstMismatch = 0;
};

void scanCondition(uint32_t cond, Tally* t) {
  const auto& map = indexOfHandler();
  for (uint32_t low = 0; low < (1u << 28); ++low) {
    uint32_t w = cond << 28 | low;
    int got = asmLookupIndex(w);
    if (got != map[emu__decodeInstr_a32Isa(w)] && !t->mismatches++) t->firstMismatch = w;
    if (got < 0)
      ++t->none;
    else
      ++t->perIndex[got];
  }
}

uint64_t total(const std::vector<Tally>& ts, const char* form) {
  auto i = std::lower_bound(formNames().begin(), formNames().end(), form) - formNames().begin();
  uint64_t n = 0;
  for (const auto& t : ts) n += t.perIndex[i];
  return n;
}

TEST(DISABLED_LookupScan, AllWords) {
  std::vector<Tally> tallies(16);
  scanConditions(4u, [&](uint32_t c) { scanCondition(c, &tallies[c]); });

  uint64_t none = 0;
  std::vector<uint64_t> perIndex(formNames().size());
  for (uint32_t c = 0; c < 16; ++c) {
    const Tally& t = tallies[c];
    EXPECT_EQ(t.mismatches, 0u) << "condition " << c << ", first word " << std::hex << t.firstMismatch;
    uint64_t want = c < 14 ? 45163264u : c == 14 ? 44573440u : 201588736u;
    EXPECT_EQ(t.none, want) << "condition " << c;
    none += t.none;
    for (size_t i = 0; i < perIndex.size(); ++i) perIndex[i] += t.perIndex[i];
  }
  EXPECT_EQ(none, 878447872u);
  for (size_t i = 0; i < perIndex.size(); ++i) EXPECT_NE(perIndex[i], 0u) << formNames()[i];
  EXPECT_EQ(total(tallies, "b"), 251658240u);
  EXPECT_EQ(total(tallies, "bl"), 251658240u);
  EXPECT_EQ(total(tallies, "Svc"), 251658240u);
  EXPECT_EQ(total(tallies, "blx_imm_a2"), 33554432u);
}

}  // namespace
