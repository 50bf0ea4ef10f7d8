// Thumb operand-field extractors: which forms have them, the telling layouts (split
// immediates, register numbers by precision, the extractors of bits a form's encoding lacks),
// and the 16-bit forms' indifference to bits 31:16.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>

#include "DecodeSupport.h"

using namespace decodetest;

namespace {

// Any form not tagged A32 counts as Thumb here, whatever its isa string.
bool isThumb(const cat::Form& f) { return !isA32(f); }

// True as soon as any field has an unsigned or a signed getter.
bool hasExtractors(const cat::Form& f) {
  for (int i = 0; i < f.nfields; ++i)
    if (f.fields[i].getU || f.fields[i].getS) return true;
  return false;
}

}  // namespace

TEST(ThumbFields, FormsAndCounts) {
  // The exact set of Thumb forms that have no extractor at all; comparing whole sets catches both
  // an extractor that appears and one that is lost.
  const std::set<std::string> withoutExtractors = {
      "nop16", "wfi16", "yield16", "wfe16", "sev16", "bkpt16", "cps_t1", "setend16", "smc32_thumb", "udf32_thumb",
      "strbt_thumb", "strht", "rev_thumb", "rev16_thumb", "revsh_thumb", "ldrex_thumb", "ldrexb_thumb",
      "ldrexh_thumb", "ldrexd_thumb", "strex_thumb", "strexb_thumb", "strexh_thumb", "strexd_thumb",
      "ldrshlit_32_thumb", "ldrshulit_32_thumb", "pldlit32_thumb", "pldlitu32_thumb", "mrsapp32_thumb",
      "mrssys32_thumb", "mrsbanked32_thumb", "msrregapp32_thumb", "msrregsys32_0_thumb", "msrregsys32_1_thumb",
      "msrregsys32_2_thumb", "msrregsys32_3_thumb", "msrbanked32_thumb"};
  // A form has an extractor for every field or for none.
  std::set<std::string> without, signedOnes;
  // For each form, n counts the fields that have a getter, and each signed field is recorded as
  // form_field.
  for (const auto& f : cat::kForms) {
    int n = 0;
    for (int i = 0; i < f.nfields; ++i) {
      const cat::Field& fld = f.fields[i];
      if (!fld.getU && !fld.getS) continue;
      ++n;
      if (fld.isSigned) signedOnes.insert(std::string(f.name) + "_" + fld.name);
    }
    // The all-or-none rule: a form with only some fields covered fails here.
    EXPECT_TRUE(n == 0 || n == f.nfields) << f.name;
    // Only Thumb forms feed this set; A32 forms are held just to the all-or-none rule.
    if (isThumb(f) && !n) without.insert(f.name);
  }
  EXPECT_EQ(without, withoutExtractors);
  // The signed fields expected across all forms, A32 ones included.
  EXPECT_EQ(signedOnes, (std::set<std::string>{"b_imm24", "bl_imm24", "blx_imm_a2_imm25", "b_t1_imm8",
                                               "uncondbr16_s_imm11"}));
}

// A 16-bit form reads its fields from bits 15:0 only.
TEST(ThumbFields, SixteenBitFormsIgnoreTheUpperHalf) {
  // A fixed seed, so a failure repeats with the same words.
  std::mt19937 rng(17);
  for (const auto& f : cat::kForms) {
    // Only 16-bit forms with extractors; each field is probed with 16 random words.
    if (std::string_view(f.isa) != "t16" || !hasExtractors(f)) continue;
    for (int i = 0; i < f.nfields; ++i) {
      const cat::Field& fld = f.fields[i];
      for (int k = 0; k < 16; ++k) {
        const uint32_t w = static_cast<uint32_t>(rng());
        if (fld.isSigned) {
          // Clearing bits 31:16 must not change the result, so no upper-half bit reaches a 16-bit
          // extractor.
          ASSERT_EQ(fld.getS(w), fld.getS(w & 0xFFFF)) << f.name << "_" << fld.name;
        } else {
          ASSERT_EQ(fld.getU(w), fld.getU(w & 0xFFFF)) << f.name << "_" << fld.name;
        }
      }
    }
  }
}

TEST(ThumbFields, TellingValues) {
  // branch offsets: signed 16-bit forms, unsigned pieces in the 32-bit forms
  EXPECT_EQ(emu__getField_uncondbr16_s_imm11_s(0x0400), -1024);
  EXPECT_EQ(emu__getField_uncondbr16_s_imm11_s(0x03FF), 1023);
  // The 8-bit field 0xFF sign-extends to −1, while 0x7F stays 127.
  EXPECT_EQ(emu__getField_b_t1_imm8_s(0x00FF), -1);
  EXPECT_EQ(emu__getField_b_t1_imm8_s(0x007F), 127);
  EXPECT_EQ(emu__getField_b_t1_cond_u(0xD500), 5u);
  // 0x15555 has 17 bits, more than either halfword's piece holds, so the value joins bits of both
  // halfwords.
  EXPECT_EQ(emu__getField_b_t3_imm17_u(0x0555002A), 0x15555u);
  EXPECT_EQ(emu__getField_b_t3_cond_u(0x03C0), 0xFu);
  EXPECT_EQ(emu__getField_b_t3_s_u(0x0400), 1u);
  // J1 and J2 are single bits of the second halfword, at bits 29 and 27 of the word.
  EXPECT_EQ(emu__getField_b_t3_J1_u(0x20000000), 1u);
  EXPECT_EQ(emu__getField_b_t3_J2_u(0x08000000), 1u);
  // The ten low bits of the first halfword are placed at bit 11 upward: 0x3FF << 11 = 0x1FF800.
  EXPECT_EQ(emu__getField_b_t4_imm21_u(0x000003FF), 0x1FF800u);
  EXPECT_EQ(emu__getField_bl_imm_t1_imm21_u(0x07FF0000), 0x7FFu);
  // The same eleven upper-half bits give only 0x3FF, so one of them is not part of the value, and
  // the first halfword's ten bits land at bit 10: 0x3FF << 10 = 0xFFC00.
  EXPECT_EQ(emu__getField_blx_imm_t2_imm20_u(0x07FF0000), 0x3FFu);
  EXPECT_EQ(emu__getField_blx_imm_t2_imm20_u(0x000003FF), 0xFFC00u);
  // Bit 9 supplies the top bit and bits 7:3 the rest: 0x02F8 sets all six, and 0x0200 alone gives
  // 0x20.
  EXPECT_EQ(emu__getField_cbz_t1_imm6_u(0x02F8), 0x3Fu);
  EXPECT_EQ(emu__getField_cbz_t1_imm6_u(0x0200), 0x20u);
  EXPECT_EQ(emu__getField_cbnz_t1_Rn_u(0xBB07), 7u);
  // split immediates, first range high
  EXPECT_EQ(emu__getField_adc_imm_t1_imm12_u(0x70FF0400), 0xFFFu);
  // Bits 14:12 of the second halfword (5) go to bits 10:8, and its low byte 0xCD stays at the
  // bottom.
  EXPECT_EQ(emu__getField_adc_imm_t1_imm12_u(0x50CD0000), 0x5CDu);
  // Traced: imm4 0xA from the first halfword at the top, its bit 10 as bit 11, then 5 from bits
  // 14:12 and 0xCD, so 0xA000 | 0x800 | 0x500 | 0xCD = 0xADCD.
  EXPECT_EQ(emu__getField_movplainimm32_t3_thumb_imm16_u(0x50CD040A), 0xADCDu);
  EXPECT_EQ(emu__getField_movtplainimm32_thumb_imm16_u(0x0000000F), 0xF000u);
  // The first halfword's low nibble becomes the top four bits and the second halfword's low twelve
  // bits the rest.
  EXPECT_EQ(emu__getField_hvc32_thumb_imm16_u(0x0ABC000D), 0xDABCu);
  // Bits 14:12 and 7:6 of the second halfword join into the five-bit value.
  EXPECT_EQ(emu__getField_andreg32_thumb_imm5_u(0x70C00000), 0x1Fu);
  EXPECT_EQ(emu__getField_andreg32_thumb_type_u(0x00300000), 3u);
  EXPECT_EQ(emu__getField_andreg32_thumb_s_u(0x00000010), 1u);
  EXPECT_EQ(emu__getField_ldr_imm_t3_imm12_u(0x0FFF0000), 0xFFFu);
  EXPECT_EQ(emu__getField_ldr_reg_t2_imm2_u(0x00300000), 3u);
  EXPECT_EQ(emu__getField_sbfx32_thumb_imm5_u(0x30C00000), 0xFu);
  EXPECT_EQ(emu__getField_sbfx32_thumb_widthm1_u(0x001F0000), 0x1Fu);
  EXPECT_EQ(emu__getField_ssat16plainimm32_thumb_sat_imm_u(0x000F0000), 0xFu);
  EXPECT_EQ(emu__getField_sxtah_32_thumb_rotate_u(0x00300000), 3u);
  EXPECT_EQ(emu__getField_vmov_imm_t2_f32_imm8_u(0x000B000A), 0xABu);
  // registers: 16-bit high and low forms, 32-bit hw2 positions
  EXPECT_EQ(emu__getField_add_reg_t2_Rdn_u(0x0085), 13u);
  EXPECT_EQ(emu__getField_add_reg_t2_Rm_u(0x0078), 15u);
  EXPECT_EQ(emu__getField_movreg_thumb_Rd_u(0x0087), 15u);
  EXPECT_EQ(emu__getField_cmp_t2_Rdn_u(0x0080), 8u);
  EXPECT_EQ(emu__getField_mul_t1_Rdm_u(0x0007), 7u);
  // The 32-bit forms take these registers from the second halfword: Rt from bits 31:28 of the
  // word, Rt2 from bits 27:24.
  EXPECT_EQ(emu__getField_strd_imm_p_t1_Rt_u(0xA0000000), 10u);
  EXPECT_EQ(emu__getField_strd_imm_p_t1_Rt2_u(0x0B000000), 11u);
  EXPECT_EQ(emu__getField_thumb_smull_RdLo_u(0xC0000000), 12u);
  EXPECT_EQ(emu__getField_thumb_smull_RdHi_u(0x0D000000), 13u);
  EXPECT_EQ(emu__getField_mla_thumb_Ra_u(0xE0000000), 14u);
  EXPECT_EQ(emu__getField_mla_thumb_Rm_u(0x00090000), 9u);
  EXPECT_EQ(emu__getField_rbit_thumb_Rn_u(0x00000003), 3u);
  EXPECT_EQ(emu__getField_rbit_thumb_Rm_u(0x00040000), 4u);
  EXPECT_EQ(emu__getField_vmov_from_arm_two_regs_t1_Rt2_u(0x00000005), 5u);
  EXPECT_EQ(emu__getField_vmrs_t1_reg_u(0x00000008), 8u);
  // register lists
  EXPECT_EQ(emu__getField_ldm_t2_register_list_u(0xFFFF0000), 0x1FFFu);
  EXPECT_EQ(emu__getField_ldm_t2_P_u(0x80000000), 1u);
  EXPECT_EQ(emu__getField_ldm_t2_M_u(0x40000000), 1u);
  EXPECT_EQ(emu__getField_ldm_t2_W_u(0x00000020), 1u);
  EXPECT_EQ(emu__getField_pop_t2_p_u(0x80000000), 1u);
  EXPECT_EQ(emu__getField_pop_t2_m_u(0x40000000), 1u);
  EXPECT_EQ(emu__getField_push_t2_M_u(0x40000000), 1u);
  EXPECT_EQ(emu__getField_push_t1_M_P_u(0x0100), 1u);
  // CPS fields
  EXPECT_EQ(emu__getField_cps_t2_imod_u(0x06000000), 3u);
  EXPECT_EQ(emu__getField_cps_t2_M_u(0x01000000), 1u);
  EXPECT_EQ(emu__getField_cps_t2_A_u(0x00800000), 1u);
  EXPECT_EQ(emu__getField_cps_t2_I_u(0x00400000), 1u);
  EXPECT_EQ(emu__getField_cps_t2_F_u(0x00200000), 1u);
  EXPECT_EQ(emu__getField_cps_t2_mode_u(0x001F0000), 0x1Fu);
  // firstcond comes from bits 7:4 and mask from bits 3:0.
  EXPECT_EQ(emu__getField_it16_firstcond_u(0x00A0), 0xAu);
  EXPECT_EQ(emu__getField_it16_mask_u(0x0008), 8u);
}

// Single-precision numbers are Vd:D, Vn:N, Vm:M; double-precision D:Vd, N:Vn, M:Vm; each
// operand of a conversion in its own precision.
TEST(ThumbFields, FloatingPointRegisterNumbers) {
  // Vd is 1 in bits 15:12 of the second halfword and D is bit 6 of the first: single precision
  // gives Vd:D = 0b11 = 3, double precision gives D:Vd = 16 + 1 = 17.
  EXPECT_EQ(emu__getField_vadd_f32_thumb_Vd_u(0x10000040), 3u);
  EXPECT_EQ(emu__getField_vadd_f64_thumb_Vd_u(0x10000040), 17u);
  // Vn is 1 in bits 3:0 of the first halfword and N is bit 7 of the second: 3 single, 17 double.
  EXPECT_EQ(emu__getField_vadd_f32_thumb_Vn_u(0x00800001), 3u);
  EXPECT_EQ(emu__getField_vadd_f64_thumb_Vn_u(0x00800001), 17u);
  // Vm is 1 in bits 3:0 of the second halfword and M is its bit 5: 3 single, 17 double.
  EXPECT_EQ(emu__getField_vadd_f32_thumb_Vm_u(0x00210000), 3u);
  EXPECT_EQ(emu__getField_vadd_f64_thumb_Vm_u(0x00210000), 17u);
  // In this conversion Vd is read in single precision and Vm in double.
  EXPECT_EQ(emu__getField_vcvt_f64_i32_round_fpscr_thumb_Vd_u(0x10000040), 3u);
  EXPECT_EQ(emu__getField_vcvt_f64_i32_round_fpscr_thumb_Vm_u(0x00210000), 17u);
  // These conversions read the other way round: Vd in double and Vm in single.
  EXPECT_EQ(emu__getField_vcvt_i32_f64_thumb_Vd_u(0x10000040), 17u);
  EXPECT_EQ(emu__getField_vcvt_i32_f64_thumb_Vm_u(0x00210000), 3u);
  EXPECT_EQ(emu__getField_vcvt_f32_to_f64_thumb_Vd_u(0x10000040), 17u);
  EXPECT_EQ(emu__getField_vcvt_f32_to_f64_thumb_Vm_u(0x00210000), 3u);
  EXPECT_EQ(emu__getField_vcvt_fix_to_fp_f32_s16_t1_Vd_u(0x10000040), 3u);
  EXPECT_EQ(emu__getField_vcvt_fp_to_fix_f64_u32_t1_Vd_u(0x10000040), 17u);
  // Bits 3:0 of the second halfword are the top four and its bit 5 the lowest: 0xF << 1 | 1 =
  // 0x1F, and 1 << 1 = 2.
  EXPECT_EQ(emu__getField_vcvt_fix_to_fp_f32_s16_t1_imm5_u(0x002F0000), 0x1Fu);
  EXPECT_EQ(emu__getField_vcvt_fix_to_fp_f32_s16_t1_imm5_u(0x00010000), 2u);
  // The t1 list forms number Vd as double precision, the t2 form as single.
  EXPECT_EQ(emu__getField_vldm_u_t1_Vd_u(0x10000040), 17u);
  EXPECT_EQ(emu__getField_vstm_u_t1_Vd_u(0x10000040), 17u);
  EXPECT_EQ(emu__getField_vldm_u_t2_Vd_u(0x10000040), 3u);
  EXPECT_EQ(emu__getField_vmov_from_arm_t1_Vn_u(0x00800001), 3u);
  EXPECT_EQ(emu__getField_vmov_to_arm_double_t1_Vm_u(0x00210000), 17u);
  EXPECT_EQ(emu__getField_vmov_to_arm_two_regs_t1_Vm_u(0x00210000), 3u);
  EXPECT_EQ(emu__getField_vcmpzero_f32_thumb_Vm_u(0x00210000), 3u);
}

// Extractors of bits that the form's own encoding does not give a field.
TEST(ThumbFields, ExtractorsOfOtherBits) {
  // Only bit 10 of the first halfword and bit 5 of the second reach this extractor, landing at
  // bits 11 and 5.
  EXPECT_EQ(emu__getField_bfc32_t1_imm12_u(0x00200400), 0x820u);
  // Clearing exactly those two bits from an all-ones word gives 0, and all ones gives 0x820, so no
  // other bit contributes.
  EXPECT_EQ(emu__getField_bfi32_t1_imm12_u(0xFFDFFBFF), 0u);
  EXPECT_EQ(emu__getField_bfi32_t1_imm12_u(0xFFFFFFFF), 0x820u);
  // Bits 28:21 give the value 0x1FE0.
  EXPECT_EQ(emu__getField_srs_t1_register_list_u(0x1FE00000), 0x1FE0u);
  // With every other bit set, the list reads 0, so those eight bits are all it uses.
  EXPECT_EQ(emu__getField_srs_t2_register_list_u(0xE01FFFFF), 0u);
  EXPECT_EQ(emu__getField_srs_t1_M_u(0x40000000), 1u);
  // Every bit but bit 30 set reads 0, so M is bit 30 alone.
  EXPECT_EQ(emu__getField_srs_t2_M_u(0xBFFFFFFF), 0u);
  EXPECT_EQ(emu__getField_srs_t1_mode_u(0x00130000), 0x13u);
  EXPECT_EQ(emu__getField_srs_t1_W_u(0x00000020), 1u);
  // Bits 3:0 of the first halfword and bits 10:8 of the second give 0x7F00; the complementary word
  // reads 0.
  EXPECT_EQ(emu__getField_eret32_thumb_imm17_u(0x0700000F), 0x7F00u);
  EXPECT_EQ(emu__getField_eret32_thumb_imm17_u(0xF8FFFFF0), 0u);
  EXPECT_EQ(emu__getField_eret32_thumb_J1_u(0x20000000), 1u);
  EXPECT_EQ(emu__getField_eret32_thumb_J2_u(0x08000000), 1u);
  EXPECT_EQ(emu__getField_bxj32_thumb_J1_u(0x20000000), 1u);
  EXPECT_EQ(emu__getField_bxj32_thumb_J2_u(0xF7FFFFFF), 0u);
  // All eleven upper-half bits and the first halfword's low nibble give 0x7FFF; bit 2 of the first
  // halfword lands at bit 13.
  EXPECT_EQ(emu__getField_bxj32_thumb_imm17_u(0x07FF000F), 0x7FFFu);
  EXPECT_EQ(emu__getField_bxj32_thumb_imm17_u(0x00000004), 0x2000u);
  EXPECT_EQ(emu__getField_rfe_t1_M_u(0x40000000), 1u);
  EXPECT_EQ(emu__getField_rfe_t2_M_u(0x40000000), 1u);
  EXPECT_EQ(emu__getField_rfe_t1_W_u(0x00000020), 1u);
  // Every bit but bit 5 set reads 0.
  EXPECT_EQ(emu__getField_rfe_t2_W_u(0xFFFFFFDF), 0u);
  // The t1 list is drawn from the second halfword only, as with ldm_t2; the t2 list reads 0 from a
  // first halfword of all ones.
  EXPECT_EQ(emu__getField_rfe_t1_register_list_u(0xFFFF0000), 0x1FFFu);
  EXPECT_EQ(emu__getField_rfe_t2_register_list_u(0x0000FFFF), 0u);
  EXPECT_EQ(emu__getField_rfe_t1_Rn_u(0x0000000D), 13u);
}

// The Thumb fetch, length rule and decoders are exported under their C names (the extractors are
// checked with the A32 ones).
TEST(ThumbFields, DecodersExportedFromThePlugin) {
  // The plugin is opened by path and each symbol is looked up by its unmangled C name; a null
  // lookup means the symbol is not exported.
  void* lib = dlopen(OXLE_PLUGIN_PATH, RTLD_LAZY);
  ASSERT_NE(lib, nullptr) << dlerror();
  for (const char* name : {"emu__fetchInst_thumbIsa", "emu__decodeInstrLength_thumbIsa", "emu__decodeInstr_thumbIsa",
                           "emu__decodeInstr_thumbIsa_0", "emu__decodeInstr_thumbIsa_1"})
    EXPECT_NE(dlsym(lib, name), nullptr) << name;
  // Nothing from the library is called, so the handle is released right after the lookups.
  dlclose(lib);
}
