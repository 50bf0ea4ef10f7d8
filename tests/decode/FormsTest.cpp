// The encoding forms: their count and fixed bits, and the decoder's result for the words of
// every form under every condition.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "DecodeSupport.h"
#include "LogFixtures.h"
#include "oxle-host/Host.h"

using namespace decodetest;

namespace {

using QuietDecode = QuietDecodeTest;

// Fixed bits of the forms outside the rule-made families below, as the instruction-definition
// records hold them.
const std::map<std::string, uint32_t> kListedEncodings = {
    {"ldmd_a1", 0x08100000u}, {"ldmdw_a1", 0x08300000u}, {"ldmi_a", 0x08900000u}, {"ldmiw_a", 0x08B00000u},
    {"ldmdb_a1", 0x09100000u}, {"ldmdbw_a1", 0x09300000u}, {"ldmib", 0x09900000u}, {"ldmibw", 0x09B00000u},
    {"stmd_a1", 0x08000000u}, {"stmdw_a1", 0x08200000u}, {"stmi_a1", 0x08800000u}, {"stmiw_a1", 0x08A00000u},
    {"stmdb_a1", 0x09000000u}, {"stmdbw_a1", 0x09200000u}, {"stmib", 0x09800000u}, {"stmibw", 0x09A00000u},
    {"pop_a1", 0x08BD0000u}, {"push_a1", 0x092D0000u}, {"pop_a2", 0x049D0004u}, {"push_a2", 0x052D0004u},
    {"stmda_user_a1", 0x08400000u}, {"stmdb_user_a1", 0x09400000u}, {"stmia_user_a1", 0x08C00000u},
    {"stmib_user_a1", 0x09C00000u}, {"ldmda_user_a1", 0x08500000u}, {"ldmdb_user_a1", 0x09500000u},
    {"ldmia_user_a1", 0x08D00000u}, {"ldmib_user_a1", 0x09D00000u}, {"ldmda_eret_a1", 0x08508000u},
    {"ldmda_eret_w_a1", 0x08708000u}, {"ldmdb_eret_a1", 0x09508000u}, {"ldmdb_eret_w_a1", 0x09708000u},
    {"ldmia_eret_a1", 0x08D08000u}, {"ldmia_eret_w_a1", 0x08F08000u}, {"ldmib_eret_a1", 0x09D08000u},
    {"ldmib_eret_w_a1", 0x09F08000u}, {"ldrex", 0x01900090u}, {"ldrexd", 0x01B00090u}, {"ldrexb", 0x01D00090u},
    {"ldrexh", 0x01F00090u}, {"strex", 0x01800090u}, {"strexd", 0x01A00090u}, {"strexb", 0x01C00090u},
    {"strexh", 0x01E00090u}, {"mul", 0x00000090u}, {"muls", 0x00100090u}, {"mla", 0x00200090u},
    {"mlas", 0x00300090u}, {"mls", 0x00600090u}, {"umaal", 0x00400090u}, {"umull", 0x00800090u},
    {"umulls", 0x00900090u}, {"umlal", 0x00A00090u}, {"umlals", 0x00B00090u}, {"smull", 0x00C00090u},
    {"smulls", 0x00D00090u}, {"smlal", 0x00E00090u}, {"smlals", 0x00F00090u}, {"smlabb", 0x01000080u},
    {"smlabt", 0x010000C0u}, {"smlatb", 0x010000A0u}, {"smlatt", 0x010000E0u}, {"smlawb", 0x01200080u},
    {"smlawt", 0x012000C0u}, {"smulwb", 0x012000A0u}, {"smulwt", 0x012000E0u}, {"smlalbb", 0x01400080u},
    {"smlalbt", 0x014000C0u}, {"smlaltb", 0x014000A0u}, {"smlaltt", 0x014000E0u}, {"smulbb", 0x01600080u},
    {"smulbt", 0x016000C0u}, {"smultb", 0x016000A0u}, {"smultt", 0x016000E0u}, {"smlad", 0x07000010u},
    {"smladx", 0x07000030u}, {"smlsd", 0x07000050u}, {"smlsdx", 0x07000070u}, {"smuad", 0x0700F010u},
    {"smuadx", 0x0700F030u}, {"smusd", 0x0700F050u}, {"smusdx", 0x0700F070u}, {"smlald", 0x07400010u},
    {"smlaldx", 0x07400030u}, {"smlsld", 0x07400050u}, {"smlsldx", 0x07400070u}, {"smmla", 0x07500010u},
    {"smmlar", 0x07500030u}, {"smmls", 0x075000D0u}, {"smmlsr", 0x075000F0u}, {"smmul", 0x0750F010u},
    {"smmulr", 0x0750F030u}, {"Sdiv", 0x0710F010u}, {"Udiv", 0x0730F010u}, {"Qadd", 0x01000050u},
    {"Qsub", 0x01200050u}, {"Qdadd", 0x01400050u}, {"Qdsub", 0x01600050u}, {"Ssat", 0x06A00010u},
    {"Usat", 0x06E00010u}, {"Ssat16", 0x06A00030u}, {"Usat16", 0x06E00030u}, {"Pkhbt", 0x06800010u},
    {"Pkhtb", 0x06800050u}, {"Sel", 0x06800FB0u}, {"Sxtab16", 0x06800070u}, {"Sxtab", 0x06A00070u},
    {"Sxtah", 0x06B00070u}, {"Uxtab16", 0x06C00070u}, {"Uxtab", 0x06E00070u}, {"Uxtah", 0x06F00070u},
    {"Sxtb16", 0x068F0070u}, {"Sxtb", 0x06AF0070u}, {"Sxth", 0x06BF0070u}, {"Uxtb16", 0x06CF0070u},
    {"Uxtb", 0x06EF0070u}, {"Uxth", 0x06FF0070u}, {"Usad8", 0x0780F010u}, {"Usada8", 0x07800010u},
    {"Sbfx", 0x07A00050u}, {"Ubfx", 0x07E00050u}, {"bfc", 0x07C0001Fu}, {"bfi", 0x07C00010u},
    {"Clz", 0x01600010u}, {"Rbit", 0x06F00030u}, {"Rev", 0x06BF0F30u}, {"Rev16", 0x06BF0FB0u},
    {"RevSH", 0x06FF0FB0u}, {"movw", 0x03000000u}, {"movt", 0x03400000u}, {"b", 0x0A000000u},
    {"bl", 0x0B000000u}, {"blx_imm_a2", 0xFA000000u}, {"blx_reg_a1", 0x01200030u}, {"bx_a32", 0x01200010u},
    {"Mrs", 0x01000000u}, {"MsrImm", 0x03200000u}, {"MsrReg", 0x01200000u}, {"Nop", 0x03200000u},
    {"Yield", 0x03200001u}, {"Wfe", 0x03200002u}, {"Wfi", 0x03200003u}, {"Sev", 0x03200004u},
    {"Dbg", 0x032000F0u}, {"cps", 0xF1000000u}, {"setend", 0xF1010000u}, {"clrex", 0xF5700010u},
    {"dsb", 0xF5700040u}, {"dmb", 0xF5700050u}, {"isb", 0xF5700060u}, {"rfe", 0xF8100000u},
    {"srs_a1", 0xF8400000u}, {"eret_a1", 0x01600060u}, {"Svc", 0x0F000000u}, {"Hvc", 0x01400070u},
    {"bkpt", 0xE1200070u}, {"Udf", 0xE7F000F0u}, {"Mcr", 0x0E000010u}, {"Mrc", 0x0E100010u},
    {"Cdp", 0x0E000000u}, {"Mcr2", 0xFE000010u}, {"Mrc2", 0xFE100010u}, {"Cdp2", 0xFE000000u},
    {"vmla_f32", 0x0E000A00u}, {"vmla_f64", 0x0E000B00u}, {"vmls_f32", 0x0E000A40u}, {"vmls_f64", 0x0E000B40u},
    {"vnmls_f32", 0x0E100A00u}, {"vnmls_f64", 0x0E100B00u}, {"vnmla_f32", 0x0E100A40u},
    {"vnmla_f64", 0x0E100B40u}, {"vmul32", 0x0E200A00u}, {"vmul64", 0x0E200B00u}, {"vmmul_f32", 0x0E200A40u},
    {"vnmul_f64", 0x0E200B40u}, {"vadd32", 0x0E300A00u}, {"vadd64", 0x0E300B00u}, {"vsub32", 0x0E300A40u},
    {"vsub64", 0x0E300B40u}, {"vdiv32", 0x0E800A00u}, {"vdiv64", 0x0E800B00u}, {"vmovreg32_a2", 0x0EB00A40u},
    {"vmovreg64_a2", 0x0EB00B40u}, {"vabs32", 0x0EB00AC0u}, {"vabs64", 0x0EB00BC0u}, {"vneg32", 0x0EB10A40u},
    {"vneg64", 0x0EB10B40u}, {"vsqrt32", 0x0EB10AC0u}, {"vsqrt64", 0x0EB10BC0u}, {"vcmp32", 0x0EB40A40u},
    {"vcmp64", 0x0EB40B40u}, {"vcmpe32", 0x0EB40AC0u}, {"vcmpe64", 0x0EB40BC0u}, {"vcmpz32", 0x0EB50A40u},
    {"vcmpz64", 0x0EB50B40u}, {"vcmpze32", 0x0EB50AC0u}, {"vcmpze64", 0x0EB50BC0u}, {"vcvt32to64", 0x0EB70AC0u},
    {"vcvt64to32", 0x0EB70BC0u}, {"vcvt_f32_u32", 0x0EB80A40u}, {"vcvt_f64_u32", 0x0EB80B40u},
    {"vcvt_f32_s32", 0x0EB80AC0u}, {"vcvt_f64_s32", 0x0EB80BC0u}, {"vcvtr_u32_f32", 0x0EBC0A40u},
    {"vcvtr_u32_f64", 0x0EBC0B40u}, {"vcvt_u32_f32", 0x0EBC0AC0u}, {"vcvt_u32_f64", 0x0EBC0BC0u},
    {"vcvtr_s32_f32", 0x0EBD0A40u}, {"vcvtr_s32_f64", 0x0EBD0B40u}, {"vcvt_s32_f32", 0x0EBD0AC0u},
    {"vcvt_s32_f64", 0x0EBD0BC0u}, {"vmov_imm_a2", 0x0EB00A00u}, {"vmov_imm_a1", 0x0EB00B00u},
    {"vldm_u_a1", 0x0C900B00u}, {"vldm_u_a2", 0x0C900A00u}, {"vldm_uw_a1", 0x0CB00B00u},
    {"vldm_uw_a2", 0x0CB00A00u}, {"vldm_pw_a1", 0x0D300B00u}, {"vldm_pw_a2", 0x0D300A00u},
    {"vstm_u_a1", 0x0C800B00u}, {"vstm_u_a2", 0x0C800A00u}, {"vstm_uw_a1", 0x0CA00B00u},
    {"vstm_uw_a2", 0x0CA00A00u}, {"vstm_pw_a1", 0x0D200B00u}, {"vstm_pw_a2", 0x0D200A00u},
    {"vpop_a1", 0x0CBD0B00u}, {"vpop_a2", 0x0CBD0A00u}, {"vpush_a1", 0x0D2D0B00u}, {"vpush_a2", 0x0D2D0A00u},
    {"vldr_a1", 0x0D100B00u}, {"vldr_a2", 0x0D100A00u}, {"vldr_u_a1", 0x0D900B00u}, {"vldr_u_a2", 0x0D900A00u},
    {"vstr_a1", 0x0D000B00u}, {"vstr_a2", 0x0D000A00u}, {"vmrs_a1", 0x0EF00A10u}, {"vmsr_a1", 0x0EE00A10u},
    {"VMovARMCoreSinglePrec", 0x0E000A10u}, {"VMovARMCoreTwoSinglePrec", 0x0C400A10u},
    {"VMovTwoARMCoreTwoSinglePrec", 0x0C400B10u}, {"VMovARMCoreScalar", 0x0E000B10u},
    {"VMovScalarARMCore", 0x0E100B10u},
};

// The encoding rules of the data-processing and single load and store families.
std::map<std::string, uint32_t> ruleEncodings() {
  std::map<std::string, uint32_t> m;
  const char* ops[] = {"and", "eor", "sub", "rsb", "add", "adc", "sbc", "rsc",
                       "tst", "teq", "cmp", "cmn", "orr", "mov", "bic", "mvn"};
  const char* types[] = {"lsl", "lsr", "asr", "ror"};
  for (uint32_t op = 0; op < 16; ++op) {
    bool compare = op >= 8 && op < 12;
    std::string x = ops[op];
    uint32_t base = op << 21;
    for (int s = compare ? 1 : 0; s < 2; ++s) {
      std::string sn = compare || !s ? "" : "s";
      uint32_t sb = s ? 1u << 20 : 0;
      m[x + sn + "imm"] = 0x02000000u | base | sb;
      for (uint32_t t = 0; t < 4; ++t) {
        m[x + sn + "immsh" + types[t]] = base | sb | t << 5;
        m[x + sn + "regsh" + types[t]] = base | sb | t << 5 | 0x10u;
      }
    }
    if (!compare) {
      std::string p = op == 3 ? "rsbd" : x;
      m[p + "spc_a1"] = 0x0210F000u | base;
      m[p + "spc_a2"] = 0x0010F000u | base;
    }
  }
  const char* combos[] = {"", "p", "pw", "u", "up", "upw", "uw", "w"};
  const uint32_t comboBits[] = {0, 1u << 24, 1u << 24 | 1u << 21, 1u << 23, 1u << 24 | 1u << 23,
                                1u << 24 | 1u << 23 | 1u << 21, 1u << 23 | 1u << 21, 1u << 21};
  const std::pair<const char*, uint32_t> stems[] = {
      {"ldrimm", 0x04100000u},  {"strimm", 0x04000000u},  {"ldrbimm", 0x04500000u}, {"strbimm", 0x04400000u},
      {"ldrreg", 0x06100000u},  {"strreg", 0x06000000u},  {"ldrbreg", 0x06500000u}, {"strbreg", 0x06400000u},
      {"ldrhimm", 0x005000B0u}, {"ldrhreg", 0x001000B0u}, {"strhimm", 0x004000B0u}, {"strhreg", 0x000000B0u},
      {"ldrsbimm", 0x005000D0u}, {"ldrsbreg", 0x001000D0u}, {"ldrshimm", 0x005000F0u}, {"ldrshreg", 0x001000F0u},
      {"ldrdimm", 0x004000D0u}, {"ldrdreg", 0x000000D0u}, {"strdimm", 0x004000F0u}, {"strdreg", 0x000000F0u}};
  for (auto& [stem, bits] : stems) {
    std::string st = stem;
    bool shifted = st == "ldrreg" || st == "strreg" || st == "ldrbreg" || st == "strbreg";
    for (int c = 0; c < 8; ++c) {
      if (!shifted) {
        m[st + combos[c]] = bits | comboBits[c];
        continue;
      }
      for (uint32_t t = 0; t < 4; ++t) m[st + combos[c] + types[t]] = bits | comboBits[c] | t << 5;
    }
  }
  m["ldr_imm_u_a1"] = m["ldrimmu"];
  m.erase("ldrimmu");
  m["str_imm_pw_a1"] = m["strimmpw"];
  m.erase("strimmpw");
  m["ldlit_add_a32"] = 0x059F0000u;
  m["ldlit_sub_a32"] = 0x051F0000u;
  m["ldrblit_add_a32"] = 0x05DF0000u;
  m["ldrblit_sub_a32"] = 0x055F0000u;
  // parallel add and subtract: prefix in bits 22:20, operation in bits 7:5
  const std::pair<const char*, uint32_t> prefixes[] = {{"S", 1}, {"Q", 2}, {"Sh", 3}, {"U", 5}, {"Uq", 6}, {"Uh", 7}};
  const std::pair<const char*, uint32_t> pops[] = {{"add16", 0}, {"asx", 1}, {"sax", 2}, {"sub16", 3}, {"add8", 4}, {"sub8", 7}};
  for (auto& [p, pc] : prefixes)
    for (auto& [o, oc] : pops) {
      std::string name = std::string(p) + o;
      if (std::string(p) == "Sh" || std::string(p) == "Uh") name[2] = static_cast<char>(name[2] - 'a' + 'A');
      m[name] = 0x06000010u | pc << 20 | oc << 5;
    }
  return m;
}

}  // namespace

// The A32 forms open the catalogue in identity order; the condition kind shows in bits 31:28.
TEST(Forms, CatalogueShape) {
  const uint32_t a32 = formCount("a32");
  EXPECT_EQ(emu_H_undefined_a32, a32);
  std::set<std::string> names;
  for (size_t i = 0; i < kFormCount; ++i) {
    const auto& f = cat::kForms[i];
    EXPECT_EQ(isA32(f), i < a32) << f.name;
    if (!isA32(f)) continue;
    EXPECT_EQ(f.id, i) << f.name;
    EXPECT_STREQ(oxle::arm::isa::handlerNames[f.id], f.name);
    EXPECT_TRUE(names.insert(f.name).second) << f.name;
    EXPECT_EQ(f.encoding & f.fieldBits, 0u) << f.name;
    EXPECT_EQ(f.mask & (f.ignored | f.fieldBits), 0u) << f.name;
    EXPECT_EQ(f.mask | f.ignored | f.fieldBits, 0xFFFFFFFFu) << f.name;
    const std::string k = f.cond;
    const uint32_t top = f.mask >> 28 == 0xF ? f.value >> 28 : 0x10;
    EXPECT_EQ(top, k == "cond" ? 0x10u : k == "uncond" ? 0xFu : 0xEu) << f.name << " " << k;
    EXPECT_TRUE(f.family && *f.family) << f.name;
    EXPECT_TRUE(!f.notImplementedText || f.notImplemented) << f.name;
  }
  EXPECT_EQ(primaryDecoderMask, 0xFFF00060u);
}

// The fixed bits of every form, as the instruction-definition records hold them.
TEST(Forms, RecordEncodings) {
  auto want = ruleEncodings();
  for (auto& [n, e] : kListedEncodings) want[n] = e;
  ASSERT_EQ(want.size(), formCount("a32"));
  for (const auto& f : cat::kForms) {
    if (!isA32(f)) continue;
    auto it = want.find(f.name);
    ASSERT_NE(it, want.end()) << f.name;
    EXPECT_EQ(f.encoding, it->second) << f.name << " " << std::hex << f.encoding;
  }
}

// Every form's words decode to it under each condition it takes, whatever its operand fields
// and the bits the decoder does not test hold.
TEST_F(QuietDecode, EveryFormUnderEveryCondition) {
  std::mt19937 rng(1234);
  for (const auto& f : cat::kForms) {
    if (!isA32(f)) continue;
    for (uint32_t c = firstCond(f); c <= lastCond(f); ++c)
      for (int k = 0; k < 6; ++k) {
        uint32_t w = sampleWord(f, c, rng);
        ASSERT_TRUE(inForm(f, w)) << f.name;
        ASSERT_EQ(resultName(emu__decodeInstr_a32Isa(w)), f.name) << std::hex << w << " (" << f.source << ")";
      }
  }
}

// A word that differs from a form's word in one tested fixed bit is not that form, and a form
// never decodes under a condition it does not take.
TEST_F(QuietDecode, FixedBitsAndConditionsMatter) {
  std::mt19937 rng(99);
  for (const auto& f : cat::kForms) {
    if (!isA32(f)) continue;
    for (int k = 0; k < 6; ++k) {
      uint32_t c = firstCond(f) + rng() % (lastCond(f) - firstCond(f) + 1);
      uint32_t w = sampleWord(f, c, rng);
      for (int b = 0; b < 28; ++b) {
        if (f.mask >> b & 1) {
          EXPECT_NE(resultName(emu__decodeInstr_a32Isa(w ^ (1u << b))), f.name)
              << std::hex << w << " bit " << std::dec << b;
        }
      }
      for (uint32_t other = 0; other < 16; ++other) {
        if (other < firstCond(f) || other > lastCond(f)) {
          EXPECT_NE(resultName(emu__decodeInstr_a32Isa((w & 0x0FFFFFFFu) | other << 28)), f.name)
              << std::hex << w << " condition " << other;
        }
      }
    }
  }
}
