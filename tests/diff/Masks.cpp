// Comparison of the two results, and the mask list: what this system does differently
// from the oracle by its design. A difference that no mask explains is a failure.
#include <algorithm>
#include <bit>
#include <cstdio>
#include <functional>
#include <map>

#include "Harness.h"
#include "common/Regex.h"

namespace diff {

std::string hex8(uint32_t v) {
  char b[16];
  std::snprintf(b, sizeof b, "%.8x", v);
  return b;
}

namespace {

std::string hex16(uint64_t v) {
  char b[24];
  std::snprintf(b, sizeof b, "%.16llx", static_cast<unsigned long long>(v));
  return b;
}

std::string hex2(uint8_t v) {
  char b[4];
  std::snprintf(b, sizeof b, "%.2x", v);
  return b;
}

void compareBytes(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, uint32_t base,
                  std::vector<Difference>& out) {
  for (size_t i = 0; i < a.size() && i < b.size(); ++i)
    if (a[i] != b[i]) out.push_back({"mem 0x" + hex8(base + static_cast<uint32_t>(i)), hex2(a[i]), hex2(b[i])});
}

}  // namespace

const char* outcomeName(Outcome o) {
  switch (o) {
    case Outcome::Normal: return "normal";
    case Outcome::Undefined: return "undefined instruction";
    case Outcome::Svc: return "supervisor call";
    case Outcome::PrefetchAbort: return "prefetch abort";
    case Outcome::DataAbort: return "data abort";
    case Outcome::Breakpoint: return "breakpoint";
    case Outcome::OtherException: return "other exception";
    case Outcome::Fatal: return "fatal stop";
    case Outcome::Exit: return "run ended early";
    case Outcome::Reject: return "rejected";
  }
  return "?";
}

bool isException(Outcome o) {
  switch (o) {
    case Outcome::Undefined:
    case Outcome::Svc:
    case Outcome::PrefetchAbort:
    case Outcome::DataAbort:
    case Outcome::Breakpoint:
    case Outcome::OtherException: return true;
    default: return false;
  }
}

std::vector<Difference> compare(const Result& ours, const Result& oracle) {
  std::vector<Difference> out;
  if (ours.outcome != oracle.outcome) {
    out.push_back({"outcome", outcomeName(ours.outcome) + (ours.text.empty() ? "" : ": " + ours.text),
                   outcomeName(oracle.outcome) + (oracle.text.empty() ? "" : ": " + oracle.text)});
    return out;
  }
  // Exception entry is not compared: the oracle takes no exceptions.
  if (ours.outcome != Outcome::Normal) return out;
  for (int r = 0; r < 16; ++r)
    if (ours.r[r] != oracle.r[r]) out.push_back({"r" + std::to_string(r), hex8(ours.r[r]), hex8(oracle.r[r])});
  if ((ours.cpsr ^ oracle.cpsr) & CpsrCompared)
    out.push_back({"cpsr", hex8(ours.cpsr & CpsrCompared), hex8(oracle.cpsr & CpsrCompared)});
  for (int i = 0; i < 16; ++i)
    if (ours.d[i] != oracle.d[i]) out.push_back({"d" + std::to_string(i), hex16(ours.d[i]), hex16(oracle.d[i])});
  if ((ours.fpscr ^ oracle.fpscr) & FpscrCompared)
    out.push_back({"fpscr", hex8(ours.fpscr & FpscrCompared), hex8(oracle.fpscr & FpscrCompared)});
  compareBytes(ours.code, oracle.code, CodeBase, out);
  compareBytes(ours.data, oracle.data, DataBase, out);
  return out;
}

namespace {

// Regular expressions on form names, compiled once per literal.
bool named(const FormDesc& f, const char* re) {
  static std::map<const char*, std::regex> compiled;
  auto it = compiled.find(re);
  if (it == compiled.end()) it = compiled.emplace(re, std::regex(re)).first;
  return std::regex_match(f.name, it->second);
}

int field(const Insn& i, const char* n) {
  auto v = i.form->fieldValue(i.word, n);
  return v ? static_cast<int>(*v) : -1;
}

bool anyRegisterIs(const Insn& i, int r) {
  for (auto* n : {"Rd", "Rn", "Rm", "Rs", "Rt", "Rt2", "Ra", "RdHi", "RdLo", "Rdn", "Rn_ssat"})
    if (field(i, n) == r) return true;
  return false;
}

// Thumb forms that write back their base register.
bool thumbWriteBack(const Insn& i) {
  const FormDesc& f = *i.form;
  const uint32_t w = i.word;
  if (named(f, "^(push|pop)_t[123]$|^stm_t1$")) return true;
  if (named(f, "^ldm_t1$")) return !((field(i, "register_list") >> field(i, "Rn")) & 1);
  if (const int wf = field(i, "W"); wf >= 0) return wf;
  if (named(f, "^(ldrd|strd).*")) return (w >> 5) & 1;
  // The 1PUW format of the 32-bit single loads and stores: W in hw2 bit 8.
  if (f.isa == Isa::T32 && f.field("imm8") && ((f.mask & f.value) >> 27 & 1)) return (w >> 24) & 1;
  return false;
}

// The register list of a load or store multiple; the 32-bit Thumb forms hold it whole in
// hw2 (this decoder ignores the SP bit and, in stores, the PC bit).
int registerList(const Insn& i) {
  if (i.form->isa == Isa::T32 && named(*i.form, "^(ldm|stm|push|pop)_t2$|^(ldmdb|stmdb)_t1$"))
    return static_cast<int>(i.word >> 16);
  int list = field(i, "register_list");
  if (list < 0) return list;
  if (const int m = field(i, "M"); m > 0) list |= 1 << 14;
  if (const int p = field(i, "P"); p > 0 && i.form->isa != Isa::A32) list |= 1 << 15;
  return list;
}

// UNPREDICTABLE register choices of one instruction.
bool unpredictableRegisters(const Insn& i) {
  const FormDesc& f = *i.form;
  const uint32_t w = i.word;
  const int rn = field(i, "Rn"), rd = field(i, "Rd"), rm = field(i, "Rm"), rt = field(i, "Rt");
  const int hi = field(i, "RdHi"), lo = field(i, "RdLo");
  const int list = registerList(i);
  if (hi >= 0 && hi == lo) return true;
  if (f.name == "umaal" && rd == field(i, "Ra")) return true;  // the A32 UMAAL calls RdHi Rd, RdLo Ra
  if (f.family == "vfp") {
    // VMRS to r15 moves the FPSCR flags to APSR; from any other register it is UNPREDICTABLE
    // (this processor writes the PC, the oracle the flags).
    if (named(f, "^vmrs.*")) return rt == 15 && field(i, "reg") != 1;
    const int rt2 = field(i, "Rt2");
    const bool toCore = field(i, "op") == 1 || named(f, ".*to_arm.*");
    if (rt == 15 || rt2 == 15 || (toCore && rt >= 0 && rt == rt2)) return true;
    if (f.isa != Isa::A32 && (rt == 13 || rt2 == 13)) return true;
    // A PC base is UNPREDICTABLE with write-back, and in Thumb for VLDM, VSTM and VSTR whatever
    // the form (only VLDR reads a literal there); this processor reads it as the address + 8.
    if (rn == 15 && named(f, "^(vldm|vstm|vstr)_.*")) return named(f, ".*_(uw|pw)_.*") || f.isa != Isa::A32;
    return false;
  }
  if (f.isa == Isa::A32) {
    const bool p = (w >> 24) & 1, wbit = (w >> 21) & 1, wb = !p || wbit;
    if (named(f, ".*regsh.*")) return anyRegisterIs(i, 15);
    if (named(f, "^(ldr|str)b?(imm|reg).*|^ldr_imm_u_a1$|^str_imm_pw_a1$|^(pop|push)_a2$")) {
      const int t = rt >= 0 ? rt : rd;
      const int n = rn >= 0 ? rn : 13;
      if (wb && (n == 15 || n == t)) return true;
      if (named(f, ".*reg.*") && rm == 15) return true;
      if (named(f, "^(ldr|str)b.*") && t == 15) return true;
      return false;
    }
    if (named(f, "^ldrblit.*")) return rt == 15;
    if (named(f, "^(ldrh|strh|ldrsb|ldrsh|ldrd|strd)(imm|reg).*")) {
      const int t = rd;
      const bool reg = named(f, ".*reg.*");
      if (named(f, "^(ldrd|strd).*")) {
        if ((t & 1) || t == 14) return true;
        if (wb && (rn == 15 || rn == t || rn == t + 1)) return true;
        if (reg && (rm == 15 || (named(f, "^ldrd.*") && (rm == t || rm == t + 1)))) return true;
        return false;
      }
      if (t == 15) return true;
      if (wb && (rn == 15 || rn == t)) return true;
      return reg && rm == 15;
    }
    if (named(f, "^(ldm|stm).*|^(pop|push)_a1$")) {
      const int n = rn >= 0 ? rn : 13;
      const bool writes = named(f, "^(pop|push)_a1$") || wbit;
      if (n == 15 || list == 0) return true;
      if (writes && ((list >> n) & 1)) return true;
      // The stored value of the PC is implementation defined.
      if (named(f, "^(stm|push).*") && ((list >> 15) & 1)) return true;
      return false;
    }
    if (named(f, "^ldrexd$")) return (rd & 1) || rd == 14 || rn == 15;
    if (named(f, "^ldrex.*")) return rd == 15 || rn == 15;
    if (named(f, "^strexd$")) return (rm & 1) || rm == 14 || rn == 15 || rd == 15 || rd == rn || rd == rm || rd == rm + 1;
    if (named(f, "^strex.*")) return anyRegisterIs(i, 15) || rd == rn || rd == rm;
    if (f.family == "multiply-media" || named(f, "^(movw|movt|Mrs|MsrReg|blx_reg_a1|rfe)$")) return anyRegisterIs(i, 15);
    return false;
  }
  // Thumb.
  const int rt2 = field(i, "Rt2");
  if (f.family == "load-store") {
    const int base = rn >= 0 ? rn : named(f, "^(push|pop).*") ? 13 : -1;
    if (thumbWriteBack(i) && (base == 15 || base == rt || (rt2 >= 0 && base == rt2))) return true;
    if (named(f, "^(ldrd|strd).*"))
      return rt == 13 || rt == 15 || rt2 == 13 || rt2 == 15 || (named(f, "^ldrd.*") && rt == rt2) ||
             (named(f, "^strd.*") && rn == 15);
    if (list >= 0) {
      const bool load = named(f, "^(ldm|pop).*");
      const bool t32 = f.isa == Isa::T32;
      const int count = std::popcount(static_cast<uint32_t>(list));
      if (count < (t32 ? 2 : 1) || base == 15) return true;
      if (t32 && ((list >> 13) & 1)) return true;
      if (load && ((list >> 15) & 1) && ((list >> 14) & 1)) return true;
      if (!load && t32 && ((list >> 15) & 1)) return true;
      if (base >= 0 && ((list >> base) & 1) && thumbWriteBack(i)) {
        // A 16-bit store of the base register is defined when it is the lowest in the list.
        if (load || t32 || (list & ((1 << base) - 1))) return true;
      }
    }
    if (field(i, "Rm") == 13 || field(i, "Rm") == 15) return true;
    if (rt == 15 && !named(f, "^ldr_.*|^pop.*")) return true;
    return false;
  }
  if (f.isa == Isa::T32) {
    // EOR with Rd = 1111 and S clear, which this decoder takes as TEQ.
    if (f.name == "teq32_thumb" && !((w >> 4) & 1)) return true;
    if (anyRegisterIs(i, 15) && !named(f, "^tb[bh]_thumb$")) return true;
    if (f.family == "multiply-media" && anyRegisterIs(i, 13)) return true;
    if (f.family == "data-processing" && !named(f, "^(add|sub|cmp|cmn|mov).*") && anyRegisterIs(i, 13)) return true;
    return false;
  }
  // 16-bit Thumb: the high-register forms.
  if (named(f, "^cmp_t2$")) {
    const int n = field(i, "Rn"), m = field(i, "Rm");
    return (n < 8 && m < 8) || n == 15 || m == 15;
  }
  if (named(f, "^(add_reg_t2|movreg_thumb)$")) return field(i, "Rdn") == 15 && field(i, "Rm") == 15;
  return false;
}

bool isHint(const Insn& i) {
  const FormDesc& f = *i.form;
  if (named(f, "^(Nop|Yield|Wfe|Wfi|Sev|Dbg|bkpt|eret_a1|nop16|yield16|wfe16|wfi16|sev16|bkpt16|eret32_thumb|"
               "bxj32_thumb)$"))
    return true;
  if (f.isa != Isa::A32) return false;
  const uint32_t w = i.word;
  // PLD, PLDW (immediate, register) and PLI (immediate, register): no forms here.
  const bool pldPli = (w >> 28) == 0xF && ((w & 0x0F300000u) == 0x05100000u || (w & 0x0F300010u) == 0x07100000u ||
                                           (w & 0x0F700000u) == 0x04500000u || (w & 0x0F700010u) == 0x06500000u);
  const bool bxj = (w >> 28) != 0xF && (w & 0x0FF000F0u) == 0x01200020u;
  return pldPli || bxj;
}

bool anyInsn(const MaskContext& m, const std::function<bool(const Insn&)>& pred) {
  for (auto& i : m.c.insns)
    if (pred(i)) return true;
  return false;
}

// Floating-point data processing: the VFP forms that are no transfer.
bool isVfpDataProcessing(const Insn& i) {
  return i.form->family == "vfp" && !named(*i.form, "^(vldm|vstm|vpush|vpop|vldr|vstr|vmrs|vmsr|vmov_(from|to)_arm|VMov).*");
}

constexpr uint32_t FpscrLenStride = 0x00370000, FpscrCumulative = 0x9F, FpscrEnableShift = 8;

// Floating-point data processing at index k, after a VMSR to FPSCR.
bool fpscrWrittenThenUsed(const Case& c, size_t k) {
  if (k >= c.insns.size() || !isVfpDataProcessing(c.insns[k])) return false;
  for (size_t j = 0; j < k; ++j)
    if (named(*c.insns[j].form, "^vmsr_.*") && field(c.insns[j], "reg") == 1) return true;
  return false;
}

bool fatalSays(const Result& r, const char* text) {
  return r.outcome == Outcome::Fatal && r.text.find(text) != std::string::npos;
}

// The index of the case's instruction at addr, or the case's length when none is there.
size_t insnAt(const Case& c, uint32_t addr) {
  uint32_t at = c.in.pc;
  for (size_t k = 0; k < c.insns.size(); ++k) {
    if (at == addr) return k;
    at += static_cast<uint32_t>(c.insns[k].size());
  }
  return c.insns.size();
}

// Where a run stopped: the index of the last instruction it started.
size_t stoppedAt(const Case& c, const Result& r) { return r.pcs.empty() ? c.insns.size() : insnAt(c, r.pcs.back()); }

// The case cut after its first n instructions (n > 0).
Case firstOf(const Case& c, size_t n) {
  Case p = c;
  p.insns.resize(n);
  return p;
}

// Instruction k of the case alone, from the state in which a run of the instructions
// before it ended.
Case aloneAfter(const Case& c, size_t k, const Result& before) {
  Case x = c;
  x.insns = {c.insns[k]};
  x.in.cpsr = before.cpsr;
  for (int r = 0; r < 15; ++r) x.in.reg(x.in.mode(), r) = before.r[r];
  x.in.pc = before.r[15];
  std::copy(before.d, before.d + 16, x.in.d);
  x.in.fpscr = before.fpscr;
  x.code = before.code;
  x.data = before.data;
  return x;
}

// The oracle's state before instruction k (k > 0), when both sides reach it alike: the first
// k instructions run normally on both and end at instruction k.
std::optional<Result> agreedBefore(const MaskContext& m, size_t k) {
  const Case first = firstOf(m.c, k);
  Result oracle = m.runOracle(m.self, first);
  const Result ours = m.runOurs(m.self, first);
  if (oracle.outcome != Outcome::Normal || !compare(ours, oracle).empty() || insnAt(m.c, oracle.r[15]) != k)
    return std::nullopt;
  return oracle;
}

// A word of the case's memory (big-endian), or nothing outside the code and data windows.
std::optional<uint32_t> wordAt(const Case& c, uint32_t addr) {
  const std::vector<uint8_t>* bytes = nullptr;
  uint32_t off = 0;
  if (addr - DataBase <= DataSize - 4)
    bytes = &c.data, off = addr - DataBase;
  else if (addr - CodeBase <= CodeSize - 4)
    bytes = &c.code, off = addr - CodeBase;
  if (!bytes) return std::nullopt;
  const uint8_t* b = &(*bytes)[off];
  return uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 | uint32_t{b[2]} << 8 | b[3];
}

// The CPSR that the case's return instruction k restores: RFE's word from memory, ERET's
// SPSR. Both run alone (no sequence or IT block draws them), from the case's own state.
std::optional<uint32_t> restoredCpsr(const Case& c, size_t k) {
  if (k != 0 || c.insns.empty()) return std::nullopt;
  const Insn& i = c.insns[0];
  State s = c.in;
  if (named(*i.form, "^eret.*")) {
    const uint32_t* spsr = s.spsrOf(s.mode());
    return spsr ? std::optional<uint32_t>(*spsr) : std::nullopt;
  }
  if (i.form->name != "rfe" || field(i, "Rn") == 15) return std::nullopt;
  // The PC from the lower word, CPSR from the word above it.
  const uint32_t base = s.reg(s.mode(), field(i, "Rn"));
  const bool p = field(i, "P"), u = field(i, "U");
  const uint32_t addr = (u ? base : base - 8) + (p == u ? 4 : 0);
  return wordAt(c, addr + 4);
}

// A result of a case with the same instructions as c, its code window as c holds it: c's
// own words in place of the others.
Result asHeldBy(Result r, const Case& c) {
  const uint32_t from = c.in.pc - CodeBase;
  uint32_t size = 0;
  for (auto& i : c.insns) size += static_cast<uint32_t>(i.size());
  if (r.code.size() == c.code.size()) std::copy(c.code.begin() + from, c.code.begin() + from + size, r.code.begin() + from);
  return r;
}

const Mask* firstRule(const MaskContext& m);

// The rules are tried in this order; the first that applies names the difference.
struct Rule {
  Mask mask;
  std::function<bool(const MaskContext&)> applies;
};

const std::vector<Rule>& rules() {
  static const std::vector<Rule> all = {
      {{"not-implemented", "every not-implemented form"},
       [](const MaskContext& m) {
         return anyInsn(m, [](const Insn& i) { return i.form->notImplemented; });
       }},
      {{"unpredictable-registers",
        "UNPREDICTABLE register choices (write-back conflicts, base in the list, r15 in register-shifted forms, "
        "RdHi = RdLo, odd pair registers, VMRS to r15 but of FPSCR, a PC base of VLDM/VSTM with write-back "
        "and of Thumb VLDM/VSTM/VSTR)"},
       [](const MaskContext& m) { return anyInsn(m, unpredictableRegisters); }},
      {{"strex-unpaired", "STREX without a matching LDREX"},
       [](const MaskContext& m) {
         bool ldrex = false;
         for (auto& i : m.c.insns) {
           if (named(*i.form, "^strex.*") && !ldrex) return true;
           ldrex = ldrex || named(*i.form, "^ldrex.*");
         }
         return false;
       }},
      {{"str-pc-base", "A32 STR/STRB immediate with Rn = 15 (undefined here)"},
       [](const MaskContext& m) {
         return m.ours.outcome == Outcome::Undefined && anyInsn(m, [](const Insn& i) {
                  return i.form->isa == Isa::A32 && (i.word & 0x0E100000u) == 0x04000000u && ((i.word >> 16) & 15) == 15;
                });
       }},
      {{"mrs-msr-spsr-user", "MRS/MSR of SPSR or in User mode"},
       [](const MaskContext& m) {
         return anyInsn(m, [&](const Insn& i) {
           if (!named(*i.form, "^(Mrs|MsrImm|MsrReg|mrs.*|msr.*)$")) return false;
           return field(i, "R") == 1 || m.c.in.mode() == ModeUsr || named(*i.form, ".*sys.*");
         });
       }},
      {{"user-eret-ldm-stm", "User-register and exception-return LDM/STM in System mode"},
       [](const MaskContext& m) {
         const uint32_t mode = m.c.in.mode();
         return (mode == ModeSys || mode == ModeUsr) &&
                anyInsn(m, [](const Insn& i) { return named(*i.form, ".*_user_a1|.*_eret.*"); });
       }},
      {{"hints", "BXJ, A32 PLD/PLI, hints, WFI, WFE, BKPT, ERET"}, [](const MaskContext& m) { return anyInsn(m, isHint); }},
      {{"coprocessor", "coprocessor instructions"},
       [](const MaskContext& m) {
         return anyInsn(m, [](const Insn& i) { return named(*i.form, "^(Mcr|Mrc|Cdp|Mcr2|Mrc2|Cdp2)$"); });
       }},
      {{"vfp-id-registers", "VMRS of FPSID, MVFR0, MVFR1: this processor's values, not the oracle model's"},
       [](const MaskContext& m) {
         return anyInsn(m, [](const Insn& i) {
           const int reg = field(i, "reg");
           return named(*i.form, "^vmrs_.*") && (reg == 0 || reg == 6 || reg == 7);
         });
       }},
      {{"banked-mrs-msr", "banked MRS/MSR encodings (plain MRS/MSR here)"},
       [](const MaskContext& m) {
         return anyInsn(m, [](const Insn& i) {
           return (named(*i.form, "^(Mrs|MsrReg)$") && ((i.word >> 9) & 1)) || named(*i.form, "^(mrs|msr)banked.*");
         });
       }},
      {{"div-dz", "SDIV/UDIV with SCTLR.DZ"},
       [](const MaskContext& m) {
         return m.ours.outcome == Outcome::Undefined && anyInsn(m, [&](const Insn& i) {
                  if (!named(*i.form, "^(Sdiv|Udiv|thumb_sdiv|thumb_udiv)$")) return false;
                  const int rm = field(i, "Rm");
                  return rm >= 0 && rm < 15 && m.c.in.reg(m.c.in.mode(), rm) == 0;
                });
       }},
      {{"invalid-mode", "CPS or MSR to an invalid mode (fatal here)"},
       [](const MaskContext& m) {
         if (m.ours.outcome == Outcome::Fatal && m.ours.text.find("invalid") != std::string::npos &&
             m.ours.text.find("mode") != std::string::npos)
           return true;
         // Monitor and Hyp mode, which this profile does not have, are rows of this
         // processor's register map.
         const uint32_t mode = m.ours.cpsr & 0x1F;
         return m.ours.outcome == Outcome::Normal && (mode == 0x16 || mode == 0x1A) &&
                anyInsn(m, [](const Insn& i) { return named(*i.form, "^(cps|MsrImm|MsrReg|cps_t.*|msr.*)$"); });
       }},
      {{"jazelle-thumbee-state", "a return to Jazelle or ThumbEE state (J set in the new CPSR; fatal here)"},
       [](const MaskContext& m) {
         if (!fatalSays(m.ours, "only arm and thumb modes are supported")) return false;
         const std::optional<uint32_t> cpsr = restoredCpsr(m.c, stoppedAt(m.c, m.ours));
         return cpsr && (*cpsr & CpsrJ);
       }},
      {{"misaligned", "misaligned accesses and alignment aborts"},
       [](const MaskContext& m) {
         if (fatalSays(m.ours, "missaligned") || fatalSays(m.ours, "misaligned")) return true;
         if (m.oracle.outcome == Outcome::DataAbort) return true;
         for (auto& a : m.oracle.accesses)
           if (a.addr % static_cast<uint32_t>(a.size < 4 ? a.size : 4)) return true;
         return false;
       }},
      {{"cpsr-e", "CPSR.E = 0 and SETEND"},
       [](const MaskContext& m) {
         return anyInsn(m, [](const Insn& i) { return named(*i.form, "^setend.*"); }) ||
                (m.ours.outcome == Outcome::Normal && !(m.ours.cpsr & CpsrE)) ||
                (m.oracle.outcome == Outcome::Normal && !(m.oracle.cpsr & CpsrE));
       }},
      {{"decoder-leniency",
        "words this decoder accepts in bits the architecture requires fixed (its documented leniency) where the "
        "oracle answers undefined"},
       [](const MaskContext& m) {
         // The oracle undefines a non-canonical word whose canonical form it executes, or
         // this processor runs the word exactly as its canonical form.
         // LDRD and STRD with P = 0 and W = 1, which the architecture does not define, are
         // forms of this decoder.
         if (m.oracle.outcome == Outcome::Undefined && m.ours.outcome != Outcome::Undefined &&
             anyInsn(m, [](const Insn& i) { return named(*i.form, "^(ldrd|strd)(imm|reg)u?w$"); }))
           return true;
         const std::optional<Case> words = m.canonicalCase(m.self, m.c);
         if (!words) return false;
         const Result canonical = m.runOracle(m.self, *words);
         if (m.oracle.outcome == Outcome::Undefined && m.ours.outcome != Outcome::Undefined &&
             canonical.outcome != Outcome::Undefined)
           return true;
         if (canonical.outcome == Outcome::Reject) return false;
         if (compare(m.ours, asHeldBy(canonical, m.c)).empty()) return true;
         // The oracle answers the canonical words otherwise for a reason that another rule
         // must name there, where this processor answers as it does on the words themselves.
         const Result ours = m.runOurs(m.self, *words);
         if (!compare(m.ours, asHeldBy(ours, m.c)).empty()) return false;
         return firstRule({*words, ours, canonical, m.canonicalCase, m.freshOracle, m.runOurs, m.runOracle, m.self}) !=
                nullptr;
       }},
      {{"vfp-fz-dn", "FPSCR.FZ and FPSCR.DN are not used: no flush-to-zero, no default NaN"},
       [](const MaskContext& m) {
         return ((m.c.in.fpscr | m.ours.fpscr) & 0x03000000u) &&
                anyInsn(m, [](const Insn& i) {
                  return named(*i.form, "^v(add|sub|mul|div|sqrt|mmul|nmul|mla|mls|nmla|nmls|cmp|cvt).*");
                });
       }},
      {{"vfp-len-stride",
        "FPSCR.LEN and FPSCR.STRIDE are never read: once a VMSR has set them, the oracle, which has no short "
        "vectors, undefines floating-point data processing that this processor runs"},
       [](const MaskContext& m) {
         // Where the oracle stopped, LEN or STRIDE is set and is its only objection: with both
         // clear it runs the instruction. Up to there both sides agree.
         if (m.oracle.outcome != Outcome::Undefined || m.ours.outcome == Outcome::Undefined) return false;
         const size_t k = stoppedAt(m.c, m.oracle);
         if (!fpscrWrittenThenUsed(m.c, k)) return false;
         const std::optional<Result> before = agreedBefore(m, k);
         if (!before || !(before->fpscr & FpscrLenStride)) return false;
         Case x = aloneAfter(m.c, k, *before);
         x.in.fpscr &= ~FpscrLenStride;
         return m.runOracle(m.self, x).outcome == Outcome::Normal;
       }},
      {{"vfp-trap-enables",
        "FPSCR trap enables (IOE, DZE, OFE, UFE, IXE, IDE) that a VMSR has set are kept and honoured: an "
        "enabled floating-point exception is an undefined instruction here; the oracle holds them as zero"},
       [](const MaskContext& m) {
         // This processor stopped at floating-point data processing that raises an exception
         // whose trap it has enabled: the oracle's cumulative flags for that instruction alone,
         // from the state both sides reach before it, show one. Up to there both sides agree.
         if (m.ours.outcome != Outcome::Undefined || m.oracle.outcome == Outcome::Undefined) return false;
         const uint32_t enabled = (m.ours.fpscr >> FpscrEnableShift) & FpscrCumulative;
         const size_t k = stoppedAt(m.c, m.ours);
         if (!enabled || !fpscrWrittenThenUsed(m.c, k)) return false;
         const std::optional<Result> before = agreedBefore(m, k);
         if (!before) return false;
         Case x = aloneAfter(m.c, k, *before);
         x.in.fpscr &= ~FpscrCumulative;
         const Result step = m.runOracle(m.self, x);
         return step.outcome == Outcome::Normal && (step.fpscr & enabled);
       }},
      {{"vfp-fixed-point",
        "fixed-point VCVT from 32-bit fixed point to single precision rounds to nearest whatever FPSCR.RMode "
        "holds (the other forms from fixed point are exact)"},
       [](const MaskContext& m) {
         return ((m.c.in.fpscr | m.ours.fpscr) & 0x00C00000u) &&
                anyInsn(m, [](const Insn& i) { return named(*i.form, "^vcvt_fix_to_fp_f32_[su]32_t1$"); });
       }},
      {{"exception-entry", "exception entry (check it with the unit tables instead)"},
       [](const MaskContext& m) {
         // The oracle stops on an exception without taking it; only its undefined
         // instructions and supervisor calls name the exception this processor must take.
         return isException(m.ours.outcome) && isException(m.oracle.outcome) &&
                m.oracle.outcome != Outcome::Undefined && m.oracle.outcome != Outcome::Svc;
       }},
  };
  return all;
}

// Tried after every rule, on a fresh oracle machine; a case that machine rejects counts as
// rejected.
const Mask OracleHistory = {
    "oracle-history",
    "an answer of the oracle that a fresh oracle machine does not repeat (it agrees with this processor): after "
    "some earlier runs (one that ended in Thumb state, for one), unicorn now and then runs one instruction past its "
    "count once a PC write leaves the case"};

const Mask* firstRule(const MaskContext& m) {
  for (auto& r : rules())
    if (r.applies(m)) return &r.mask;
  return nullptr;
}

}  // namespace

const std::vector<Mask>& masks() {
  static const std::vector<Mask> all = [] {
    std::vector<Mask> out;
    for (auto& r : rules()) out.push_back(r.mask);
    out.push_back(OracleHistory);
    return out;
  }();
  return all;
}

Verdict explain(const MaskContext& m) {
  if (const Mask* mk = firstRule(m)) return {mk};
  const Result fresh = m.freshOracle(m.self, m.c);
  if (fresh.outcome == Outcome::Reject) return {nullptr, true};
  if (compare(m.ours, fresh).empty()) return {&OracleHistory};
  return {};
}

}  // namespace diff
