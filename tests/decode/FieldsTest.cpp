// Operand-field extractors: each field follows exactly its bits, signed fields sign-extend,
// and every extractor is exported from the plug-in under its C name.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "DecodeSupport.h"

using namespace decodetest;

namespace {

// The value of a field computed bit by bit from its ranges.
uint64_t fieldValue(const cat::Field& fld, uint32_t w, int* width) {
  // The ranges are read in order, the first giving the most significant bits. A range with hi
  // below zero is padding: it appends lo zero bits. For example, v = 0b101 followed by a padding
  // range with lo = 1 gives 0b1010, and the width grows by one.
  uint64_t v = 0;
  int n = 0;
  for (int r = 0; r < fld.nranges; ++r) {
    const cat::Range& rg = fld.ranges[r];
    if (rg.hi < 0) {
      v <<= rg.lo;
      n += rg.lo;
      continue;
    }
    // Bits are read from hi down to lo, so each new bit is shifted in below the ones already
    // taken.
    for (int b = rg.hi; b >= rg.lo; --b) {
      v = v << 1 | (w >> b & 1);
      ++n;
    }
  }
  *width = n;
  return v;
}

// Picks the signed or unsigned extractor by the field's kind and widens both to int64_t, so they
// compare in one type with expected().
int64_t extract(const cat::Field& fld, uint32_t w) {
  return fld.isSigned ? static_cast<int64_t>(fld.getS(w)) : static_cast<int64_t>(fld.getU(w));
}

// Two's-complement sign extension at the computed width. For example, width 24 and v = 0xFFFFFF:
// the top bit is set, so the result is 0xFFFFFF − 0x1000000 = −1, which is what TellingValues
// expects of b_imm24.
int64_t expected(const cat::Field& fld, uint32_t w) {
  int width;
  uint64_t v = fieldValue(fld, w, &width);
  // A zero width is skipped so that width − 1 is never used as a negative shift.
  if (fld.isSigned && width && (v >> (width - 1) & 1)) return static_cast<int64_t>(v) - (int64_t{1} << width);
  return static_cast<int64_t>(v);
}

}  // namespace

TEST(Fields, NamesAndCounts) {
  // Every field name any form may use; a name outside this set means a new kind of field that the
  // tests do not know.
  const std::set<std::string> known = {
      "Rn", "Rd", "Rm", "Rt", "Rt2", "Rs", "Ra", "RdHi", "RdLo", "Rdn", "Rdm", "Rn_ssat", "reg", "Vd", "Vn", "Vm",
      "imm2", "imm3", "imm5", "imm6", "imm7", "imm8", "imm11", "imm12", "imm16", "imm17", "imm20", "imm21", "imm24",
      "imm25", "imm4h", "imm4l", "imm16hvc", "imm16bkpt", "imm5_ssat", "offset8", "shift_size", "rotate",
      "rotate_xtab", "sat_imm", "sat16_imm", "lsb", "msb", "widthm1", "cond", "firstcond", "mask", "type", "sh", "s",
      "op", "u", "U", "P", "p", "W", "M", "m", "M_P", "R", "E", "A", "I", "F", "AIF", "imod", "mode", "option", "J1",
      "J2", "coproc", "opc1", "opc2", "CRd", "CRn", "CRm", "register_list"};
  // A set drops repeated literals, so the count catches a duplicate or a lost name in the list
  // above.
  ASSERT_EQ(known.size(), 77u);
  // Every A32 form but the ones listed has fields, each with its extractor; the signed ones are
  // the branch offsets.
  std::set<std::string> withoutFields, signedOnes;
  // Names are checked on every form in the catalogue; the remaining checks apply to the A32 forms
  // alone.
  for (const auto& f : cat::kForms) {
    for (int i = 0; i < f.nfields; ++i) EXPECT_TRUE(known.count(f.fields[i].name)) << f.name << " " << f.fields[i].name;
    if (!isA32(f)) continue;
    if (f.nfields == 0) withoutFields.insert(f.name);
    for (int i = 0; i < f.nfields; ++i) {
      const cat::Field& fld = f.fields[i];
      // The pointer that must be present follows the field's signedness: getS for signed fields,
      // getU for the others.
      EXPECT_TRUE(fld.isSigned ? fld.getS != nullptr : fld.getU != nullptr) << f.name << " " << fld.name;
      // Keys take the form "form_field", such as "b_imm24", to compare with the expected set
      // below.
      if (fld.isSigned) signedOnes.insert(std::string(f.name) + "_" + fld.name);
    }
    // A form's condition kind is "cond" exactly when it carries a cond field; uncond and
    // fixed-1110 forms must not have one.
    bool conditional = std::string(f.cond) == "cond";
    bool hasCond = false;
    for (int i = 0; i < f.nfields; ++i) hasCond |= std::string(f.fields[i].name) == "cond";
    EXPECT_EQ(hasCond, conditional) << f.name;
  }
  EXPECT_EQ(withoutFields, std::set<std::string>{"clrex"});
  EXPECT_EQ(signedOnes, (std::set<std::string>{"b_imm24", "bl_imm24", "blx_imm_a2_imm25"}));
}

// Every bit of a field moves its own bit of the value; no other bit of the word changes it.
TEST(Fields, EachFieldFollowsItsBits) {
  // For each field, 8 words are checked: all zeros, all ones and six random ones. Each word is
  // also checked with every one of its 32 bits flipped, so a bit the extractor reads without
  // owning it, or owns without reading it, changes only one side of the comparison.
  std::mt19937 rng(5);
  for (const auto& f : cat::kForms)
    for (int i = 0; i < f.nfields; ++i) {
      const cat::Field& fld = f.fields[i];
      // Fields whose form supplies no extractor cannot be checked against their ranges.
      if (!fld.getU && !fld.getS) continue;  // a form whose fields have no extractors
      for (int k = 0; k < 8; ++k) {
        uint32_t w = static_cast<uint32_t>(rng());
        if (k == 0) w = 0;
        if (k == 1) w = 0xFFFFFFFFu;
        // ASSERT stops at the first failing field, since the 32 flips that follow would fail in
        // the same way.
        ASSERT_EQ(extract(fld, w), expected(fld, w)) << f.name << "_" << fld.name << " " << std::hex << w;
        for (int b = 0; b < 32; ++b) {
          uint32_t v = w ^ (1u << b);
          ASSERT_EQ(extract(fld, v), expected(fld, v)) << f.name << "_" << fld.name << " " << std::hex << v;
        }
      }
    }
}

TEST(Fields, TellingValues) {
  // All 24 bits set read as −1, so the field is sign-extended from bit 23.
  EXPECT_EQ(emu__getField_b_imm24_s(0x00FFFFFF), -1);
  // Bit 23 alone gives −2^23 = −8388608; the bits above the field (0xEA) do not take part.
  EXPECT_EQ(emu__getField_b_imm24_s(0xEA800000), -8388608);
  EXPECT_EQ(emu__getField_bl_imm24_s(0x00000005), 5);
  // For imm25: all 25 bits set give −1, bit 24 alone gives 1, and bit 0 alone gives 2. So bit 24
  // is the lowest bit of the value, with bits 23:0 above it.
  EXPECT_EQ(emu__getField_blx_imm_a2_imm25_s(0x01FFFFFF), -1);
  EXPECT_EQ(emu__getField_blx_imm_a2_imm25_s(0x01000000), 1);
  EXPECT_EQ(emu__getField_blx_imm_a2_imm25_s(0x00000001), 2);
  // An unsigned 24-bit field: all ones stay 0xFFFFFF, and the condition bits are dropped.
  EXPECT_EQ(emu__getField_Svc_imm24_u(0xEFFFFFFF), 0xFFFFFFu);
  // register numbers: single precision Vd:D, double precision D:Vd
  EXPECT_EQ(emu__getField_vldm_u_a1_Vd_u(0x00401000), 17u);
  // 0x00401000 sets bit 22 (D) and 1 in bits 15:12. Read as D:Vd this is 16 + 1 = 17, while Vd:D
  // gives 2 + 1 = 3. With D clear, both readings are 1.
  EXPECT_EQ(emu__getField_vldm_u_a1_Vd_u(0x00001000), 1u);
  EXPECT_EQ(emu__getField_vstm_u_a1_Vd_u(0x00401000), 17u);
  EXPECT_EQ(emu__getField_vstm_u_a1_Vd_u(0x00001000), 1u);
  // The a2 (single-precision) vldm gives 3 for the same word, so it reads Vd:D.
  EXPECT_EQ(emu__getField_vldm_u_a2_Vd_u(0x00401000), 3u);
  EXPECT_EQ(emu__getField_vstr_a1_Vd_u(0x00401000), 17u);
  EXPECT_EQ(emu__getField_vcvt_s32_f64_Vd_u(0x00401000), 3u);
  // 0x00000021 sets bit 5 (M) and 1 in bits 3:0, giving M:Vm = 17 or Vm:M = 3. The
  // double-precision source of vcvt_s32_f64 reads 17, while its single-precision destination above
  // read 3.
  EXPECT_EQ(emu__getField_vcvt_s32_f64_Vm_u(0x00000021), 17u);
  EXPECT_EQ(emu__getField_vcvt32to64_Vd_u(0x00401000), 17u);
  EXPECT_EQ(emu__getField_vcvt32to64_Vm_u(0x00000021), 3u);
  // 0x00010080 sets bit 7 (N) and 1 in bits 19:16. The single-precision vadd32 gives Vn:N = 3, and
  // vadd64 gives N:Vn = 17.
  EXPECT_EQ(emu__getField_vadd32_Vn_u(0x00010080), 3u);
  EXPECT_EQ(emu__getField_vadd64_Vn_u(0x00010080), 17u);
  EXPECT_EQ(emu__getField_VMovARMCoreSinglePrec_Vn_u(0x00010080), 3u);
  EXPECT_EQ(emu__getField_VMovARMCoreScalar_Vd_u(0x00010080), 17u);
  EXPECT_EQ(emu__getField_VMovARMCoreTwoSinglePrec_Vm_u(0x00000021), 3u);
  EXPECT_EQ(emu__getField_VMovTwoARMCoreTwoSinglePrec_Vm_u(0x00000021), 17u);
  // split immediates, first range high
  EXPECT_EQ(emu__getField_movw_imm16_u(0x000A0BCD), 0xABCDu);
  // Bits 11:8 (0xA) come first, then bits 3:0 (0xB), giving 0xAB.
  EXPECT_EQ(emu__getField_ldrdimm_offset8_u(0x00000A0B), 0xABu);
  // Bits 19:8 (0xABC) come first, then bits 3:0 (0xD); bits 7:4 are not part of the value.
  EXPECT_EQ(emu__getField_Udf_imm16_u(0xE7FABC0D), 0xABCDu);
  EXPECT_EQ(emu__getField_Hvc_imm16hvc_u(0xE14ABC7D), 0xABCDu);
  EXPECT_EQ(emu__getField_bkpt_imm16bkpt_u(0xE12ABC7D), 0xABCDu);
  EXPECT_EQ(emu__getField_vmov_imm_a1_imm4h_u(0x000A0000), 0xAu);
  EXPECT_EQ(emu__getField_vmov_imm_a1_imm4l_u(0x0000000B), 0xBu);
  // Bits 11:8 all set give 0x1E and bits 7:0 give nothing, so the field reads bits 11:8 followed
  // by one zero padding bit.
  EXPECT_EQ(emu__getField_Ssat16_imm5_ssat_u(0x00000F00), 0x1Eu);
  EXPECT_EQ(emu__getField_Ssat16_imm5_ssat_u(0x000000FF), 0u);
  // For Ssat the same name covers five real bits, 11:7, so 0xF80 reads 0x1F.
  EXPECT_EQ(emu__getField_Ssat_imm5_ssat_u(0x00000F80), 0x1Fu);
  EXPECT_EQ(emu__getField_Ssat_Rn_ssat_u(0x0000000C), 0xCu);
  EXPECT_EQ(emu__getField_Ssat16_sat16_imm_u(0x000F0000), 0xFu);
  // data processing: modified immediate as rotate and imm8
  EXPECT_EQ(emu__getField_andimm_rotate_u(0x00000F00), 0xFu);
  EXPECT_EQ(emu__getField_andimm_imm8_u(0x000000FF), 0xFFu);
  EXPECT_EQ(emu__getField_andspc_a1_imm12_u(0x00000FFF), 0xFFFu);
  // shift_size is bits 11:7 and type is bits 6:5, so 0x60 reads 3.
  EXPECT_EQ(emu__getField_adcsimmshasr_shift_size_u(0x00000F80), 0x1Fu);
  EXPECT_EQ(emu__getField_movspc_a2_type_u(0x00000060), 3u);
  // multiplies: Rd 19:16, Ra 15:12, Rm 11:8, Rn 3:0
  EXPECT_EQ(emu__getField_mul_Rd_u(0x00010000), 1u);
  EXPECT_EQ(emu__getField_mul_Ra_u(0x00002000), 2u);
  EXPECT_EQ(emu__getField_mul_Rm_u(0x00000300), 3u);
  EXPECT_EQ(emu__getField_mul_Rn_u(0x00000004), 4u);
  EXPECT_EQ(emu__getField_umull_RdHi_u(0x00050000), 5u);
  EXPECT_EQ(emu__getField_umull_RdLo_u(0x00006000), 6u);
  // system fields
  EXPECT_EQ(emu__getField_cps_imod_u(0x000C0000), 3u);
  EXPECT_EQ(emu__getField_cps_M_u(0x00020000), 1u);
  EXPECT_EQ(emu__getField_cps_AIF_u(0x000001C0), 7u);
  EXPECT_EQ(emu__getField_cps_mode_u(0x0000001F), 0x1Fu);
  EXPECT_EQ(emu__getField_setend_E_u(0x00000200), 1u);
  EXPECT_EQ(emu__getField_rfe_P_u(0x01000000), 1u);
  EXPECT_EQ(emu__getField_rfe_U_u(0x00800000), 1u);
  EXPECT_EQ(emu__getField_rfe_W_u(0x00200000), 1u);
  EXPECT_EQ(emu__getField_Cdp_opc1_u(0x00F00000), 0xFu);
  // All four bits 23:20 set give 7 for Mcr but 0xF for Cdp, so Mcr's opc1 has only three bits.
  EXPECT_EQ(emu__getField_Mcr_opc1_u(0x00F00000), 0x7u);
  // The user-register load reads 15 bits of the list (0x7FFF), while the user-register store reads
  // all 16.
  EXPECT_EQ(emu__getField_ldmia_user_a1_register_list_u(0x0000FFFF), 0x7FFFu);
  EXPECT_EQ(emu__getField_stmia_user_a1_register_list_u(0x0000FFFF), 0xFFFFu);
  EXPECT_EQ(emu__getField_ldlit_add_a32_Rt_u(0x0000F000), 0xFu);
  EXPECT_EQ(emu__getField_strex_Rm_u(0x0000000E), 0xEu);
  EXPECT_EQ(emu__getField_vstr_a1_u_u(0x00800000), 1u);
  EXPECT_EQ(emu__getField_VMovScalarARMCore_u_u(0x00800000), 1u);
  // op is bit 20 and reg is bits 19:16.
  EXPECT_EQ(emu__getField_VMovARMCoreSinglePrec_op_u(0x00100000), 1u);
  EXPECT_EQ(emu__getField_vmrs_a1_reg_u(0x000F0000), 0xFu);
}

// The plug-in exports every extractor under its unmangled name: the catalogue's function.
TEST(Fields, ExportedFromThePlugin) {
  // The plug-in is loaded by path so that its exported symbols can be compared with the extractors
  // linked into the test.
  void* lib = dlopen(OXLE_PLUGIN_PATH, RTLD_LAZY);
  ASSERT_NE(lib, nullptr) << dlerror();
  // All ones plus two complementary alternating patterns, so every bit is seen both set and clear.
  const uint32_t words[] = {0xFFFFFFFFu, 0x5A5A5A5Au, 0xA5A5A5A5u};
  for (const auto& f : cat::kForms)
    for (int i = 0; i < f.nfields; ++i) {
      const cat::Field& fld = f.fields[i];
      if (!fld.getU && !fld.getS) continue;
      // The C name is built from the form, the field and the signedness, for example
      // "emu__getField_b_imm24_s".
      std::string name = std::string("emu__getField_") + f.name + "_" + fld.name + (fld.isSigned ? "_s" : "_u");
      void* sym = dlsym(lib, name.c_str());
      ASSERT_NE(sym, nullptr) << name;
      for (uint32_t w : words)
        if (fld.isSigned)
          EXPECT_EQ(reinterpret_cast<decltype(fld.getS)>(sym)(w), fld.getS(w)) << name;
        else
          EXPECT_EQ(reinterpret_cast<decltype(fld.getU)>(sym)(w), fld.getU(w)) << name;
    }
  EXPECT_NE(dlsym(lib, "emu__decodeInstr_a32Isa"), nullptr);
  // primaryDecoderMask is a data symbol: the pointer is read, not called.
  auto* mask = static_cast<const uint32_t*>(dlsym(lib, "primaryDecoderMask"));
  ASSERT_NE(mask, nullptr);
  EXPECT_EQ(*mask, 0xFFF00060u);
  dlclose(lib);
}
