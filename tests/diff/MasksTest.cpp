// The masks that check the cause of a difference at the instruction where it arises: each
// hides the difference by design it names, and no made-up genuine difference of the same
// shape. Made-up faults of this processor apply to each of its runs, the partial ones the
// masks make too; made-up oracle answers replace the oracle's own. decoder-leniency hands
// the difference that remains on the canonical words to the other rules.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Harness.h"

namespace {

using namespace diff;

constexpr uint32_t Svc = ModeSvc | 0x1C0 | CpsrE;
constexpr uint64_t One = 0x3FF0000000000000, Huge = 0x7FE0000000000000;  // 1.0, 2^1023
constexpr const char* JazelleFatal = "only arm and thumb modes are supported";

// vmsr fpscr, r0; add r2, r2, #1; vadd.f64 d0, d1, d2; vmul.f64 d0, d1, d2; rfeia r1;
// usub16 r0, r1, r3 with bits 11:8 0100 (the architecture fixes them at 1111; this decoder
// ignores them); vmsr fpscr, r1
const std::pair<const char*, uint32_t> Vmsr = {"vmsr_a1", 0xEEE10A10}, Add = {"addimm", 0xE2822001},
                                       Vadd = {"vadd64", 0xEE310B02}, Vmul = {"vmul64", 0xEE210B02},
                                       Rfe = {"rfe", 0xF8910A00}, LenientUsub16 = {"Usub16", 0xE6510473},
                                       VmsrR1 = {"vmsr_a1", 0xEEE11A10};
constexpr uint32_t CanonicalUsub16 = 0xE6510F73;

using Fault = std::function<void(const Case& run, Result& r)>;

struct Row {
  const char* what;
  std::vector<std::pair<const char*, uint32_t>> insns;
  std::function<void(Case&)> setup;
  Fault ours;                                 // null: this processor as it is
  std::function<void(Result&)> oracle, fresh;  // null: the oracle's own answer
  const char* mask;                           // the mask that hides the difference, or null
  bool rejected = false;
};

void setWord(Case& c, uint32_t addr, uint32_t w) {
  for (int b = 0; b < 4; ++b) c.data[addr - DataBase + b] = static_cast<uint8_t>(w >> (24 - 8 * b));
}

// RFE from r1 in the data window, returning to the address after the case with CPSR from the
// word above (the first word) or the one above that (the second).
std::function<void(Case&)> rfeWords(uint32_t first, uint32_t second) {
  return [=](Case& c) {
    const uint32_t base = DataBase + 0x1000;
    c.in.reg(ModeSvc, 1) = base;
    setWord(c, base, InsnAddr + 4);
    setWord(c, base + 4, first);
    setWord(c, base + 8, second);
  };
}

// The word itself runs otherwise than its canonical form.
void lenientWordWrong(const Case& run, Result& r) {
  if (run.insns[0].word == LenientUsub16.second) r.r[0] ^= 1;
}

// The full run of the case stops as fault says (the partial runs stay right).
Fault wholeRun(size_t length, std::function<void(Result&)> fault) {
  return [=](const Case& run, Result& r) {
    if (run.insns.size() == length) fault(r);
  };
}

const Row Rows[] = {
    {"an enabled overflow traps", {Vmsr, Vmul},
     [](Case& c) { c.in.reg(ModeSvc, 0) = 0x9F00, c.in.d[1] = c.in.d[2] = Huge; }, nullptr, nullptr, nullptr,
     "vfp-trap-enables"},
    {"a trap where no enabled exception arises", {Vmsr, Vmul},
     [](Case& c) { c.in.reg(ModeSvc, 0) = 0x9F00, c.in.d[1] = c.in.d[2] = One; },
     wholeRun(2, [](Result& r) { r.outcome = Outcome::Undefined; }), nullptr, nullptr, nullptr},

    {"LEN set before floating-point data processing", {Add, Vmsr, Vadd},
     [](Case& c) { c.in.reg(ModeSvc, 0) = 0x00010000; }, nullptr, nullptr, nullptr, "vfp-len-stride"},
    {"LEN set, and a wrong result before it", {Add, Vmsr, Vadd},
     [](Case& c) { c.in.reg(ModeSvc, 0) = 0x00010000; }, [](const Case&, Result& r) { r.r[2] ^= 0x100; }, nullptr,
     nullptr, nullptr},

    {"RFE restores J", {Rfe}, rfeWords(Svc | CpsrJ, Svc), nullptr, nullptr, nullptr, "jazelle-thumbee-state"},
    {"RFE reads J from the wrong word", {Rfe}, rfeWords(Svc, Svc | CpsrJ),
     wholeRun(1, [](Result& r) { r.outcome = Outcome::Fatal, r.text = JazelleFatal; }), nullptr, nullptr, nullptr},

    {"a lenient word, then STRIDE set before floating-point data processing", {LenientUsub16, VmsrR1, Vadd},
     [](Case& c) { c.in.reg(ModeSvc, 1) = 0x00100000; }, nullptr, nullptr, nullptr, "decoder-leniency"},
    {"a lenient word run otherwise than its canonical form, then STRIDE set", {LenientUsub16, VmsrR1, Vadd},
     [](Case& c) { c.in.reg(ModeSvc, 1) = 0x00100000; }, lenientWordWrong, nullptr, nullptr, nullptr},

    {"a stale oracle that a fresh one corrects", {Add}, nullptr, nullptr, [](Result& r) { ++r.r[2]; }, nullptr,
     "oracle-history"},
    {"a stale oracle, and a fresh one that rejects the case", {Add}, nullptr, nullptr, [](Result& r) { ++r.r[2]; },
     [](Result& r) { r.outcome = Outcome::Reject; }, nullptr, true},
    {"a stale oracle, and a fresh one that disagrees too", {Add}, nullptr, nullptr, [](Result& r) { ++r.r[2]; },
     [](Result& r) { r.r[2] += 2; }, nullptr},
};

// Both sides of a row, as the mask context's hooks reach them.
struct Sides {
  const Row& row;
  const Generator& gen;
  Oracle oracle;
  Target target;

  static Sides& of(void* self) { return *static_cast<Sides*>(self); }
  static std::optional<Case> canonical(void* self, const Case& c) {
    std::vector<Insn> insns = c.insns;
    bool changed = false;
    for (Insn& i : insns)
      if (i.word == LenientUsub16.second) i.word = CanonicalUsub16, changed = true;
    if (!changed) return std::nullopt;
    Case words = of(self).gen.makeCase(insns, c.in);
    words.data = c.data;
    return words;
  }
  static Result ours(void* self, const Case& c) {
    Result r = of(self).target.run(c);
    if (of(self).row.ours) of(self).row.ours(c, r);
    return r;
  }
  static Result theOracle(void* self, const Case& c) { return of(self).oracle.run(c); }
  static Result fresh(void* self, const Case& c) {
    Oracle machine;
    Result r = machine.run(c);
    if (of(self).row.fresh) of(self).row.fresh(r);
    return r;
  }
};

TEST(Masks, HideTheirCauseOnly) {
  const Generator gen(1);
  for (const Row& row : Rows) {
    SCOPED_TRACE(row.what);
    std::vector<Insn> insns;
    for (auto [name, word] : row.insns) {
      const FormDesc* f = findForm(name);
      ASSERT_TRUE(f && f->takes(word)) << name;
      insns.push_back({f, word});
    }
    State s;
    s.cpsr = Svc;
    Case c = gen.makeCase(insns, s);
    if (row.setup) row.setup(c);
    Sides sides{row, gen, {}, {}};
    const Result ours = Sides::ours(&sides, c);
    Result oracle = Sides::theOracle(&sides, c);
    if (row.oracle) row.oracle(oracle);
    ASSERT_FALSE(compare(ours, oracle).empty()) << "no difference to explain";
    const Verdict v = explain({c, ours, oracle, &Sides::canonical, &Sides::fresh, &Sides::ours, &Sides::theOracle,
                               &sides});
    EXPECT_EQ(v.mask ? std::string(v.mask->name) : "none", row.mask ? row.mask : "none");
    EXPECT_EQ(v.rejected, row.rejected);
  }
}

}  // namespace
