// The Thumb encoding forms: the catalogue's shape, the length rule, every 16-bit halfword, the
// words of every 32-bit form, and the words at the edges of the classification.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "DecodeSupport.h"
#include "LogFixtures.h"
#include "Target/ARM/ARMv7-R/DecodeThumb.h"
#include "oxle-host/Host.h"

using namespace decodetest;

namespace {

// Tells 16-bit forms from 32-bit forms by their isa tag.
bool isT16(const cat::Form& f) { return std::string_view(f.isa) == "t16"; }
bool isT32(const cat::Form& f) { return std::string_view(f.isa) == "t32"; }

using QuietThumb = QuietDecodeTest;

// The layout the Thumb decoders take: first halfword in bits 15:0, second in bits 31:16;
// word(0xF3AF, 0x8000) is 0x8000F3AF.
uint32_t word(uint32_t hw1, uint32_t hw2) { return hw2 << 16 | hw1; }

// The 16-bit words that no form claims.
bool unallocated16(uint32_t h) {
  // Fixed groups of halfwords, plus hint halfwords 0xBFx0 whose hint number in bits 7:4 is 5 or
  // more. Example: 0xBF50 & 0xFF0F is 0xBF00 and bits 7:4 are 5, so it is unallocated, as the edge
  // table also expects.
  return (h & 0xFFC0) == 0xB600 || (h & 0xFF80) == 0xB680 || (h & 0xFF00) == 0xB700 || (h & 0xFF00) == 0xB800 ||
         (h & 0xFFC0) == 0xBA80 || ((h & 0xFF0F) == 0xBF00 && (h >> 4 & 0xF) >= 5);
}

}  // namespace

// The Thumb forms follow the A32 forms and their undefined-instruction handler: the 16-bit
// forms, the shared Thumb undefined-instruction handler, the 32-bit forms.
TEST(ThumbForms, CatalogueShape) {
  // The form count per isa tag; together they must make up the whole catalogue.
  const uint32_t a32 = formCount("a32"), t16 = formCount("t16"), t32 = formCount("t32");
  EXPECT_EQ(a32 + t16 + t32, kFormCount);
  // Each extra 1 is an undefined-instruction handler: the A32 one before the 16-bit forms and the
  // Thumb one before the 32-bit forms.
  EXPECT_EQ(emu_H_undefined_thumb, a32 + 1 + t16);
  EXPECT_EQ(emu_H_count, a32 + 1 + t16 + 1 + t32);
  EXPECT_STREQ(oxle::arm::isa::handlerNames[emu_H_undefined_thumb], "undefined_thumb");
  for (size_t i = 0; i < kFormCount; ++i) {
    const auto& f = cat::kForms[i];
    if (isA32(f)) continue;
    ASSERT_TRUE(isT16(f) || isT32(f)) << f.name;
    EXPECT_STREQ(f.cond, "-") << f.name;
    // Catalogue index i becomes id i + 1 for a 16-bit form and i + 2 for a 32-bit form, one per
    // undefined handler placed before it; the id − 2 lookup below relies on this.
    EXPECT_EQ(f.id, isT16(f) ? i + 1 : i + 2) << f.name;
    EXPECT_STREQ(oxle::arm::isa::handlerNames[f.id], f.name);
    const uint32_t all = isT16(f) ? 0xFFFFu : 0xFFFFFFFFu;
    // Fixed bits overlap neither ignored nor field bits, and the three together cover the whole
    // width, only bits 15:0 for a 16-bit form.
    EXPECT_EQ(f.mask & (f.ignored | f.fieldBits), 0u) << f.name;
    EXPECT_EQ(f.mask | f.ignored | f.fieldBits, all) << f.name;
    EXPECT_TRUE(f.family && *f.family) << f.name;
  }
}

TEST(ThumbForms, LengthRule) {
  // Entries with a nonzero upper half show that only bits 15:0 decide: 0x1234E800 is 2, but
  // 0xE8001234 is 1.
  const std::pair<uint32_t, uint32_t> cases[] = {
      {0xE800, 2},     {0xEFFF, 2},     {0xF000, 2}, {0xF7FF, 2}, {0xF800, 2}, {0xFFFF, 2},
      {0xE7FF, 1},     {0x0000, 1},     {0xBF00, 1}, {0xE000, 1}, {0xDFFF, 1}, {0x1234E800, 2},
      {0xE8001234, 1}, {0xFFFF0000, 1}, {0x0000F3AF, 2}};
  for (auto [w, len] : cases) EXPECT_EQ(emu__decodeInstrLength_thumbIsa(w), len) << std::hex << w;
  for (uint32_t h = 0; h < 0x10000; ++h) {
    // top is bits 15:11; 0x1D and above, so first halfwords from 0xE800 up, mean two halfwords.
    // For example 0xE7FF has top 0x1C and is 1.
    const uint32_t top = h >> 11;
    ASSERT_EQ(emu__decodeInstrLength_thumbIsa(h), top >= 0x1D ? 2u : 1u) << std::hex << h;
  }
}

// Every halfword: the 16-bit tree gives the one form whose fixed bits and exclusions it
// matches, the undefined-instruction handler for exactly the unallocated words, and ignores
// bits 31:16.
TEST_F(QuietThumb, AllHalfwords) {
  std::vector<const cat::Form*> forms;
  for (const auto& f : cat::kForms)
    if (isT16(f)) forms.push_back(&f);
  std::mt19937 rng(16);
  std::map<std::string, int> perForm;
  for (uint32_t h = 0; h < 0x10000; ++h) {
    const emu_HandlerId id = emu__decodeInstr_thumbIsa_0(h);
    // A random upper half must not change the 16-bit tree's answer.
    ASSERT_EQ(emu__decodeInstr_thumbIsa_0(h | static_cast<uint32_t>(rng()) << 16), id) << std::hex << h;
    // The first halfword of a 32-bit instruction has no 16-bit form, so the 16-bit tree must give
    // the undefined handler.
    if (emu__decodeInstrLength_thumbIsa(h) == 2) {
      ASSERT_EQ(id, emu_H_undefined_thumb) << std::hex << h;
      continue;
    }
    // For a one-halfword instruction the dispatcher must agree with the 16-bit tree.
    ASSERT_EQ(emu__decodeInstr_thumbIsa(h), id) << std::hex << h;
    const cat::Form* owner = nullptr;
    // Brute-force search over every 16-bit form; a second match means two forms overlap.
    for (const cat::Form* f : forms) {
      if (!inForm(*f, h)) continue;
      ASSERT_EQ(owner, nullptr) << std::hex << h << " in " << owner->name << " and " << f->name;
      owner = f;
    }
    // The tree must return the single owner, or the undefined handler when no form owns the
    // halfword.
    ASSERT_EQ(resultName(id), owner ? owner->name : "undefined") << std::hex << h;
    // The unowned halfwords must be exactly those unallocated16 lists.
    ASSERT_EQ(owner == nullptr, unallocated16(h)) << std::hex << h;
    if (owner) ++perForm[owner->name];
  }
  // Every 16-bit form owns at least one halfword.
  EXPECT_EQ(perForm.size(), formCount("t16"));
  // 16 first conditions times 15 nonzero masks; a zero mask is a hint or unallocated instead.
  EXPECT_EQ(perForm["it16"], 240);
  // Top bytes 0xD0 through 0xDD, each with 256 low bytes; 0xDE and 0xDF belong to udf_t1 and
  // svc_t1 in the edge table.
  EXPECT_EQ(perForm["b_t1"], 14 * 256);
  EXPECT_EQ(perForm["bx_t1"], 128);
  EXPECT_EQ(perForm["setend16"], 32);
}

// Every 32-bit form's words decode to it, through its tree and through the dispatcher, whatever
// its fields and the bits the decoder does not test hold; a word that differs in one tested bit
// is not that form.
TEST_F(QuietThumb, Every32BitForm) {
  std::mt19937 rng(32);
  for (const auto& f : cat::kForms) {
    if (!isT32(f)) continue;
    for (int k = 0; k < 24; ++k) {
      // The sample is checked to lie in the form before either decoder is tested.
      const uint32_t w = sampleWord(f, 0, rng);
      ASSERT_TRUE(inForm(f, w)) << f.name;
      // The 32-bit tree must name this form; f.source is printed to locate the form on failure.
      ASSERT_EQ(resultName(emu__decodeInstr_thumbIsa_1(w)), f.name) << std::hex << w << " (" << f.source << ")";
      ASSERT_EQ(emu__decodeInstr_thumbIsa(w), emu__decodeInstr_thumbIsa_1(w)) << std::hex << w;
      // Only fixed bits are flipped, since field and ignored bits must not matter; any one flip
      // must leave the form.
      for (int b = 0; b < 32; ++b) {
        if (f.mask >> b & 1) {
          EXPECT_NE(resultName(emu__decodeInstr_thumbIsa_1(w ^ (1u << b))), f.name)
              << std::hex << w << " bit " << std::dec << b;
        }
      }
    }
  }
}

// The 32-bit tree never answers a form for a word outside that form.
TEST_F(QuietThumb, RandomWordsStayInTheirForms) {
  std::mt19937 rng(3232);
  const uint32_t firsts[] = {0xE800, 0xF000, 0xF800};
  for (int k = 0; k < 400000; ++k) {
    // Bits 15:11 of the first halfword are set to 0xE800, 0xF000 or 0xF800 in turn, so each word
    // has a 32-bit first halfword and the three prefixes share the samples equally.
    const uint32_t w = (static_cast<uint32_t>(rng()) & ~0xF800u) | firsts[k % 3];
    const emu_HandlerId id = emu__decodeInstr_thumbIsa_1(w);
    if (id == emu_H_undefined_thumb) continue;
    // Thumb 32-bit ids sit two above their catalogue index, so kForms[id − 2] is the returned
    // form; only membership is checked, not which of several forms won.
    ASSERT_TRUE(inForm(cat::kForms[id - 2], w)) << std::hex << w << " " << resultName(id);
  }
}

namespace {

struct Edge {
  uint32_t hw1, hw2;  // hw2 is ignored for a 16-bit halfword
  const char* form;   // "undefined" for the Thumb undefined-instruction handler
};

// Words around the boundaries of the classification, grouped by the comments; an "undefined" entry
// is a word that lies between forms.
const Edge kEdges[] = {
    // 16-bit: hints, IT, exception generating, branches
    {0xBF00, 0, "nop16"}, {0xBF30, 0, "wfi16"}, {0xBF10, 0, "yield16"}, {0xBF20, 0, "wfe16"}, {0xBF40, 0, "sev16"},
    {0xBF08, 0, "it16"}, {0xBF50, 0, "undefined"}, {0xBFF0, 0, "undefined"}, {0xBFF1, 0, "it16"},
    {0xDE00, 0, "udf_t1"}, {0xDF00, 0, "svc_t1"}, {0xD000, 0, "b_t1"}, {0xDDFF, 0, "b_t1"}, {0x4778, 0, "bx_t1"},
    {0x477F, 0, "bx_t1"}, {0x47F7, 0, "blx_reg_t1"}, {0xB100, 0, "cbz_t1"}, {0xBBFF, 0, "cbnz_t1"},
    {0xB650, 0, "setend16"}, {0xB640, 0, "setend16"}, {0xB662, 0, "cps_t1"}, {0xB600, 0, "undefined"},
    {0xB680, 0, "undefined"}, {0xB700, 0, "undefined"}, {0xB800, 0, "undefined"}, {0xBA80, 0, "undefined"},
    {0xBE00, 0, "bkpt16"}, {0x0000, 0, "lsl16"}, {0x4600, 0, "movreg_thumb"}, {0x4485, 0, "add_reg_t2"},
    {0xE7FE, 0, "uncondbr16_s"},
    // 32-bit: system, hints and barriers, exception return, exception generating
    {0xF3AF, 0x8000, "cps_t2"}, {0xF3AF, 0x8003, "cps_t2"}, {0xF3BF, 0x8F2F, "cps_t2"}, {0xF3BF, 0x8F4F, "cps_t2"},
    {0xF3AF, 0x8620, "cps_t2"}, {0xF3DE, 0x8F00, "eret32_thumb"}, {0xF3DE, 0x8F04, "subs_pc_lr_t1"},
    {0xF7F0, 0x8000, "smc32_thumb"}, {0xF7F0, 0xA000, "udf32_thumb"}, {0xF7E0, 0x8000, "hvc32_thumb"},
    {0xF7E0, 0xA000, "undefined"}, {0xF3C4, 0x8F00, "bxj32_thumb"}, {0xF380, 0x8800, "msrregapp32_thumb"},
    {0xF380, 0x8900, "msrregsys32_0_thumb"}, {0xF390, 0x8F00, "msrregsys32_3_thumb"},
    {0xF380, 0x8120, "msrbanked32_thumb"}, {0xF3EF, 0x8000, "mrsapp32_thumb"}, {0xF3FF, 0x8000, "mrssys32_thumb"},
    {0xF3E0, 0x8020, "mrsbanked32_thumb"},
    // branches: condition 111x of B T3 is the control space
    {0xF000, 0x8000, "b_t3"}, {0xF340, 0x8000, "b_t3"}, {0xF000, 0x9000, "b_t4"}, {0xF7F0, 0xB000, "b_t4"},
    {0xF000, 0xD000, "bl_imm_t1"}, {0xF000, 0xC000, "blx_imm_t2"}, {0xF000, 0xC001, "blx_imm_t2"},
    {0xF780, 0x8000, "undefined"},
    // coprocessors: only 1010 and 1011 have forms, and no VMOV to or from a scalar
    {0xEE01, 0x0F10, "undefined"}, {0xEE11, 0x0F10, "undefined"}, {0xEE01, 0x0A10, "vmov_from_arm_t1"},
    {0xEE00, 0x0A10, "vmov_from_arm_t1"}, {0xEE40, 0x0A10, "vmov_from_arm_t1"}, {0xEE10, 0x0A10, "vmov_to_arm_t1"},
    {0xEE00, 0x0B10, "undefined"}, {0xEC41, 0x0F10, "undefined"}, {0xEEF1, 0x0A10, "vmrs_t1"},
    {0xEEB1, 0x0A10, "vmrs_t1"}, {0xEEE1, 0x0A10, "vmsr_t1"}, {0xED9F, 0x0E00, "undefined"},
    {0xEE80, 0x0A40, "vdiv_f32_thumb"}, {0xEEA0, 0x0A00, "vfma_f32_thumb"}, {0xEEA0, 0x0B00, "undefined"}, {0xEEB0, 0x0AA0, "vmov_imm_t2_f32"},
    {0xECBD, 0x0B02, "vpop_t1"}, {0xED2D, 0x0A01, "vpush_t2"}, {0xECAD, 0x0B02, "vstm_uw_t1"},
    {0xED6D, 0x0B02, "vpush_t1"}, {0xECFD, 0x0A01, "vpop_t2"}, {0xECF1, 0x0A01, "vldm_uw_t2"},
    // data processing: Rd = 1111 with S, Rn = 1111 of ORR and ORN, the moves and shifts
    {0xEA10, 0x0F00, "test32_thumb"}, {0xEA00, 0x0F00, "andreg32_thumb"}, {0xEA90, 0x0F00, "teq32_thumb"},
    {0xEA80, 0x0F00, "teq32_thumb"}, {0xEA80, 0x0E00, "eor32_thumb"}, {0xEB10, 0x0F00, "cmn32_thumb"},
    {0xEBB0, 0x0F00, "cmp_t3"}, {0xEBA0, 0x0F00, "sub32_thumb"}, {0xEA4F, 0x0001, "mov32_thumb"},
    {0xEA4F, 0x0041, "lsl32_thumb"}, {0xEA4F, 0x0011, "lsr32_thumb"}, {0xEA4F, 0x0021, "asr32_thumb"},
    {0xEA4F, 0x0071, "ror32_thumb"}, {0xEA4F, 0x0031, "rrx32_thumb"}, {0xEA6F, 0x0001, "mvn_reg_t2"},
    {0xEA40, 0x0001, "orr32_thumb"}, {0xEA4F, 0x8001, "mov32_thumb"}, {0xEAC0, 0x0001, "pkhbt32_thumb"},
    {0xEAC0, 0x8001, "undefined"}, {0xEAD0, 0x0001, "undefined"},
    {0xF010, 0x0F00, "tstimm32_thumb"}, {0xF000, 0x0F00, "andimm32_thumb"}, {0xF090, 0x0F00, "teqimm32_thumb"},
    {0xF080, 0x0F00, "eorimm32_thumb"}, {0xF04F, 0x0000, "movimm32_t2"}, {0xF06F, 0x0000, "mvnimm32_t1"},
    {0xF110, 0x0F00, "cmnimm32_thumb"}, {0xF11D, 0x0F00, "cmnimm32_thumb"}, {0xF10D, 0x0000, "add_sp_imm_t3"},
    {0xF100, 0x0000, "add_imm_t3"}, {0xF1B0, 0x0F00, "cmpimm32_thumb"}, {0xF1AD, 0x0000, "sub_imm_t3"},
    {0xF0A0, 0x0000, "undefined"},
    {0xF20F, 0x0000, "adr_imm_t3"}, {0xF20D, 0x0000, "addw_sp_imm_t4"}, {0xF200, 0x0000, "add_imm_t4"},
    {0xF2AF, 0x0000, "adr_imm_t2"}, {0xF2AD, 0x0000, "sub_imm_t4"}, {0xF210, 0x0000, "undefined"},
    {0xF240, 0x0000, "movplainimm32_t3_thumb"}, {0xF250, 0x0000, "movplainimm32_t3_thumb"},
    {0xF2C0, 0x0000, "movtplainimm32_thumb"}, {0xF36F, 0x0000, "bfc32_t1"}, {0xF360, 0x0000, "bfi32_t1"},
    {0xF760, 0x0000, "undefined"}, {0xF320, 0x0000, "ssat16plainimm32_thumb"},
    {0xF320, 0x1000, "ssatplainimm32_1_asr_thumb"}, {0xF300, 0x0000, "ssatplainimm32_lsl_thumb"},
    {0xF310, 0x0000, "ssatplainimm32_lsl_thumb"}, {0xF700, 0x0020, "ssatplainimm32_lsl_thumb"},
    {0xF330, 0x0000, "undefined"}, {0xF3A0, 0x0000, "usat16plainimm32_thumb"}, {0xF340, 0x0000, "sbfx32_thumb"},
    {0xF3C0, 0x0000, "ubfx32_thumb"},
    // loads, stores and hints: Rn = 1111, Rt = 1111, SP with an offset of 4
    {0xF89F, 0x0000, "ldrb_lit_u32_thumb"}, {0xF89F, 0xF000, "pldlitu32_thumb"}, {0xF81F, 0xF000, "pldlit32_thumb"},
    {0xF810, 0xF000, "pld32_thumb"}, {0xF810, 0xFC00, "pld_imm_t2"}, {0xF890, 0xF000, "pld_imm_t1"},
    {0xF810, 0xFB00, "ldrb_imm_uw_t3"}, {0xF810, 0xFE00, "ldrbt32_thumb"}, {0xF830, 0xF000, "pldw32_thumb"},
    {0xF8B0, 0xF000, "pld_w_imm_t1"}, {0xF830, 0xFC00, "pld_w_imm_t2"}, {0xF910, 0xF000, "plireg32_thumb"},
    {0xF990, 0xF000, "pliimm32_32_thumb"}, {0xF910, 0xFC00, "pliimm8_32_thumb"}, {0xF91F, 0xF000, "plilit_32_thumb"},
    {0xF99F, 0xF000, "plilitu_32_thumb"}, {0xF930, 0xF000, "ldrshreg_32_thumb"}, {0xF9B0, 0xF000, "ldrsh_imm_t1"},
    {0xF930, 0xFC00, "ldrsh_imm_p_t2"}, {0xF93F, 0xF000, "ldrshlit_32_thumb"}, {0xF85F, 0x0000, "ldr_lit_t2"},
    {0xF8DF, 0xF000, "ldr_u_lit_t2"}, {0xF810, 0x0800, "undefined"}, {0xF810, 0x0040, "undefined"},
    {0xF80F, 0x0000, "undefined"}, {0xF88F, 0x0000, "undefined"}, {0xF84D, 0x0D04, "push_t3"},
    {0xF84D, 0x0D08, "str_imm_t4_pw"}, {0xF84C, 0x0D04, "str_imm_t4_pw"}, {0xF85D, 0x0B04, "pop_t3"},
    {0xF85D, 0x0B08, "ldr_imm_uw_t4"}, {0xF8E0, 0x0000, "str_imm_t3"}, {0xF860, 0x0000, "undefined"},
    {0xF840, 0x00C0, "str_reg_t2"}, {0xF850, 0x00C0, "ldr_reg_t2"}, {0xF810, 0x00C0, "undefined"},
    {0xE950, 0x0000, "ldrd_imm_p_t1"}, {0xE9DF, 0x0000, "ldrd_lit_pu_t1"}, {0xE8F0, 0x0000, "ldrd_imm_uw_t1"},
    {0xE8D0, 0xF000, "tbb_thumb"}, {0xE8D0, 0x0010, "tbh_thumb"}, {0xE850, 0x0F00, "ldrex_thumb"},
    {0xE850, 0x0E00, "undefined"}, {0xE8D0, 0x0F4F, "ldrexb_thumb"}, {0xE8C0, 0x0F45, "strexb_thumb"},
    // load and store multiple
    {0xE92D, 0x4000, "push_t2"}, {0xE92E, 0x4000, "stmdb_t1"}, {0xE90D, 0x4000, "stmdb_t1"},
    {0xE8BD, 0x8000, "pop_t2"}, {0xE89D, 0x8000, "ldm_t2"}, {0xE8AD, 0x0001, "stm_t2"}, {0xE82D, 0xC013, "srs_t1"},
    {0xE9AD, 0xC013, "srs_t2"}, {0xE810, 0xC000, "rfe_t1"}, {0xE990, 0xC000, "rfe_t2"},
    // register data processing, multiplies and divides
    {0xFA90, 0xF080, "rev_thumb"}, {0xFA90, 0x0080, "undefined"}, {0xFAB0, 0x0080, "clz_thumb"},
    {0xFAB1, 0xF082, "clz_thumb"}, {0xFA0F, 0xF080, "sxth_32_thumb"}, {0xFA00, 0xF080, "sxtah_32_thumb"},
    {0xFA00, 0xF0C0, "sxtah_32_thumb"}, {0xFA60, 0xF080, "undefined"}, {0xFA00, 0xF000, "lslreg_32_thumb"},
    {0xFA00, 0x0070, "lslreg_32_thumb"}, {0xFA90, 0xF000, "sadd16_thumb"}, {0xFA90, 0xF030, "undefined"},
    {0xFB00, 0xF000, "mul_thumb"}, {0xFB00, 0x1000, "mla_thumb"}, {0xFB00, 0xF010, "mls_thumb"},
    {0xFB60, 0xF000, "smmls_thumb"}, {0xFB70, 0xF000, "usad8_thumb"}, {0xFB90, 0xF0F0, "thumb_sdiv"},
    {0xFB90, 0x00F0, "thumb_sdiv"}, {0xFBB0, 0x00F0, "thumb_udiv"}, {0xFBE0, 0x0060, "umaal_thumb"},
    {0xFBC0, 0x00B0, "smlaltt_t1"}, {0xFBC0, 0x00E0, "undefined"}};

}  // namespace

TEST_F(QuietThumb, EdgeWords) {
  for (const Edge& e : kEdges) {
    // The length is decided by the first halfword alone; a 16-bit entry's hw2 is dropped, so its
    // word is just the halfword.
    const bool wide = emu__decodeInstrLength_thumbIsa(e.hw1) == 2;
    const uint32_t w = wide ? word(e.hw1, e.hw2) : e.hw1;
    EXPECT_EQ(resultName(emu__decodeInstr_thumbIsa(w)), e.form) << std::hex << e.hw1 << " | " << e.hw2;
    // the two trees themselves: the 16-bit tree ignores bits 31:16
    if (wide) {
      EXPECT_EQ(resultName(emu__decodeInstr_thumbIsa_1(w)), e.form) << std::hex << w;
    } else {
      // A nonzero upper-half pattern shows the 16-bit tree ignores bits 31:16.
      EXPECT_EQ(resultName(emu__decodeInstr_thumbIsa_0(w | 0xA5A50000u)), e.form) << std::hex << w;
    }
  }
  // the first-level unallocated paths of the trees
  EXPECT_EQ(emu__decodeInstr_thumbIsa_0(0xE800), emu_H_undefined_thumb);
  EXPECT_EQ(emu__decodeInstr_thumbIsa_0(0xF000), emu_H_undefined_thumb);
  // The first halfword here, 0xBF00, is a 16-bit hint, so the 32-bit tree finds no form.
  EXPECT_EQ(emu__decodeInstr_thumbIsa_1(0xF3AFBF00), emu_H_undefined_thumb);
  // a 32-bit first halfword is decoded by the 32-bit tree whatever bits 31:16 hold
  EXPECT_EQ(resultName(emu__decodeInstr_thumbIsa(0x0000F7F0)), "undefined");
  EXPECT_EQ(resultName(emu__decodeInstr_thumbIsa(0x8000F7F0)), "smc32_thumb");
  EXPECT_EQ(resultName(emu__decodeInstr_thumbIsa(0x0F10EE00)), "undefined");
  EXPECT_EQ(resultName(emu__decodeInstr_thumbIsa(0x0A10EE00)), "vmov_from_arm_t1");
}
