// Cross-check of the Thumb decoders against an independent disassembler, llvm-mc (skipped when
// it is not installed): a representative word of every form disassembles to that form's
// instruction, every 16-bit halfword and a sample of 32-bit words are accepted or refused alike,
// allowing for the bits the decoders do not test, for the operand values the architecture calls
// unpredictable and for the instructions llvm-mc does not offer for this processor. The scan of
// the 32-bit word classes is slow and disabled; run it with
//   test-decode --gtest_also_run_disabled_tests --gtest_filter='*ThumbOracleScan*'
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "DecodeSupport.h"
#include "common/ExternalAsm.h"
#include "common/Regex.h"
#include "Target/ARM/ARMv7-R/DecodeThumb.h"
#include "oxle-host/Host.h"

using namespace decodetest;

namespace {

bool haveLlvmMc() { return extasm::have("llvm-mc"); }

// The decoder reports a length of 2 for a word whose first halfword, held in the low 16 bits,
// starts a 32-bit instruction; the whole file uses this to choose between two and four bytes.
bool wide(uint32_t w) { return emu__decodeInstrLength_thumbIsa(w) == 2; }

// The verdict of llvm-mc on one word. It stays at its defaults (refused, empty mnemonic) when
// llvm-mc gives no text for that word.
struct Text {
  bool accepted = false;
  bool soft = false;  // accepted with a warning that the encoding may be unpredictable
  // Only the first token of llvm-mc's text, with a trailing ".w" removed, so that "add.w r0, r1,
  // r2" gives "add".
  std::string mnemonic;
};

// Disassembles each word on its own (one bracketed group per word); an IT instruction is
// followed by four NOPs so that it predicates none of the words.
std::vector<Text> llvmDisassemble(const std::vector<uint32_t>& words) {
  std::vector<std::string> lines;
  std::vector<int> wordOfLine;  // -1 for a filler line
  char line[64];
  for (size_t i = 0; i < words.size(); ++i) {
    const uint32_t w = words[i];
    // Bytes go out least significant first, so the first halfword comes first: 0xF000E8D0 becomes
    // [0xd0 0xe8 0x00 0xf0].
    if (wide(w))
      std::snprintf(line, sizeof line, "[0x%02x 0x%02x 0x%02x 0x%02x]", w & 0xFF, w >> 8 & 0xFF, w >> 16 & 0xFF,
                    w >> 24);
    else
      std::snprintf(line, sizeof line, "[0x%02x 0x%02x]", w & 0xFF, w >> 8 & 0xFF);
    lines.push_back(line);
    wordOfLine.push_back(static_cast<int>(i));
    // 0xBFxx with a nonzero low nibble is an IT instruction (a zero nibble is a hint). Four NOPs
    // fill the longest IT block, so the next real word is not predicated. The filler lines are
    // marked -1 and dropped below.
    if (!wide(w) && (w & 0xFF00) == 0xBF00 && (w & 0xF)) {
      for (int k = 0; k < 4; ++k) {
        lines.push_back("[0x00 0xbf]");
        wordOfLine.push_back(-1);
      }
    }
  }
  // One llvm-mc run for all lines, with VFPv4, hardware divide and the multiprocessing extensions
  // enabled. The texts are read back by line index, in the same order as the lines.
  const auto texts = extasm::llvmDisassemble(lines, true, "+vfp4,+hwdiv,+mp");
  std::vector<Text> result(words.size());
  for (size_t k = 0; k < lines.size(); ++k) {
    // Filler NOP lines and refused words are skipped, so their results keep the refused defaults.
    if (wordOfLine[k] < 0 || !texts[k].accepted) continue;
    Text& r = result[static_cast<size_t>(wordOfLine[k])];
    r.accepted = true;
    r.soft = texts[k].soft;
    r.mnemonic = texts[k].text.substr(0, texts[k].text.find_first_of("\t "));
    // The size test leaves a bare ".w" untouched; "b.w" becomes "b".
    if (r.mnemonic.size() > 2 && r.mnemonic.compare(r.mnemonic.size() - 2, 2, ".w") == 0)
      r.mnemonic.resize(r.mnemonic.size() - 2);
  }
  return result;
}

// The mnemonics that llvm-mc prints for the words of a form (".w" removed).
std::vector<std::string> expectedMnemonics(const std::string& n) {
  // Each value lists, separated by spaces, every mnemonic llvm-mc may print for the form, aliases
  // included. For example, lsl16 with a zero shift prints as movs, and push_t2 with certain lists
  // prints as stmdb.
  static const std::map<std::string, std::string> named = {
      {"lsl16", "lsls movs"}, {"lsr16", "lsrs"}, {"asr16", "asrs"}, {"add_reg_t1", "adds"}, {"subreg16", "subs"},
      {"add_imm_t1", "adds"}, {"sub_imm_t1", "subs"}, {"mov_imm_t1", "movs"}, {"cmp_imm_t1", "cmp"},
      {"add_imm_t2", "adds"}, {"sub_imm_t2", "subs"}, {"andreg16", "ands"}, {"eorreg16", "eors"},
      {"lslreg16", "lsls"}, {"lsrreg16", "lsrs"}, {"asrreg16", "asrs"}, {"adc_reg_t1", "adcs"}, {"sbcreg16", "sbcs"},
      {"rorreg16", "rors"}, {"tstreg16", "tst"}, {"rsbimm16", "rsbs"}, {"cmpreg16", "cmp"}, {"cmnreg16", "cmn"},
      {"orrreg16", "orrs"}, {"mul_t1", "muls"}, {"bicreg16", "bics"}, {"mvn_reg_t1", "mvns"}, {"add_reg_t2", "add"},
      {"cmp_t2", "cmp"}, {"movreg_thumb", "mov"}, {"blx_reg_t1", "blx"}, {"ldrimm_t2", "ldr"}, {"adr_t1", "adr"},
      {"add_sp_imm_t1", "add"}, {"add_sp_imm_t2", "add"}, {"sub_sp_imm_t1", "sub"}, {"sxth16", "sxth"},
      {"sxtb16", "sxtb"}, {"uxth16", "uxth"}, {"uxtb16", "uxtb"}, {"setend16", "setend"}, {"cps_t1", "cpsie cpsid"},
      {"rev16", "rev"}, {"rev16_16", "rev16"}, {"revsh_16", "revsh"}, {"bkpt16", "bkpt"}, {"nop16", "nop"},
      {"yield16", "yield"}, {"wfe16", "wfe"}, {"wfi16", "wfi"}, {"sev16", "sev"}, {"udf_t1", "udf trap __brkdiv0"},
      {"uncondbr16_s", "b"}, {"andreg32_thumb", "and ands"}, {"test32_thumb", "tst"}, {"bic32_thumb", "bic bics"},
      {"orr32_thumb", "orr orrs"}, {"mov32_thumb", "mov movs"}, {"lsl32_thumb", "lsl lsls"},
      {"lsr32_thumb", "lsr lsrs"}, {"asr32_thumb", "asr asrs"}, {"ror32_thumb", "ror rors"},
      {"rrx32_thumb", "rrx rrxs"}, {"orn32_thumb", "orn orns"}, {"mvn_reg_t2", "mvn mvns"},
      {"eor32_thumb", "eor eors"}, {"teq32_thumb", "teq eor"}, {"pkhbt32_thumb", "pkhbt"},
      {"pkhtb32_thumb", "pkhtb"}, {"add_reg_t3", "add adds"}, {"cmn32_thumb", "cmn"}, {"adc_reg_t2", "adc adcs"},
      {"sbc32_thumb", "sbc sbcs"}, {"sub32_thumb", "sub subs"}, {"cmp_t3", "cmp"}, {"rsb32_thumb", "rsb rsbs"},
      {"andimm32_thumb", "and ands"}, {"tstimm32_thumb", "tst"}, {"bicimm32_thumb", "bic bics"},
      {"orrimm32_thumb", "orr orrs"}, {"movimm32_t2", "mov movs"}, {"ornimm32_thumb", "orn orns"},
      {"mvnimm32_t1", "mvn mvns"}, {"eorimm32_thumb", "eor eors"}, {"teqimm32_thumb", "teq"},
      {"add_imm_t3", "add adds"}, {"add_sp_imm_t3", "add adds"}, {"cmnimm32_thumb", "cmn"},
      {"adc_imm_t1", "adc adcs"}, {"sbcimm32_thumb", "sbc sbcs"}, {"sub_imm_t3", "sub subs"},
      {"cmpimm32_thumb", "cmp"}, {"rsbimm32_thumb", "rsb rsbs"}, {"add_imm_t4", "addw"}, {"addw_sp_imm_t4", "addw"},
      {"adr_imm_t3", "adr addw"}, {"sub_imm_t4", "subw"}, {"adr_imm_t2", "adr subw"},
      {"movplainimm32_t3_thumb", "movw"}, {"movtplainimm32_thumb", "movt"}, {"ssatplainimm32_lsl_thumb", "ssat"},
      {"ssatplainimm32_1_asr_thumb", "ssat"}, {"ssat16plainimm32_thumb", "ssat16"}, {"sbfx32_thumb", "sbfx"},
      {"bfi32_t1", "bfi"}, {"bfc32_t1", "bfc"}, {"usatplainimm32_lsl_thumb", "usat"},
      {"usatplainimm32_1_asr_thumb", "usat"}, {"usat16plainimm32_thumb", "usat16"}, {"ubfx32_thumb", "ubfx"},
      {"b_t4", "b"}, {"push_t2", "push stmdb"}, {"pop_t2", "pop ldm"}, {"bl_imm_t1", "bl"}, {"blx_imm_t2", "blx"}, {"msrbanked32_thumb", "msr"},
      {"mrsbanked32_thumb", "mrs"}, {"cps_t2", "cps cpsie cpsid nop yield wfe wfi sev dbg clrex dsb dmb isb hint"},
      {"bxj32_thumb", "bxj"}, {"eret32_thumb", "eret subs"}, {"subs_pc_lr_t1", "subs"}, {"hvc32_thumb", "hvc"},
      {"smc32_thumb", "smc"}, {"udf32_thumb", "udf"}, {"srs_t1", "srsdb"}, {"srs_t2", "srsia"}, {"rfe_t1", "rfedb"},
      {"rfe_t2", "rfeia"}, {"strbt_thumb", "strbt"}, {"strht", "strht"}, {"strt_imm_t4_pu", "strt"},
      {"push_t3", "push str"}, {"pop_t3", "pop ldr"}, {"ldrbt32_thumb", "ldrbt"}, {"ldrsbt_32_thumb", "ldrsbt"},
      {"ldrht_32_thumb", "ldrht"}, {"ldrsht_32_thumb", "ldrsht"}, {"ldrt_32_thumb", "ldrt"},
      {"ldrh_lit_32_thumb", "ldrh pld"}, {"ldrh_u_lit_32_thumb", "ldrh pld"}, {"pld_w_imm_t1", "pldw"},
      {"pld_w_imm_t2", "pldw"}, {"pldw32_thumb", "pldw"}, {"lslreg_32_thumb", "lsl"}, {"lslsreg_32_thumb", "lsls"},
      {"lsrreg_32_thumb", "lsr"}, {"lsrsreg_32_thumb", "lsrs"}, {"asrreg_32_thumb", "asr"},
      {"asrsreg_32_thumb", "asrs"}, {"rorreg_32_thumb", "ror"}, {"rorsreg_32_thumb", "rors"},
      {"thumb_smull", "smull"}, {"thumb_umull", "umull"}, {"thumb_sdiv", "sdiv"}, {"thumb_udiv", "udiv"},
      {"vmov_imm_t2_f32", "vmov.f32"}, {"vmov_imm_t2_f64", "vmov.f64"}, {"vmovreg_f32_t2", "vmov.f32"},
      {"vmovreg_f64_t2", "vmov.f64"}, {"vcmpzero_f32_thumb", "vcmp.f32"}, {"vcmpzero_f64_thumb", "vcmp.f64"},
      {"vcmpezero_f32_thumb", "vcmpe.f32"}, {"vcmpezero_f64_thumb", "vcmpe.f64"},
      {"vcvt_f32_to_f64_thumb", "vcvt.f64.f32"}, {"vcvt_f64_to_f32_thumb", "vcvt.f32.f64"}, {"vmrs_t1", "vmrs"},
      {"vmsr_t1", "vmsr"}};
  auto split = [](const std::string& s) {
    std::vector<std::string> r;
    std::istringstream is(s);
    for (std::string t; is >> t;) r.push_back(t);
    return r;
  };
  // The table comes first; only names missing from it fall through to the patterns below.
  if (auto it = named.find(n); it != named.end()) return split(it->second);
  std::smatch m;
  static const std::regex varith(
      "v(add|sub|mul|div|mla|mls|nmla|nmls|nmul|fma|fms|fnma|fnms|abs|neg|sqrt|cmpe|cmp)_f(32|64)_thumb");
  // vadd_f32_thumb gives "vadd.f32"; vcmpe_f64_thumb gives "vcmpe.f64".
  if (std::regex_match(n, m, varith)) return {"v" + m.str(1) + ".f" + m.str(2)};
  static const std::regex toFp("vcvt_fix_to_fp_f(32|64)_([su])(16|32)_t1"), toFix("vcvt_fp_to_fix_f(32|64)_([su])(16|32)_t1");
  // vcvt_fix_to_fp_f32_s16_t1 gives "vcvt.f32.s16"; the fixed-point direction swaps the order, so
  // vcvt_fp_to_fix_f64_u32_t1 gives "vcvt.u32.f64".
  if (std::regex_match(n, m, toFp)) return {"vcvt.f" + m.str(1) + "." + m.str(2) + m.str(3)};
  if (std::regex_match(n, m, toFix)) return {"vcvt." + m.str(2) + m.str(3) + ".f" + m.str(1)};
  static const std::regex fromInt("vcvt_(u?)i32_f(32|64)_thumb");
  // vcvt_ui32_f64_thumb gives "vcvt.f64.u32"; without the u it gives ".s32".
  if (std::regex_match(n, m, fromInt)) return {"vcvt.f" + m.str(2) + (m.length(1) ? ".u32" : ".s32")};
  static const std::regex toInt("vcvt_f(32|64)_(u?)i32_round_(fpscr|zero)_thumb");
  if (std::regex_match(n, m, toInt))
    return {std::string(m.str(3) == "fpscr" ? "vcvtr" : "vcvt") + (m.length(2) ? ".u32" : ".s32") + ".f" + m.str(1)};
  static const std::regex vldm("v(ld|st)m_(u|uw|pw)_t([12])");
  // The pw forms count down (db) and the others count up (ia). The t1 forms also accept the "x"
  // mnemonic, so vstm_pw_t1 gives "vstmdb" and "fstmdbx".
  if (std::regex_match(n, m, vldm)) {
    const std::string mode = m.str(2) == "pw" ? "db" : "ia";
    std::vector<std::string> r = {"v" + m.str(1) + "m" + mode};
    if (m.str(3) == "1") r.push_back("f" + m.str(1) + "m" + mode + "x");
    return r;
  }
  static const std::regex vpush("v(push|pop)_t([12])");
  if (std::regex_match(n, m, vpush)) {
    // vpush_t2 gives only "vpush"; vpush_t1 also accepts "fstmdbx", and vpop_t1 also accepts
    // "fldmiax".
    if (m.str(2) == "2") return {"v" + m.str(1)};
    return {"v" + m.str(1), m.str(1) == "push" ? "fstmdbx" : "fldmiax"};
  }
  static const std::regex vldr("v(ldr|str)(_u)?_t[12]");
  if (std::regex_match(n, m, vldr)) return {"v" + m.str(1)};
  // Reached only by vmov forms that are not in the table above.
  if (n.rfind("vmov_", 0) == 0) return {"vmov"};
  // Prefixes are matched in order, so longer ones come before shorter ones. If "ldrex" came before
  // "ldrexb", an ldrexb form would expect "ldrex"; if "ldr" came before "ldrsb", an ldrsb form
  // would expect "ldr".
  for (const char* p : {"ldrexb", "ldrexh", "ldrexd", "ldrex", "strexb", "strexh", "strexd", "strex", "ldrsb", "ldrsh",
                        "ldrb", "ldrh", "ldrd", "strd", "strb", "strh", "ldr", "str", "pld", "pli", "msr", "mrs"})
    if (n.rfind(p, 0) == 0) return {p};
  static const std::regex suffix("(_thumb|_32|_t[1-4])+$");
  // The fallback strips trailing encoding suffixes, so a name "x_32_thumb" gives "x".
  return {std::regex_replace(n, suffix, "")};
}

bool matches(const std::string& form, const std::string& mnemonic) {
  static const std::regex branch("b(eq|ne|hs|lo|mi|pl|vs|vc|hi|ls|ge|lt|gt|le)"), it("it[te]{0,3}");
  // Conditional branches print their condition in the mnemonic, so these forms accept any bXX with
  // one of the listed conditions.
  if (form == "b_t1" || form == "b_t3") return std::regex_match(mnemonic, branch);
  // An IT instruction prints as "it" followed by zero to three t or e letters.
  if (form == "it16") return std::regex_match(mnemonic, it);
  for (const auto& e : expectedMnemonics(form))
    if (mnemonic == e) return true;
  return false;
}

// Forms that llvm-mc does not offer for this processor (no virtualization or security extensions).
const std::set<std::string> kUnsupported = {"hvc32_thumb", "smc32_thumb", "msrbanked32_thumb", "mrsbanked32_thumb"};

// Linear search over the form table. On a miss it records a failure and still returns the first
// form, so the caller can go on.
const cat::Form& formOf(emu_HandlerId id) {
  for (const auto& f : cat::kForms)
    if (f.id == id) return f;
  ADD_FAILURE() << "no form for " << id;
  return cat::kForms[0];
}

// Bits the form does not test are replaced by the form's own encoding. With ignored 0x0F00 and
// zeros there in the encoding, 0x0F12 gives 0x0012.
uint32_t canonical(const cat::Form& f, uint32_t w) { return (w & ~f.ignored) | (f.encoding & f.ignored); }

int bits(uint32_t v) { return __builtin_popcount(v); }

// Operand values the architecture calls unpredictable, which llvm-mc refuses while the decoder,
// testing no operand field, accepts them.
bool unpredictableOperands(const std::string& n, uint32_t w) {
  static const std::regex cmpZero("vcmpe?zero_f(32|64)_thumb"), doubleList("v(ld|st)m_(u|uw|pw)_t1|vpush_t1|vpop_t1");
  static const std::set<std::string> multiple = {"stm_t2", "ldm_t2", "stmdb_t1", "ldmdb_t1"}, stack = {"push_t2", "pop_t2"};
  // rt is bits 28-31 (top of the second halfword), rn is bits 0-3 of the first halfword, and imm8
  // is bits 16-23.
  const uint32_t rt = w >> 28, rn = w & 0xF, imm8 = w >> 16 & 0xFF;
  // Every cps_t2 refusal is excused.
  if (n == "cps_t2") return true;  // reserved imod and mode combinations, unallocated hints
  // Any of bits 16-19 or bit 21 being set is excused for compare-with-zero.
  if (std::regex_match(n, cmpZero)) return (w & 0x002F0000) != 0;
  if (std::regex_match(n, doubleList)) {
    // d joins the D bit (bit 6) with the register field, giving 0..31; the list covers imm8/2
    // doubles. For example, d=30 with imm8=8 gives 4 registers, and 30+4>32 is excused. An odd
    // imm8 is excused as well.
    const uint32_t d = (w >> 6 & 1) << 4 | rt, regs = imm8 / 2;
    return (imm8 & 1) || regs == 0 || regs > 16 || d + regs > 32;
  }
  // Any system register field other than 0, 1, 6, 7 or 8 is excused for vmrs; for vmsr, any field
  // other than 0, 1 or 8.
  if (n == "vmrs_t1") return rn != 0 && rn != 1 && rn != 6 && rn != 7 && rn != 8;
  if (n == "vmsr_t1") return rn != 0 && rn != 1 && rn != 8;
  if (n.rfind("ldrsh", 0) == 0 || n.rfind("ldrh_", 0) == 0) return rt == 15;
  // Excused when both mask bits 26 and 27 are clear.
  if (n == "msrregapp32_thumb") return (w >> 26 & 3) == 0;
  // Excused when bits 16-19 are all ones and bit 21 is set.
  if (n == "vmov_from_arm_two_regs_t1" || n == "vmov_to_arm_two_regs_t1") return (w >> 16 & 0xF) == 0xF && (w >> 21 & 1);
  // fewer than two registers (P, M and the list; the should-be-zero bit 13 of hw2 left out)
  if (multiple.count(n)) return bits(w >> 16 & 0xDFFF) < 2 || rn == 15;
  // The same count as above, without the rn test.
  if (stack.count(n)) return bits(w >> 16 & 0xDFFF) < 2;
  // Excused for an empty list: bits 0-8, which include the extra LR/PC bit.
  if (n == "push_t1" || n == "pop_t1") return (w & 0x1FF) == 0;
  if (n == "stm_t1" || n == "ldm_t1") return (w & 0xFF) == 0;
  if (n == "cps_t1") return (w & 7) == 0;
  return false;
}

// A word that the decoder refuses while llvm-mc accepts it: an instruction that has no form, or
// a should-be-zero bit that the decoder tests.
bool noForm(uint32_t w, const Text& t) {
  static const std::regex none(
      "(cdp2?|ldc2?l?|stc2?l?|mcrr2?|mrrc2?|mcr2?|mrc2?|vfn?m[as]\\.f64|vcvt[bt]\\..*|vmov\\.32|hint)");
  // A warned acceptance, or any coprocessor, half-precision conversion, vmov.32 or bare hint
  // mnemonic, counts as excused.
  if (t.soft || std::regex_match(t.mnemonic, none)) return true;
  if ((t.mnemonic == "pkhbt" || t.mnemonic == "pkhtb") && (w >> 31))
    return resultName(emu__decodeInstr_thumbIsa(w & 0x7FFFFFFF)).rfind("pkh", 0) == 0;
  return false;
}

// Checks the decoder against llvm-mc on the words; returns the number of disagreements.
int checkAgreement(const std::vector<uint32_t>& words) {
  // One llvm-mc run for the whole batch, indexed like words.
  const auto texts = llvmDisassemble(words);
  std::vector<size_t> refused;  // claimed by a form, refused by llvm-mc
  std::vector<uint32_t> canon;
  int bad = 0;
  for (size_t i = 0; i < words.size(); ++i) {
    const uint32_t w = words[i];
    const emu_HandlerId id = emu__decodeInstr_thumbIsa(w);
    const Text& t = texts[i];
    // A word the decoder refuses fails only if llvm-mc accepts it and noForm gives no excuse.
    if (id == emu_H_undefined_thumb) {
      if (t.accepted && !noForm(w, t)) {
        ++bad;
        ADD_FAILURE() << std::hex << w << " is undefined, llvm-mc: " << t.mnemonic;
      }
      continue;
    }
    const cat::Form& f = formOf(id);
    if (t.accepted) {
      // A claimed and accepted word must print one of its form's mnemonics.
      if (!matches(f.name, t.mnemonic)) {
        ++bad;
        ADD_FAILURE() << std::hex << w << " decodes to " << f.name << ", llvm-mc: " << t.mnemonic;
      }
      continue;
    }
    // A claimed word that llvm-mc refuses is excused for the forms llvm-mc does not offer.
    // Otherwise it goes to the second pass in canonical form.
    if (kUnsupported.count(f.name)) continue;
    refused.push_back(i);
    canon.push_back(canonical(f, w));
  }
  // a refused word of a form must be refused for bits the decoder does not test or for
  // unpredictable operands
  const auto again = llvmDisassemble(canon);
  for (size_t k = 0; k < refused.size(); ++k) {
    const uint32_t w = words[refused[k]];
    const std::string name = formOf(emu__decodeInstr_thumbIsa(w)).name;
    // Excused only if the canonical word differs and llvm-mc accepts it, which shows the refusal
    // came from untested bits, or if the canonical word has unpredictable operands.
    if ((again[k].accepted && canon[k] != w) || unpredictableOperands(name, canon[k])) continue;
    ++bad;
    ADD_FAILURE() << std::hex << w << " decodes to " << name << ", llvm-mc refuses it";
  }
  return bad;
}

// Skips every test when llvm-mc is missing. Logging is quieted and not captured during a test, and
// TearDown turns capture back on and quiet off.
class ThumbOracle : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!haveLlvmMc()) GTEST_SKIP() << "llvm-mc not installed";
    oxle::host::setLogQuiet(true);
    oxle::host::setLogCapture(false);
  }
  void TearDown() override {
    oxle::host::setLogCapture(true);
    oxle::host::setLogQuiet(false);
  }
};

// Words near every 32-bit form: a word of the form with up to two of its tested bits flipped.
std::vector<uint32_t> nearForms(std::mt19937& rng, int perForm, int maxFlips) {
  std::vector<uint32_t> out;
  for (const auto& f : cat::kForms) {
    // Only t32 forms; tested lists the positions of the bits set in the form's mask.
    if (std::string_view(f.isa) != "t32") continue;
    std::vector<int> tested;
    for (int b = 0; b < 32; ++b)
      if (f.mask >> b & 1) tested.push_back(b);
    for (int k = 0; k < perForm; ++k) {
      uint32_t w = sampleWord(f, 0, rng);
      // 0..maxFlips flips, each on a tested bit chosen at random. Two flips of the same bit cancel
      // out, so a word may come back unchanged.
      const int flips = static_cast<int>(rng() % (maxFlips + 1));
      for (int j = 0; j < flips; ++j) w ^= 1u << tested[rng() % tested.size()];
      // A flip in the top bits of the first halfword can turn the word into a 16-bit one; such
      // words are dropped.
      if (wide(w)) out.push_back(w);
    }
  }
  return out;
}

}  // namespace

TEST_F(ThumbOracle, EveryFormHasTheInstructionOfItsName) {
  // A fixed seed makes the sampled words the same on every run.
  std::mt19937 rng(77);
  std::vector<uint32_t> words;
  std::vector<const cat::Form*> owner;
  for (const auto& f : cat::kForms) {
    if (isA32(f)) continue;
    for (int variant = 0; variant < 10; ++variant) {
      // Ten canonical samples for each Thumb form, so that untested bits hold the encoding's
      // values and cannot cause a refusal.
      uint32_t w = canonical(f, sampleWord(f, 0, rng));
      // 16-bit forms keep only the low halfword, the only part that llvm-mc is sent.
      if (std::string_view(f.isa) == "t16") w &= 0xFFFF;
      // Clears bits 16-19 and bit 21, which llvm-mc refuses for compare-with-zero (see
      // unpredictableOperands).
      if (std::regex_match(f.name, std::regex("vcmpe?zero_f(32|64)_thumb"))) w &= ~0x002F0000u;
      words.push_back(w);
      owner.push_back(&f);
    }
  }
  const auto texts = llvmDisassemble(words);
  // Counts the accepted samples per form name. Unsupported forms must have none accepted; every
  // other form needs at least one.
  std::map<std::string, int> accepted;
  for (size_t i = 0; i < words.size(); ++i) {
    if (!texts[i].accepted) continue;
    ++accepted[owner[i]->name];
    EXPECT_TRUE(matches(owner[i]->name, texts[i].mnemonic))
        << owner[i]->name << ": " << std::hex << words[i] << " is " << texts[i].mnemonic;
  }
  for (const auto& f : cat::kForms) {
    if (isA32(f)) continue;
    if (kUnsupported.count(f.name))
      EXPECT_EQ(accepted[f.name], 0) << f.name;
    else
      EXPECT_GT(accepted[f.name], 0) << f.name << ": no word accepted";
  }
}

TEST_F(ThumbOracle, SixteenBitHalfwordsAgree) {
  std::vector<uint32_t> words;
  // All 16-bit halfwords: every value below 0x10000 whose top bits do not start a 32-bit
  // instruction.
  for (uint32_t h = 0; h < 0x10000; ++h)
    if (!wide(h)) words.push_back(h);
  EXPECT_EQ(checkAgreement(words), 0);
}

TEST_F(ThumbOracle, ThirtyTwoBitWordsAgree) {
  std::mt19937 rng(2104);
  std::vector<uint32_t> words = nearForms(rng, 40, 2);
  const uint32_t firsts[] = {0xE800, 0xF000, 0xF800};
  // ~0xF800 clears bits 11-15 of the first halfword, and the loop puts back each of the three
  // 32-bit prefixes in turn, 5000 words apiece.
  for (int k = 0; k < 15000; ++k) words.push_back((static_cast<uint32_t>(rng()) & ~0xF800u) | firsts[k % 3]);
  EXPECT_EQ(checkAgreement(words), 0);
}

// Every first halfword of a 32-bit instruction with a spread of second halfwords, and every
// tested bit of every form flipped.
TEST_F(ThumbOracle, DISABLED_ThumbOracleScanOfWordClasses) {
  std::mt19937 rng(1);
  int bad = 0;
  // Six blocks of 0x400 first halfwords, 0xE800-0xEBFF up to 0xFC00-0xFFFF, which covers every
  // first halfword of a 32-bit instruction. Each block is one batch of 1024×160 words.
  for (uint32_t hw1 = 0xE800; hw1 <= 0xFFFF; hw1 += 0x400) {
    std::vector<uint32_t> words;
    for (uint32_t h = hw1; h < hw1 + 0x400; ++h)
      for (int k = 0; k < 160; ++k) words.push_back(static_cast<uint32_t>(rng()) << 16 | h);
    bad += checkAgreement(words);
  }
  for (const auto& f : cat::kForms) {
    if (std::string_view(f.isa) != "t32") continue;
    std::vector<uint32_t> words;
    // For each t32 form, 32 samples, and each sample with every tested bit flipped one at a time.
    for (int k = 0; k < 32; ++k) {
      const uint32_t w = sampleWord(f, 0, rng);
      words.push_back(w);
      for (int b = 0; b < 32; ++b)
        if (f.mask >> b & 1) words.push_back(w ^ 1u << b);
    }
    std::vector<uint32_t> wideOnes;
    // Only words still 32-bit after the flip are checked.
    for (uint32_t w : words)
      if (wide(w)) wideOnes.push_back(w);
    bad += checkAgreement(wideOnes);
  }
  EXPECT_EQ(bad, 0);
}
