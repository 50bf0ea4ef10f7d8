// Runs generated cases on both sides, compares, explains differences with the mask
// list, counts per handler family and prints every unexplained difference.
#include "Harness.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

#include "common/ExternalAsm.h"
#include "common/Regex.h"

namespace diff {

namespace {

// An unset or empty variable keeps the default; strtol with base 0 takes decimal, 0x hex or
// leading-zero octal, and text that is not a number reads as 0.
long envNumber(const char* name, long fallback) {
  const char* v = std::getenv(name);
  if (!v || !*v) return fallback;
  return std::strtol(v, nullptr, 0);
}

// Candidate values of a form's ignored bits: the record's, all ones, then every
// combination of all-zero and all-one chunks (runs of ignored bits split at nibble
// boundaries, so that 1111 0000 patterns are found too) when there are few chunks.
std::vector<uint32_t> ignoredCandidates(const FormDesc& f) {
  // The record's values of the ignored bits come first, then all ones; a form in the mixed table
  // gets its pattern inserted before both, so that pattern is scored first.
  std::vector<uint32_t> out = {f.encoding & f.ignored, f.ignored};
  // Forms whose fixed bits mix ones and zeros inside a nibble.
  static const std::map<std::string, uint32_t> mixed = {
      {"rfe", 0x00000A00}, {"srs_a1", 0x000D0500}, {"eret_a1", 0x0040000E}};
  if (auto it = mixed.find(f.name); it != mixed.end()) out.insert(out.begin(), it->second & f.ignored);
  std::vector<uint32_t> chunks;
  // Each run of ignored bits is cut at nibble boundaries: ignored bits 0x000FF000 give chunks
  // 0x0000F000 and 0x000F0000, whose combinations add 0, 0x0F000 and 0xF0000 (0xFF000 is already
  // present as all ones).
  for (int b = 0; b < 32;) {
    if (!((f.ignored >> b) & 1)) {
      ++b;
      continue;
    }
    uint32_t chunk = 0;
    do chunk |= 1u << b++;
    while (b < 32 && ((f.ignored >> b) & 1) && b % 4 != 0);
    chunks.push_back(chunk);
  }
  // Up to six chunks give at most 64 combinations; with more chunks, only the record's value, all
  // ones and any mixed pattern are tried.
  if (chunks.size() <= 6)
    for (uint32_t k = 0; k < (1u << chunks.size()); ++k) {
      uint32_t v = 0;
      for (size_t r = 0; r < chunks.size(); ++r)
        if ((k >> r) & 1) v |= chunks[r];
      if (std::find(out.begin(), out.end(), v) == out.end()) out.push_back(v);
    }
  return out;
}

// cond >> 1 picks the test and an odd cond inverts it, while 14 and 15 always pass. For cond 0xB,
// 5 tests N == V, and the odd low bit makes the condition pass when N differs from V.
bool conditionPasses(uint32_t cond, uint32_t cpsr) {
  const bool n = cpsr >> 31 & 1, z = cpsr >> 30 & 1, c = cpsr >> 29 & 1, v = cpsr >> 28 & 1;
  bool r = true;
  switch (cond >> 1) {
    case 0: r = z; break;
    case 1: r = c; break;
    case 2: r = n; break;
    case 3: r = v; break;
    case 4: r = c && !z; break;
    case 5: r = n == v; break;
    case 6: r = !z && n == v; break;
    default: return true;
  }
  return (cond & 1) ? !r : r;
}

// Instructions an IT instruction makes conditional: from its mask (bits 3:0).
uint32_t itBlockLength(uint32_t word) { return 4 - static_cast<uint32_t>(std::countr_zero(word & 0xFu)); }

// Forms a random sequence or IT block may hold: forms that are not implemented are left out, and
// so is every form the pattern names, among them branches, exception returns, CPS, SETEND, MSR,
// exclusives and IT itself.
bool sequenceable(const FormDesc& f) {
  static const std::regex excluded(
      "^(setend.*|cps.*|Mcr.*|Mrc.*|Cdp.*|bkpt.*|Svc|svc_t1|Udf|udf.*|Hvc|hvc.*|smc.*|Nop|Yield|Wfe|Wfi|Sev|Dbg|"
      "nop16|yield16|wfe16|wfi16|sev16|eret.*|srs.*|rfe.*|strex.*|b|bl|blx_.*|bx_.*|b_t[134]|bl_imm_t1|blx_imm_t2|"
      "uncondbr16_s|cbn?z_t1|tb[bh]_thumb|Msr.*|msr.*|.*spc_a[12]|.*_eret.*|.*_user_a1|it16|subs_pc_lr_t1)$");
  return !f.notImplemented && !std::regex_match(f.name, excluded);
}

std::string regLine(const char* label, const uint32_t* r, int from, int to) {
  std::string s = label;
  for (int i = from; i < to; ++i) s += " r" + std::to_string(i) + "=" + hex8(r[i]);
  return s;
}

}  // namespace

// Each variable overrides the default already in Options; verbose is on for any nonzero number,
// and a set OXLE_DIFF_FORMS, even an empty one, replaces the filter, where empty means every form.
Options optionsFromEnvironment() {
  Options o;
  o.seed = static_cast<uint64_t>(envNumber("OXLE_DIFF_SEED", static_cast<long>(o.seed)));
  o.casesPerForm = static_cast<int>(envNumber("OXLE_DIFF_CASES", o.casesPerForm));
  o.sequences = static_cast<int>(envNumber("OXLE_DIFF_SEQUENCES", o.sequences));
  o.show = static_cast<int>(envNumber("OXLE_DIFF_SHOW", o.show));
  o.verbose = envNumber("OXLE_DIFF_VERBOSE", 0) != 0;
  if (const char* f = std::getenv("OXLE_DIFF_FORMS")) o.formFilter = f;
  return o;
}

// llvm-mc's text for one instruction (little-endian triples: bytes of each halfword or
// word low first), or an empty text when llvm-mc is missing.
std::string disassembleOne(const Insn& i) {
  if (!extasm::have("llvm-mc")) return "";
  const uint32_t w = i.word;
  char bytes[64];
  // Thumb words hold the first halfword in bits 15:0, so printing each word low byte first hands
  // llvm-mc the halfwords in execution order.
  if (i.form->isa == Isa::T16)
    std::snprintf(bytes, sizeof bytes, "0x%02x 0x%02x", w & 0xFF, (w >> 8) & 0xFF);
  else
    std::snprintf(bytes, sizeof bytes, "0x%02x 0x%02x 0x%02x 0x%02x", w & 0xFF, (w >> 8) & 0xFF, (w >> 16) & 0xFF,
                  w >> 24);
  const auto d = extasm::llvmDisassemble({bytes}, i.form->isa != Isa::A32, "+vfp3d16,+hwdiv-arm,+hwdiv");
  return d[0].accepted ? d[0].text : "<invalid encoding>";
}

// One indented line per instruction; when llvm-mc is missing, every text is empty and so is the
// result.
std::string disassemble(const std::vector<Insn>& insns) {
  std::string out;
  for (auto& i : insns) {
    const std::string t = disassembleOne(i);
    if (!t.empty()) out += "    " + t + "\n";
  }
  return out;
}

Harness::Harness(const Options& o) : opt_(o), gen_(o.seed), target_(std::make_unique<Target>()) {}

Harness::~Harness() = default;

uint32_t Harness::canon(const FormDesc& f) {
  // Forms without ignored bits need no search; for the others the search runs once and its result
  // is cached by form name, since each candidate costs Runs oracle runs.
  if (!f.ignored) return 0;
  auto it = canon_.find(f.name);
  if (it != canon_.end()) return it->second;
  // Scored on words with plain random fields, under a passing condition: the oracle skips
  // an undefined word whose condition fails.
  constexpr int Runs = 10;
  auto score = [&](uint32_t cand) {
    int n = 0;
    for (int k = 0; k < Runs; ++k) {
      Insn i{&f, gen_.word(f, cand, true, false, true)};
      // The AL condition, together with clearing the IT-state bits 26:25 and 15:10 that state()
      // may set, keeps the condition passing, so a refusal means the word is undefined.
      if (f.cond) i.word = (i.word & 0x0FFFFFFFu) | 0xE0000000u;
      State s = gen_.state({i});
      s.cpsr &= ~0x0600FC00u;
      if (oracle_.run(gen_.makeCase({i}, s)).outcome != Outcome::Undefined) ++n;
    }
    return n;
  };
  // The record's values win unless the oracle mostly refuses them (other operand values,
  // such as a short register list, make some words undefined whatever these bits hold).
  uint32_t best = f.encoding & f.ignored;
  int bestScore = -1;
  const std::vector<uint32_t> candidates = ignoredCandidates(f);
  for (size_t k = 0; k < candidates.size(); ++k) {
    const int sc = score(candidates[k]);
    if (sc > bestScore) best = candidates[k], bestScore = sc;
    // Stops at a perfect score, or as soon as the record's own value passes at least half the
    // runs: 5 of 10 gives 2 * 5 >= 10 and ends the search.
    if (sc == Runs || (candidates[k] == (f.encoding & f.ignored) && 2 * sc >= Runs)) break;
  }
  // Nothing found: mixed should-be-one and should-be-zero bits inside a nibble; flip
  // single bits while the oracle mostly refuses.
  for (int b = 0; b < 32 && 2 * bestScore < Runs; ++b) {
    if (!((f.ignored >> b) & 1)) continue;
    const uint32_t cand = best ^ (1u << b);
    const int sc = score(cand);
    if (sc > bestScore) best = cand, bestScore = sc;
  }
  canon_[f.name] = best;
  return best;
}

// A callback for explain: it rewrites every word to its canonical ignored bits and should-be-zero
// fields and rebuilds the case on the same input state. nullopt tells the caller that canonical
// words would change nothing.
std::optional<Case> Harness::canonicalCase(void* self, const Case& c) {
  auto* h = static_cast<Harness*>(self);
  std::vector<Insn> insns = c.insns;
  bool changed = false;
  for (auto& i : insns) {
    const uint32_t w = canonicalWord(*i.form, i.word, h->canon(*i.form));
    changed = changed || w != i.word;
    i.word = w;
  }
  if (!changed) return std::nullopt;
  return h->gen_.makeCase(insns, c.in);
}

// Unicorn returns from an exception only for SUBS PC and MOVS PC; the other flag-setting
// data-processing forms that write the PC it runs as ordinary flag-setting branches. For
// them the oracle runs the form without S (the same value, written to the PC with
// interworking) and the harness applies the return: CPSR = SPSR, PC aligned for the new
// instruction set.
Result Harness::runOracle(Oracle& o, const Case& c) {
  static const std::regex aluReturn("^(and|eor|rsbd|add|adc|sbc|rsc|orr|bic|mvn)spc_a[12]$");
  if (c.insns.size() != 1 || !std::regex_match(c.insns[0].form->name, aluReturn)) return o.run(c);
  const uint32_t m = c.in.mode();
  const uint32_t* spsr = const_cast<State&>(c.in).spsrOf(m);
  // A mode without an SPSR, or a failing condition, leaves nothing to return from, so the plain
  // run stands.
  if (!spsr || !conditionPasses(c.insns[0].word >> 28, c.in.cpsr)) return o.run(c);
  Insn plain = c.insns[0];
  // Clears S (bit 20), so the oracle only computes the value and writes it to the PC.
  plain.word &= ~(1u << 20);
  Result r = o.run(gen_.makeCase({plain}, c.in), true);
  if (r.outcome != Outcome::Normal) return r;
  // The written value is rebuilt from the PC the plain run ended at, with bit 0 set when that run
  // ended in Thumb state.
  const uint32_t value = r.r[15] | ((r.cpsr & CpsrT) ? 1 : 0);
  r.cpsr = *spsr;
  // Only the PC was written, so r0-r14 are the inputs as seen from the SPSR's mode, whose banked
  // registers are the ones visible after the return.
  for (int k = 0; k < 15; ++k) r.r[k] = c.in.reg(*spsr & 0x1F, k);
  r.r[15] = (*spsr & CpsrT) ? value & ~1u : value & ~3u;
  // An A32 target with bit 1 set is not compared: the outcome becomes Reject, which runCase
  // discards.
  if (!(*spsr & CpsrT) && (value & 2)) r.outcome = Outcome::Reject;
  r.code = c.code;  // the code window holds the case's own word
  return r;
}

// Runs the case on a newly made oracle, so nothing left in the harness's own oracle by earlier
// cases can shape the result.
Result Harness::freshOracle(void* self, const Case& c) {
  Oracle fresh;
  return static_cast<Harness*>(self)->runOracle(fresh, c);
}

Result Harness::oursOf(void* self, const Case& c) { return static_cast<Harness*>(self)->target_->run(c); }

Result Harness::oracleOf(void* self, const Case& c) { return static_cast<Harness*>(self)->runOracle(c); }

// Returns false only when the case is discarded, either by the oracle's Reject or by explain's
// verdict, so the caller draws another case. Mismatches still return true, and only cases that
// return true are counted.
bool Harness::runCase(Case& c, const std::string& family) {
  const Result oracle = runOracle(c);
  if (oracle.outcome == Outcome::Reject) return false;
  const Result ours = target_->run(c);
  const std::vector<Difference> diffs = compare(ours, oracle);
  Verdict v;
  if (!diffs.empty()) {
    v = explain({c, ours, oracle, &Harness::canonicalCase, &Harness::freshOracle, &Harness::oursOf,
                 &Harness::oracleOf, this});
    if (v.rejected) {
      ++freshRejected_;
      return false;
    }
  }
  FamilyCounts& fc = counts_[family];
  ++fc.cases;
  if (diffs.empty()) {
    // With no differences, a case counts as an exception when our side ended in one, and as
    // matched otherwise.
    ++(isException(ours.outcome) ? fc.exceptions : fc.matched);
    return true;
  }
  // A difference the mask list explains is counted under the mask's name and printed only in
  // verbose mode.
  if (const Mask* mk = v.mask) {
    ++fc.masked[mk->name];
    if (opt_.verbose) printMismatch(c, ours, oracle, diffs, mk);
    return true;
  }
  ++fc.failed;
  ++failures_;
  printMismatch(c, ours, oracle, diffs);
  return true;
}

void Harness::runForms(bool thumb) {
  // An empty filter means every form; regex_search matches anywhere in the name unless the pattern
  // is anchored.
  const std::regex filter(opt_.formFilter.empty() ? ".*" : opt_.formFilter);
  for (const FormDesc& f : forms()) {
    if ((f.isa != Isa::A32) != thumb || !std::regex_search(f.name, filter)) continue;
    FamilyCounts& fc = counts_[f.family];
    ++fc.forms;
    if (f.notImplemented) {
      ++fc.notImplemented;
      continue;
    }
    ++fc.enabled;
    const uint32_t cn = canon(f);
    // An IT instruction runs with its block (the oracle stops only after it).
    const std::vector<const FormDesc*> block = f.name == "it16" ? pool(true) : std::vector<const FormDesc*>{};
    // An IT instruction with no sequenceable forms to fill its block is skipped, though it was
    // already counted as enabled.
    if (f.name == "it16" && block.empty()) continue;
    for (int k = 0; k < opt_.casesPerForm; ++k) {
      bool ran = false;
      // Up to 40 fresh words and states per case; when every one is discarded, the case counts as
      // rejected.
      for (int attempt = 0; attempt < 40 && !ran; ++attempt) {
        std::vector<Insn> insns = {{&f, gen_.word(f, cn, gen_.chance(75), false)}};
        // The block length follows the IT mask: 0x8 gives 4 - 3 = 1 instruction, 0x4 gives 2 and
        // 0x1 gives 4.
        for (uint32_t b = 0; !block.empty() && b < itBlockLength(insns[0].word); ++b) {
          const FormDesc* g = block[gen_.below(static_cast<uint32_t>(block.size()))];
          insns.push_back({g, gen_.word(*g, canon(*g), gen_.chance(90), true)});
        }
        Case c = gen_.makeCase(insns, gen_.state(insns));
        ran = runCase(c, f.family);
      }
      if (!ran) ++counts_[f.family].rejected;
    }
  }
}

std::vector<const FormDesc*> Harness::pool(bool thumb) {
  const std::regex filter(opt_.formFilter.empty() ? ".*" : opt_.formFilter);
  std::vector<const FormDesc*> out;
  for (const FormDesc& f : forms()) {
    if ((f.isa != Isa::A32) != thumb || !std::regex_search(f.name, filter)) continue;
    if (sequenceable(f)) out.push_back(&f);
  }
  return out;
}

void Harness::runSequences(bool thumb) {
  const std::vector<const FormDesc*> forms = pool(thumb);
  const FormDesc* it = thumb ? findForm("it16") : nullptr;
  const std::string family = thumb ? "sequences-thumb" : "sequences-a32";
  // The enabled column of a sequence family reports the pool's size, not a count of forms run.
  counts_[family].enabled = static_cast<int>(forms.size());
  if (forms.empty()) return;
  for (int k = 0; k < opt_.sequences; ++k) {
    bool ran = false;
    for (int attempt = 0; attempt < 40 && !ran; ++attempt) {
      std::vector<Insn> insns;
      // Two to five instructions; with an IT first, the length grows to cover its whole block, so
      // IT mask 0x1 gives at least 1 + 4 = 5.
      uint32_t len = 2 + gen_.below(4);
      if (it && gen_.chance(25)) {
        insns.push_back({it, gen_.word(*it, canon(*it), true, true)});
        len = std::max(len, 1 + itBlockLength(insns[0].word));
      }
      while (insns.size() < len) {
        const FormDesc* f = forms[gen_.below(static_cast<uint32_t>(forms.size()))];
        insns.push_back({f, gen_.word(*f, canon(*f), gen_.chance(90), true)});
      }
      Case c = gen_.makeCase(insns, gen_.state(insns));
      ran = runCase(c, family);
    }
    if (!ran) ++counts_[family].rejected;
  }
}

void Harness::printMismatch(const Case& c, const Result& ours, const Result& oracle,
                            const std::vector<Difference>& diffs, const Mask* mask) {
  // Unexplained differences print only while fewer than show have been printed; masked ones never
  // count against that limit.
  if (!mask && shown_++ >= opt_.show) return;
  std::ostringstream o;
  if (mask)
    o << "[diff] masked (" << mask->name << ": " << mask->reason << ") difference in";
  else
    o << "[diff] unexplained difference (seed " << opt_.seed << ") in";
  for (auto& i : c.insns) o << ' ' << i.form->name;
  o << " (" << isaName(c.insns.front().form->isa) << ", " << c.insns.front().form->family << ")\n";
  uint32_t at = c.in.pc;
  for (auto& i : c.insns) {
    o << "  0x" << hex8(at) << ": ";
    // T32 words print the first halfword (bits 15:0) first, in execution order.
    if (i.form->isa == Isa::T32)
      o << hex8(i.word & 0xFFFF).substr(4) << ' ' << hex8(i.word >> 16).substr(4);
    else if (i.form->isa == Isa::T16)
      o << hex8(i.word).substr(4);
    else
      o << hex8(i.word);
    o << "  [" << i.form->name << "]\n";
    at += static_cast<uint32_t>(i.size());
  }
  o << disassemble(c.insns);
  const uint32_t m = c.in.mode();
  uint32_t r[16];
  // The input registers as the input mode sees them, with its banked r8-r14 where it has them.
  for (int k = 0; k < 15; ++k) r[k] = c.in.reg(m, k);
  r[15] = c.in.pc;
  o << "  input: cpsr " << hex8(c.in.cpsr) << " (" << modeName(m) << ")";
  if (const uint32_t* sp = const_cast<State&>(c.in).spsrOf(m)) o << " spsr " << hex8(*sp);
  o << " fpscr " << hex8(c.in.fpscr) << "\n";
  o << regLine("   ", r, 0, 8) << "\n" << regLine("   ", r, 8, 16) << "\n";
  bool fp = false;
  for (auto& i : c.insns) fp = fp || i.form->family == "vfp";
  // Double registers are printed only when a floating-point instruction is in the case.
  if (fp)
    for (int k = 0; k < 16; k += 4) {
      o << "   ";
      for (int j = k; j < k + 4; ++j) {
        char b[48];
        std::snprintf(b, sizeof b, " d%d=%.16llx", j, static_cast<unsigned long long>(c.in.d[j]));
        o << b;
      }
      o << "\n";
    }
  o << "  ours:   " << outcomeName(ours.outcome) << (ours.text.empty() ? "" : " (" + ours.text + ")") << "\n";
  o << "  oracle: " << outcomeName(oracle.outcome) << (oracle.text.empty() ? "" : " (" + oracle.text + ")") << "\n";
  size_t shownDiffs = 0;
  for (auto& d : diffs) {
    // At most sixteen differences are printed, followed by a count of the rest.
    if (shownDiffs++ == 16) {
      o << "    ... " << diffs.size() - 16 << " more\n";
      break;
    }
    o << "    " << d.what << ": ours " << d.ours << ", oracle " << d.oracle << "\n";
  }
  std::cout << o.str() << std::flush;
}

std::string Harness::report() const {
  std::ostringstream o;
  char line[200];
  std::snprintf(line, sizeof line, "%-16s %6s %7s %7s %8s %8s %10s %7s %8s %6s\n", "family", "forms", "enabled",
                "notimpl", "cases", "matched", "exceptions", "masked", "rejected", "failed");
  o << line;
  std::map<std::string, long> maskTotals;
  // One row per family in the map's name order; the masked column sums that family's per-mask
  // counts, and the per-mask totals are gathered for the lines below.
  for (auto& [name, fc] : counts_) {
    long masked = 0;
    for (auto& [mk, n] : fc.masked) masked += n, maskTotals[mk] += n;
    std::snprintf(line, sizeof line, "%-16s %6d %7d %7d %8ld %8ld %10ld %7ld %8ld %6ld\n", name.c_str(), fc.forms,
                  fc.enabled, fc.notImplemented, fc.cases, fc.matched, fc.exceptions, masked,
                  fc.rejected, fc.failed);
    o << line;
  }
  // Mask totals are listed in the mask list's order, and only the nonzero ones are printed.
  for (const Mask& mk : masks())
    if (maskTotals[mk.name]) o << "  masked " << mk.name << ": " << maskTotals[mk.name] << "\n";
  if (freshRejected_) o << "  drawn again, rejected by a fresh oracle machine: " << freshRejected_ << "\n";
  return o.str();
}

}  // namespace diff
