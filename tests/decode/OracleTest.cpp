// Cross-check against an independent disassembler, llvm-mc (skipped when it is not installed):
// a representative word of every form disassembles to that form's instruction, and on random
// words the two agree on the instruction wherever both accept the word.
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
#include "oxle-host/Host.h"

using namespace decodetest;

namespace {

// Both tests skip when this reports that llvm-mc is missing.
bool haveLlvmMc() { return extasm::have("llvm-mc"); }

// Disassembles the words with llvm-mc; an empty text for a word it rejects.
std::vector<std::string> llvmDisassemble(const std::vector<uint32_t>& words) {
  // Each word becomes one text line of four bytes, lowest first. For example, 0xE1A00000 becomes
  // "0x00 0x00 0xa0 0xe1", which is 19 characters and fits in line[40].
  std::vector<std::string> lines;
  char line[40];
  for (uint32_t w : words) {
    std::snprintf(line, sizeof line, "0x%02x 0x%02x 0x%02x 0x%02x", w & 0xFF, w >> 8 & 0xFF, w >> 16 & 0xFF, w >> 24);
    lines.push_back(line);
  }
  std::vector<std::string> texts;
  // The features add VFPv3 and A32 divide, so words of those forms are disassembled rather than
  // rejected. The callers check that there is one result per word.
  for (const auto& d : extasm::llvmDisassemble(lines, false, "+vfp3,+hwdiv-arm"))
    texts.push_back(d.accepted ? d.text : "");
  return texts;
}

// Mnemonics that llvm-mc prints for the words of a form (without a condition suffix).
std::vector<std::string> expectedMnemonics(const std::string& n) {
  // Forms whose names the patterns below cannot turn into a mnemonic. Several entries allow the
  // aliases llvm-mc may print, for example push or stmdb for push_a1.
  static const std::map<std::string, std::vector<std::string>> named = {
      {"ldr_imm_u_a1", {"ldr"}}, {"str_imm_pw_a1", {"str"}}, {"ldlit_add_a32", {"ldr"}}, {"ldlit_sub_a32", {"ldr"}},
      {"ldrblit_add_a32", {"ldrb"}}, {"ldrblit_sub_a32", {"ldrb"}}, {"pop_a1", {"pop", "ldm"}},
      {"push_a1", {"push", "stmdb"}}, {"pop_a2", {"pop", "ldr"}}, {"push_a2", {"push", "str"}},
      {"blx_imm_a2", {"blx"}}, {"blx_reg_a1", {"blx"}}, {"bx_a32", {"bx"}}, {"MsrImm", {"msr"}}, {"MsrReg", {"msr"}},
      {"srs_a1", {"srsda", "srsdb", "srsia", "srsib"}}, {"rfe", {"rfeda", "rfedb", "rfeia", "rfeib"}},
      {"cps", {"cps", "cpsie", "cpsid"}}, {"vmmul_f32", {"vnmul.f32"}}, {"VMovARMCoreScalar", {"vmov.32"}},
      {"VMovScalarARMCore", {"vmov.32"}}, {"VMovARMCoreSinglePrec", {"vmov"}}, {"VMovARMCoreTwoSinglePrec", {"vmov"}},
      {"VMovTwoARMCoreTwoSinglePrec", {"vmov"}}, {"vmov_imm_a1", {"vmov.f64"}}, {"vmov_imm_a2", {"vmov.f32"}},
      {"vmovreg32_a2", {"vmov.f32"}}, {"vmovreg64_a2", {"vmov.f64"}}, {"vcvt32to64", {"vcvt.f64.f32"}},
      {"vcvt64to32", {"vcvt.f32.f64"}}, {"rsbdspc_a1", {"rsbs"}}, {"rsbdspc_a2", {"rsbs"}}};
  // The explicit list is tried before any pattern.
  if (auto it = named.find(n); it != named.end()) return it->second;
  const std::vector<std::string> movs = {"mov", "lsl", "lsr", "asr", "ror", "rrx"};
  std::smatch m;
  static const std::regex dp("(and|eor|sub|rsb|add|adc|sbc|rsc|tst|teq|cmp|cmn|orr|mov|bic|mvn)(s?)(imm|immsh|regsh)"
                             "(lsl|lsr|asr|ror)?");
  static const std::regex spc("(and|eor|sub|add|adc|sbc|rsc|orr|mov|bic|mvn)spc_a[12]");
  // dp has five groups and spc has one, so spc matches get "s": "addspc_a1" becomes "adds", while
  // "sbcsimm" gives op sbc and s "s", so "sbcs".
  if (std::regex_match(n, m, dp) || std::regex_match(n, m, spc)) {
    std::string op = m[1], s = m.size() > 3 ? std::string(m[2]) : "s";
    // Compare and test forms take no s suffix in the printed mnemonic.
    if (op == "tst" || op == "teq" || op == "cmp" || op == "cmn") return {op};
    if (op != "mov") return {op + s};
    std::vector<std::string> r;
    // A mov may be printed as its shift alias. For example, "movsimmshasr" allows movs, lsls,
    // lsrs, asrs, rors and rrxs.
    for (auto& b : movs) r.push_back(b + s);
    return r;
  }
  static const std::regex ls("(ldrsb|ldrsh|ldrb|strb|ldrh|strh|ldrd|strd|ldr|str)(imm|reg)(u?)(p?)(w?)(lsl|lsr|asr|ror)?");
  // A "t" is added when W appears without P: "ldrimmuw" gives "ldrt", while "ldrimmupw" gives
  // "ldr".
  if (std::regex_match(n, m, ls)) return {std::string(m[1]) + (m[5].length() && !m[4].length() ? "t" : "")};
  static const std::regex ldmx("(ld|st)m(da|db|ia|ib)_(user|eret)(_w)?_a1");
  // The default ia is dropped: "ldmia_user_a1" gives "ldm", and a db form keeps "db".
  if (std::regex_match(n, m, ldmx)) return {std::string(m[1]) + "m" + (m[2] == "ia" ? "" : std::string(m[2]))};
  static const std::regex ldm("(ld|st)m(d|db|i|ib)(w?)(_a1|_a)?");
  if (std::regex_match(n, m, ldm)) {
    // The short mode letters map to the printed suffix: "ldmi_a" gives "ldm", and "stmibw" gives
    // "stmib".
    std::map<std::string, std::string> mode = {{"d", "da"}, {"db", "db"}, {"i", ""}, {"ib", "ib"}};
    return {std::string(m[1]) + "m" + mode[m[2]]};
  }
  static const std::regex vldm("v(ld|st)m_(u|uw|pw)_a([12])");
  if (std::regex_match(n, m, vldm)) {
    // pw forms count down (db) and the others up (ia). The f...x spelling is also accepted, such
    // as "fldmiax".
    std::string mode = m[2] == "pw" ? "db" : "ia";
    return {"v" + std::string(m[1]) + "m" + mode, "f" + std::string(m[1]) + "m" + mode + "x"};
  }
  static const std::regex vpush("v(push|pop)_a[12]");
  // A push may print as vpush or fstmdbx, and a pop as vpop or fldmiax.
  if (std::regex_match(n, m, vpush)) return {"v" + std::string(m[1]), m[1] == "push" ? "fstmdbx" : "fldmiax"};
  static const std::regex vldr("v(ldr|str)(_u)?_a[12]");
  if (std::regex_match(n, m, vldr)) return {"v" + std::string(m[1])};
  static const std::regex varith("v(add|sub|mul|div|abs|neg|sqrt|cmpe|cmp|cmpze|cmpz)(32|64)");
  if (std::regex_match(n, m, varith)) {
    // The compare-with-zero names map to the plain compare: "vcmpz32" gives "vcmp.f32", and
    // "vsub64" gives "vsub.f64".
    std::string op = m[1] == "cmpze" ? "cmpe" : m[1] == "cmpz" ? "cmp" : std::string(m[1]);
    return {"v" + op + ".f" + std::string(m[2])};
  }
  static const std::regex vcvt("v(cvtr?)_([a-z0-9]+)_([a-z0-9]+)");
  // "vcvt_f32_s32" gives "vcvt.f32.s32".
  if (std::regex_match(n, m, vcvt)) return {"v" + std::string(m[1]) + "." + std::string(m[2]) + "." + std::string(m[3])};
  static const std::regex vfp("v([a-z]+)_f(32|64)");
  if (std::regex_match(n, m, vfp)) return {"v" + std::string(m[1]) + ".f" + std::string(m[2])};
  static const std::regex vsys("v(mrs|msr)_a1");
  if (std::regex_match(n, m, vsys)) return {"v" + std::string(m[1])};
  // Other names are simply lowercased: "Clz" gives "clz", "Udiv" gives "udiv".
  std::string lower = n;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return {lower};
}

// The mnemonic is the text up to the first tab or space, or the whole text when there is neither.
std::string mnemonicOf(const std::string& text) { return text.substr(0, text.find_first_of("\t ")); }

bool matches(const std::string& mnemonic, const std::vector<std::string>& want) {
  // The fourteen conditions other than al, which llvm-mc does not print as a suffix.
  static const char* conds[] = {"eq", "ne", "hs", "lo", "mi", "pl", "vs", "vc", "hi", "ls", "ge", "lt", "gt", "le"};
  for (const auto& w : want) {
    if (mnemonic == w) return true;
    // a condition suffix sits before the data type suffix: vaddeq.f32
    std::string head = w.substr(0, w.find('.')), tail = w.find('.') == std::string::npos ? "" : w.substr(w.find('.'));
    for (const char* c : conds)
      if (mnemonic == head + c + tail) return true;
  }
  return false;
}

// The bits that the decoder does not test, set as the architecture asks, where neither all
// zeros nor all ones would do.
const std::map<std::string, std::pair<uint32_t, uint32_t>> kShouldBe = {
    {"Nop", {0x0000FF00, 0x0000F000}},   {"Yield", {0x0000FF00, 0x0000F000}}, {"Wfe", {0x0000FF00, 0x0000F000}},
    {"Wfi", {0x0000FF00, 0x0000F000}},   {"Sev", {0x0000FF00, 0x0000F000}},   {"Dbg", {0x0000FF00, 0x0000F000}},
    {"MsrReg", {0x0000FF00, 0x0000F000}}, {"MsrImm", {0x0000F000, 0x0000F000}}, {"Mrs", {0x000F0F0F, 0x000F0000}},
    {"clrex", {0x000FFF0F, 0x000FF00F}}, {"dsb", {0x000FFF00, 0x000FF000}},   {"dmb", {0x000FFF00, 0x000FF000}},
    {"isb", {0x000FFF00, 0x000FF000}},   {"rfe", {0x0000FFFF, 0x00000A00}},   {"srs_a1", {0x000FFFE0, 0x000D0500}},
    {"Ssat16", {0x00000F00, 0x00000F00}}, {"Usat16", {0x00000F00, 0x00000F00}}};

// Forms that llvm-mc does not accept for this architecture (HVC, ERET) or at all (dual loads
// and stores with P = 0 and W = 1).
const std::set<std::string> kRejected = {"Hvc",       "eret_a1",   "ldrdimmuw", "ldrdimmw",  "ldrdreguw",
                                         "ldrdregw",  "strdimmuw", "strdimmw",  "strdreguw", "strdregw"};

}  // namespace

TEST(Oracle, EveryFormHasTheInstructionOfItsName) {
  if (!haveLlvmMc()) GTEST_SKIP() << "llvm-mc not installed";
  std::mt19937 rng(21);
  std::vector<uint32_t> words;
  std::vector<const cat::Form*> owner;
  for (const auto& f : cat::kForms) {
    if (!isA32(f)) continue;
    // Conditional forms are sampled under 1110; the other forms take the top bits of their own
    // fixed value.
    uint32_t cond = std::string(f.cond) == "cond" ? 14 : f.value >> 28;
    for (int variant = 0; variant < 12; ++variant) {
      uint32_t w = sampleWord(f, cond, rng);
      // Variants cycle the bits the decoder ignores through the form's own encoding, all zeros and
      // all ones. Variants 6 to 11 also set the should-be values below.
      uint32_t ignored = variant % 3 == 0 ? f.encoding : variant % 3 == 1 ? 0 : 0xFFFFFFFFu;
      w = (w & ~f.ignored) | (ignored & f.ignored);
      if (variant >= 6) {
        // Each pair is a mask and a value: the masked bits are cleared, then set from the value.
        // For Nop, this makes bits 15:8 read 0xF0.
        if (auto it = kShouldBe.find(f.name); it != kShouldBe.end()) w = (w & ~it->second.first) | it->second.second;
        // Rn of MOV and MVN is a field on should-be-zero bits
        std::string n = f.name;
        // rfind with position 0 tests for a prefix. movw and movt are excluded because bits 19:16
        // are part of their imm16.
        if ((n.rfind("mov", 0) == 0 || n.rfind("mvn", 0) == 0) && n != "movw" && n != "movt") w &= ~0x000F0000u;
      }
      // A word the adjustment moved out of its form is dropped, which keeps words and owner
      // parallel.
      if (!inForm(f, w)) continue;
      words.push_back(w);
      owner.push_back(&f);
    }
  }
  auto texts = llvmDisassemble(words);
  ASSERT_EQ(texts.size(), words.size());
  std::map<std::string, int> accepted;
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string name = owner[i]->name;
    // A word llvm-mc rejects is neither counted nor checked.
    if (texts[i].empty()) continue;
    ++accepted[name];
    EXPECT_TRUE(matches(mnemonicOf(texts[i]), expectedMnemonics(name)))
        << name << ": " << std::hex << words[i] << " is '" << texts[i] << "'";
  }
  // Every form in kRejected must have no accepted word, and every other A32 form needs at least
  // one.
  for (const auto& f : cat::kForms) {
    if (!isA32(f)) continue;
    if (kRejected.count(f.name))
      EXPECT_EQ(accepted[f.name], 0) << f.name << " is accepted";
    else
      EXPECT_GT(accepted[f.name], 0) << f.name << ": no word accepted";
  }
}

// Random words: where both accept a word they agree on the instruction; a word that only
// llvm-mc accepts is one the decoder leaves out on purpose.
TEST(Oracle, RandomWordsAgree) {
  if (!haveLlvmMc()) GTEST_SKIP() << "llvm-mc not installed";
  oxle::host::setLogQuiet(true);
  oxle::host::setLogCapture(false);
  std::mt19937 rng(8);
  std::vector<uint32_t> words;
  for (int i = 0; i < 60000; ++i) {
    uint32_t w = static_cast<uint32_t>(rng());
    // Seven words in eight get condition 1110; every eighth is left fully random, so the other
    // conditions and the unconditional space are sampled too.
    words.push_back(i % 8 ? (w & 0x0FFFFFFFu) | 0xE0000000u : w);
  }
  auto texts = llvmDisassemble(words);
  ASSERT_EQ(texts.size(), words.size());
  // instructions without a form, and encodings whose tested bits the decoder checks strictly
  static const std::regex noForm(
      "(ldc2?l?|stc2?l?|mcrr2?|mrrc2?|swpb?|pld|pldw|pli|hint|dbg|smc|bxj|vcvt[a-z0-9.]*|sxtab|sxtab16|sxtah|sxtb|"
      "sxtb16|sxth|uxtab|uxtab16|uxtah|uxtb|uxtb16|uxth|sel|vmov\\.32|ldrb?t?|strb?t?)"
      "(eq|ne|hs|lo|mi|pl|vs|vc|hi|ls|ge|lt|gt|le)?(\\..*)?");
  for (size_t i = 0; i < words.size(); ++i) {
    uint32_t w = words[i];
    emu_HandlerId id = emu__decodeInstr_a32Isa(w);
    if (texts[i].empty()) continue;
    std::string mn = mnemonicOf(texts[i]);
    // When the decoder gives undefined for a word llvm-mc accepts, the mnemonic, with an optional
    // condition and type suffix, must be one of the noForm instructions.
    if (id == emu_H_undefined_a32) {
      EXPECT_TRUE(std::regex_match(mn, noForm)) << std::hex << w << " '" << texts[i] << "' is undefined";
      continue;
    }
    // Otherwise the printed mnemonic must be one the decoder's form name maps to.
    EXPECT_TRUE(matches(mn, expectedMnemonics(resultName(id))))
        << std::hex << w << " decodes to " << resultName(id) << ", llvm-mc: '" << texts[i] << "'";
  }
  // Capture and terminal output are restored in the reverse order of setting.
  oxle::host::setLogCapture(true);
  oxle::host::setLogQuiet(false);
}
