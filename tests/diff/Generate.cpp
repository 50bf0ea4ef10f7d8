// Case generation: words of a form with random operand fields (and ignored bits),
// register files with edge values, random NZCVQ/GE, modes and floating-point state.
#include <algorithm>

#include "Harness.h"
#include "common/Regex.h"

namespace diff {

uint32_t& State::reg(uint32_t m, int r) {
  if (r >= 8 && r <= 12 && m == ModeFiq) return fiq[r - 8];
  if (r >= 13) {
    switch (m) {
      case ModeFiq: return fiq[r - 8];
      case ModeIrq: return bank[0][r - 13];
      case ModeSvc: return bank[1][r - 13];
      case ModeAbt: return bank[2][r - 13];
      case ModeUnd: return bank[3][r - 13];
      default: break;
    }
  }
  return usr[r];
}

uint32_t* State::spsrOf(uint32_t m) {
  for (int i = 0; i < 5; ++i)
    if (kExceptionModes[i] == m) return &spsr[i];
  return nullptr;
}

const char* modeName(uint32_t m) {
  switch (m) {
    case ModeUsr: return "usr";
    case ModeFiq: return "fiq";
    case ModeIrq: return "irq";
    case ModeSvc: return "svc";
    case ModeAbt: return "abt";
    case ModeUnd: return "und";
    case ModeSys: return "sys";
  }
  return "invalid";
}

bool isShouldBeZeroField(const FormDesc& f, std::string_view field) {
  static const std::regex movLike("^(mov|mvn)s?(imm|immsh|regsh|spc).*");
  static const std::regex testLike("^(tst|teq|cmp|cmn)(imm|immsh|regsh).*");
  static const std::regex mulLike("^(mul|muls|smul(bb|bt|tb|tt|wb|wt))$");
  static const std::regex cmpZero("^vcmpe?z.*");
  if (f.isa == Isa::A32) {
    if (field == "Rn") return std::regex_match(f.name, movLike);
    if (field == "Rd") return std::regex_match(f.name, testLike);
    if (field == "Ra") return std::regex_match(f.name, mulLike);
    if (field == "imm5_ssat") return f.name == "Ssat16" || f.name == "Usat16";  // bits 11:8 should be one
    return false;
  }
  if (field == "Vm") return std::regex_match(f.name, cmpZero);
  if (field == "Rn") return f.name == "clz_thumb" || f.name == "rbit_thumb";
  return false;
}

uint32_t canonicalWord(const FormDesc& f, uint32_t word, uint32_t canon) {
  word = (word & ~f.ignored) | (canon & f.ignored);
  for (auto& fld : f.fields)
    if (!fld.extra && isShouldBeZeroField(f, fld.name)) {
      if (f.name == "clz_thumb" || f.name == "rbit_thumb") {
        // The first copy of Rm must equal the second.
        if (auto rm = f.fieldValue(word, "Rm")) word = fld.set(word, *rm);
      } else if (fld.name == "imm5_ssat") {
        word = fld.set(word, 0x1E);
      } else {
        word = fld.set(word, 0);
      }
    }
  return word;
}

namespace {

bool isRegisterField(const std::string& n) {
  static const std::regex re("^R[a-z][a-z]?[a-zA-Z]?[0-9]?(_ssat)?$|^Rd(Hi|Lo)$");
  return std::regex_match(n, re);
}

bool isShiftField(const std::string& n) {
  return n == "shift_size" || n == "imm5" || n == "lsb" || n == "widthm1" || n == "msb" || n == "imm5_ssat" ||
         n == "sat_imm" || n == "sat16_imm" || n == "shift";
}

uint32_t fieldMax(const FieldDesc& f) { return f.width() >= 32 ? 0xFFFFFFFFu : (1u << f.width()) - 1; }

// A double-precision register field: its top bit (D, N or M) comes first.
bool isDoubleRegister(const FieldDesc& f) {
  return f.name.size() == 2 && f.name[0] == 'V' && f.ranges.size() == 2 && f.ranges[0].first == f.ranges[0].second;
}

const std::regex kMultipleFp("^(vldm|vstm|vpush|vpop).*");
const std::regex kSystemFp("^(vmrs|vmsr)_(a1|t1)$");
const std::regex kTwoSingles("^(VMovARMCoreTwoSinglePrec|vmov_(from|to)_arm_two_regs_t1)$");
const std::regex kDual("^(ldrd|strd|ldrexd|strexd).*");

// Fixes operand combinations that the architecture leaves UNPREDICTABLE (or the oracle
// lacks) and that no register choice explains: register counts of the floating-point
// unit, bit-field bounds, CPS and SRS modes, IT conditions.
uint32_t constrain(const FormDesc& f, uint32_t w, Generator& g) {
  // The oracle has sixteen double registers (VFPv3-D16).
  for (auto& fld : f.fields)
    if (!fld.extra && isDoubleRegister(fld)) w = fld.set(w, fld.get(w) & 15);
  if (std::regex_match(f.name, kMultipleFp)) {
    const FieldDesc *vd = f.field("Vd"), *imm8 = f.field("imm8");
    if (vd && imm8) {
      const uint32_t d = vd->get(w);
      if (isDoubleRegister(*vd))
        w = imm8->set(w, 2 * (1 + g.below(16 - d)));
      else
        w = imm8->set(w, 1 + g.below(std::min(16u, 32 - d)));
    }
  }
  // VMRS and VMSR name FPSID, FPSCR, MVFR1, MVFR0 or FPEXC.
  if (std::regex_match(f.name, kSystemFp))
    if (const FieldDesc* reg = f.field("reg")) {
      static const uint32_t regs[] = {0, 1, 6, 7, 8};
      w = reg->set(w, regs[g.below(5)]);
    }
  // A word moved from a scalar: U is 0 (1 is UNDEFINED).
  if (f.name == "VMovScalarARMCore")
    if (const FieldDesc* u = f.field("u")) w = u->set(w, 0);
  // Two single registers from Vm: Vm + 1 must exist.
  if (std::regex_match(f.name, kTwoSingles))
    if (const FieldDesc* vm = f.field("Vm"); vm && vm->get(w) == 31) w = vm->set(w, g.below(31));

  const FieldDesc* lsb = f.field("lsb");
  if (!lsb && (f.field("widthm1") || f.field("msb"))) lsb = f.field("imm5");
  if (const FieldDesc* wm1 = f.field("widthm1"); lsb && wm1) {
    const uint32_t l = lsb->get(w);
    if (l + wm1->get(w) > 31) w = wm1->set(w, g.below(32 - l));
  }
  if (const FieldDesc* msb = f.field("msb"); lsb && msb) {
    const uint32_t l = lsb->get(w), m = msb->get(w);
    if (m < l) w = lsb->set(msb->set(w, l), m);
  }
  if (f.name == "cps") {
    const FieldDesc *imod = f.field("imod"), *mbit = f.field("M"), *aif = f.field("AIF"), *mode = f.field("mode");
    uint32_t i = imod->get(w);
    if (i == 1) i = 2 + g.below(2);
    uint32_t m = mbit->get(w);
    uint32_t a = aif->get(w);
    if (i == 0) {
      m = 1;
      a = 0;
    } else if (a == 0) {
      a = 1 + g.below(7);
    }
    uint32_t md = m ? (g.chance(85) ? kModes[g.below(7)] : mode->get(w)) : 0;
    w = imod->set(mbit->set(aif->set(mode->set(w, md), a), m), i);
  }
  if (f.name == "srs_a1" || f.name == "srs_t1" || f.name == "srs_t2") {
    if (const FieldDesc* mode = f.field("mode")) w = mode->set(w, kExceptionModes[g.below(5)]);
  }
  // Dual transfers name an even first register (odd ones are UNPREDICTABLE): mostly even.
  if (f.isa == Isa::A32 && std::regex_match(f.name, kDual) && g.chance(85)) {
    const FieldDesc* rt = f.field(f.name == "strexd" ? "Rm" : "Rd");
    if (rt) w = rt->set(w, rt->get(w) & ~1u);
  }
  // MSR (register) with R = 0 and an empty mask is UNPREDICTABLE.
  if (f.name == "MsrReg")
    if (const FieldDesc *mask = f.field("mask"), *r = f.field("R"); mask && r && !mask->get(w) && !r->get(w))
      w = mask->set(w, 1 + g.below(15));
  // HVC under any condition but AL is UNPREDICTABLE.
  if (f.name == "Hvc") w = (w & 0x0FFFFFFFu) | 0xE0000000u;
  if (f.name == "it16") {
    // firstcond in bits 7:4, mask in 3:0: no 1111, and AL only for a block of one.
    uint32_t cond = (w >> 4) & 0xF;
    if (cond == 15) cond = g.below(14);
    w = (w & ~0xF0u) | cond << 4;
    if (cond == 14) w = (w & ~0xFu) | 0x8;
  }
  return w;
}

uint64_t randomDouble(Generator& g) {
  static const uint64_t special[] = {0x0000000000000000ull, 0x8000000000000000ull, 0x3FF0000000000000ull,
                                     0xBFF0000000000000ull, 0x7FF0000000000000ull, 0xFFF0000000000000ull,
                                     0x7FF8000000000000ull, 0x7FF4000000000000ull, 0x0000000000000001ull,
                                     0x000FFFFFFFFFFFFFull, 0x7FEFFFFFFFFFFFFFull, 0x41DFFFFFFFC00000ull,
                                     0xC1E0000000000000ull, 0x41F0000000000000ull};
  static const uint32_t specialSingle[] = {0x00000000, 0x80000000, 0x3F800000, 0xBF800000, 0x7F800000,
                                           0xFF800000, 0x7FC00000, 0x7FA00000, 0x00000001, 0x007FFFFF,
                                           0x7F7FFFFF, 0x4F000000, 0xCF000000, 0x3F000000};
  switch (g.below(4)) {
    case 0: return special[g.below(sizeof special / sizeof special[0])];
    case 1: {
      // Two singles, often special ones.
      auto one = [&]() -> uint64_t {
        return g.chance(50) ? specialSingle[g.below(sizeof specialSingle / sizeof specialSingle[0])]
                            : (0x3C000000u + g.below(0x07000000u)) ^ (g.chance(50) ? 0x80000000u : 0);
      };
      return one() << 32 | one();
    }
    case 2: {
      // A moderate double: sign, exponent near 0, random fraction.
      const uint64_t exp = 1023 - 30 + g.below(60);
      return (g.rng() & 0x000FFFFFFFFFFFFFull) | exp << 52 | (g.chance(50) ? 1ull << 63 : 0);
    }
    default: return g.rng();
  }
}

}  // namespace

Generator::Generator(uint64_t seed) : rng(seed) {
  codeFill.resize(CodeSize);
  dataFill.resize(DataSize);
  for (auto& b : codeFill) b = static_cast<uint8_t>(rng());
  for (auto& b : dataFill) b = static_cast<uint8_t>(rng());
}

uint32_t Generator::word(const FormDesc& f, uint32_t ignoredCanon, bool canonical, bool sequence, bool plain) {
  const uint32_t width = f.isa == Isa::T16 ? 0xFFFFu : 0xFFFFFFFFu;
  for (int tries = 0; tries < 1000; ++tries) {
    uint32_t w = (f.value | (u32() & ~f.mask)) & width;
    if (f.cond) w = (w & 0x0FFFFFFFu) | (chance(50) ? 0xEu : below(15)) << 28;
    for (auto& fld : f.fields) {
      if (fld.extra || plain) continue;
      if (isRegisterField(fld.name) && chance(sequence ? 50 : 20))
        w = fld.set(w, below(4));
      else if (isShiftField(fld.name) && chance(30)) {
        const uint32_t mx = fieldMax(fld);
        const uint32_t edges[] = {0, 1, mx, mx - 1};
        w = fld.set(w, edges[below(4)]);
      } else if (fld.name == "register_list" && chance(40)) {
        uint32_t list = 0;
        for (uint32_t k = 1 + below(3); k; --k) list |= 1u << below(static_cast<uint32_t>(fld.width()));
        w = fld.set(w, list);
      }
    }
    if (canonical) w = canonicalWord(f, w, ignoredCanon);
    w = constrain(f, w, *this);
    if (f.takes(w)) return w;
  }
  return f.value;
}

namespace {

// Forms whose words IT may not precede.
bool forbiddenInIt(const FormDesc& f) {
  static const char* const names[] = {"it16", "cbz_t1", "cbnz_t1", "cps_t1", "cps_t2", "setend16", "b_t1", "b_t3"};
  for (auto* n : names)
    if (f.name == n) return true;
  return false;
}

// Forms that return from an exception, read the SPSR or the User registers: they run in
// a mode with an SPSR.
bool wantsExceptionMode(const FormDesc& f) {
  static const std::regex re("^(.*spc_a[12]|.*_eret.*|.*_user_a1|rfe.*|srs.*|eret.*|subs_pc_lr_t1|Mrs|MsrImm|MsrReg|"
                             "mrs.*|msr.*)$");
  return std::regex_match(f.name, re);
}

bool isMemoryForm(const FormDesc& f) {
  static const std::regex re("^(ldr|str|ldm|stm|ldlit|pop|push|pld|pli|tb[bh]|vld|vst|vpush|vpop|rfe|srs).*");
  return std::regex_match(f.name, re);
}

}  // namespace

State Generator::state(const std::vector<Insn>& insns) {
  State s;
  auto value = [&]() -> uint32_t {
    static const uint32_t edges[] = {0, 1, 2, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0xFFFFFFFE, 0x7FFF, 0x8000,
                                     0xFFFF, 0x10000, 0xFF, 0x80, 0x7F, 0x80000001, 0x00008000};
    switch (below(20)) {
      case 0: case 1: case 2: case 3: case 4: case 5: case 6:
        return DataBase + 0x1000 + (below(0x2000) & (chance(75) ? ~3u : ~0u));
      case 7: case 8: {
        static const uint32_t small[] = {0, 1, 2, 3, 4, 7, 8, 15, 16, 31, 32, 33, 63, 64, 255, 256};
        return small[below(16)];
      }
      case 9: case 10: case 11: return edges[below(16)];
      default: return u32();
    }
  };
  for (auto& r : s.usr) r = value();
  for (auto& r : s.fiq) r = value();
  for (auto& b : s.bank) b[0] = value(), b[1] = value();
  s.usr[13] = DataBase + 0x2000 + (below(0x800) & ~7u);
  auto validPsr = [&](bool thumb) {
    uint32_t p = (u32() & 0xF80F0000u) | CpsrE | (u32() & 0x1C0u) | kModes[below(7)];
    if (thumb) p |= CpsrT;
    return p;
  };
  for (auto& p : s.spsr) p = validPsr(chance(30));

  const FormDesc& first = *insns.front().form;
  const bool thumb = first.isa != Isa::A32;
  uint32_t mode = kModes[below(7)];
  // Exception returns by data processing, SRS and RFE are UNPREDICTABLE in User and
  // System mode.
  static const std::regex spc(".*spc_a[12]$|^(srs|rfe).*");
  for (auto& i : insns)
    if (std::regex_match(i.form->name, spc) || (wantsExceptionMode(*i.form) && chance(85)))
      mode = kExceptionModes[below(5)];
  s.cpsr = (u32() & 0xF80F0000u) | CpsrE | (u32() & 0x1C0u) | mode | (thumb ? CpsrT : 0);
  // Thumb: now and then the last instruction of an IT block (not for branches and system
  // instructions: the oracle runs on past the end of an IT block that branches).
  if (thumb && insns.size() == 1 && !forbiddenInIt(first) && first.family != "branch-system" && chance(20)) {
    const uint32_t it = below(15) << 4 | 0x8;
    s.cpsr |= (it & 3u) << 25 | (it >> 2) << 10;
  }
  for (auto& d : s.d) d = randomDouble(*this);
  s.fpscr = (u32() & 0xF0000000u) | below(4) << 22 | (chance(25) ? 1u << 24 : 0) | (chance(25) ? 1u << 25 : 0) |
            (u32() & 0x9Fu);

  // Base registers of memory forms point into the data window (the oracle rejects the rest).
  for (auto& i : insns) {
    if (!isMemoryForm(*i.form)) continue;
    if (auto rn = i.form->fieldValue(i.word, "Rn"); rn && *rn < 15 && chance(80))
      s.reg(mode, static_cast<int>(*rn)) = DataBase + 0x1000 + (below(0x2000) & ~7u);
    if (auto rm = i.form->fieldValue(i.word, "Rm"); rm && *rm < 15 && chance(60))
      s.reg(mode, static_cast<int>(*rm)) = below(64) & ~3u;
  }
  s.pc = InsnAddr;
  return s;
}

Case Generator::makeCase(std::vector<Insn> insns, const State& s) const {
  Case c;
  c.in = s;
  c.code = codeFill;
  c.data = dataFill;
  uint32_t at = s.pc - CodeBase;
  for (auto& i : insns) {
    auto put16 = [&](uint32_t h) {
      c.code[at] = static_cast<uint8_t>(h >> 8);
      c.code[at + 1] = static_cast<uint8_t>(h);
      at += 2;
    };
    if (i.form->isa == Isa::A32) {
      put16(i.word >> 16);
      put16(i.word & 0xFFFF);
    } else if (i.form->isa == Isa::T32) {
      put16(i.word & 0xFFFF);
      put16(i.word >> 16);
    } else {
      put16(i.word & 0xFFFF);
    }
  }
  // RFE loads a PSR: a valid one in every word it may read.
  for (auto& i : insns)
    if (i.form->name.rfind("rfe", 0) == 0)
      if (auto rn = i.form->fieldValue(i.word, "Rn"); rn && *rn < 15) {
        const uint32_t base = s.reg(s.mode(), static_cast<int>(*rn));
        for (int k = -2; k <= 2; ++k) {
          const uint32_t a = base + 4 * k - DataBase;
          if (a + 4 > DataSize || (base & 3)) continue;
          const uint32_t psr = s.spsr[(k + 2) % 5];
          for (int b = 0; b < 4; ++b) c.data[a + b] = static_cast<uint8_t>(psr >> (24 - 8 * b));
        }
      }
  // Harmless instructions after the case: the oracle decodes ahead of the instruction count.
  for (int k = 0; k < 2; ++k) {
    const uint32_t nop = insns.front().form->isa == Isa::A32 ? 0xE1A00000u : 0x46C046C0u;
    for (int b = 0; b < 4 && at + b < c.code.size(); ++b) c.code[at + b] = static_cast<uint8_t>(nop >> (24 - 8 * b));
    at += 4;
  }
  c.insns = std::move(insns);
  return c;
}

}  // namespace diff
