// Words at the edges of the classification: the conditions of Udf and bkpt, the unconditional
// space, the tie-breaks between special and general forms, and the bits the decoder does not test.
#include <gtest/gtest.h>

#include "DecodeSupport.h"
#include "oxle-host/Host.h"

using namespace decodetest;

namespace {

// One expected classification: an A32 instruction word and the name of the handler the decoder
// must return for it.
struct Case {
  // The full word including the condition in bits 31:28, so 0xE7F000F0 and 0x07F000F0 are
  // different cases that differ only in that field.
  uint32_t word;
  // Any name other than "undefined" must also be a catalogue form: the Table test looks it up with
  // findForm and stops if it is absent.
  const char* form;  // "undefined" for the undefined-instruction handler
};

// Neighbouring entries often differ in one field to pin a tie-break. For example, 0xE1B0F00E (bit
// 4 clear) must be movspc_a2, while 0xE1B0F01E (bit 4 set, a register shift) must stay
// movsregshlsl even though Rd is 1111 and S is set. Likewise 0xE7F000F0 is Udf, but the same low
// bits under 0000, 1100 or 1101 are undefined.
const Case kCases[] = {
    // condition field: Udf and bkpt only under 1110, SMC never
    {0xE7F000F0, "Udf"}, {0xE7E000B0, "Udf"}, {0xE7E788B8, "Udf"}, {0x07F000F0, "undefined"},
    {0xC7F000F0, "undefined"}, {0xD7F000F0, "undefined"}, {0xE1200070, "bkpt"}, {0xE1200172, "bkpt"},
    {0x01200070, "undefined"}, {0xD1200070, "undefined"}, {0xE1600070, "undefined"},
    // unconditional space
    {0xF57FF01F, "clrex"}, {0xF5700010, "clrex"}, {0xF57FFF1F, "clrex"}, {0xF57FF04F, "dsb"},
    {0xF57FF05F, "dmb"}, {0xF57FF06F, "isb"}, {0xF57FF07F, "undefined"}, {0xFA000000, "blx_imm_a2"},
    {0xFA123456, "blx_imm_a2"}, {0xFB000001, "blx_imm_a2"}, {0xF2000000, "undefined"},
    {0xFE000A10, "undefined"}, {0xFE000B10, "undefined"}, {0xFE010A10, "undefined"}, {0xFE000A00, "Cdp2"},
    {0xFE000000, "Cdp2"}, {0xFE010C10, "Mcr2"}, {0xFE110F10, "Mrc2"}, {0xF5D0F000, "undefined"},
    {0xF4D0F000, "undefined"}, {0xF1010200, "setend"}, {0xF10FFDDF, "setend"}, {0xF1010020, "undefined"},
    {0xF10C0080, "cps"}, {0xF1000000, "cps"}, {0xF8BD0A00, "rfe"}, {0xF8BDFFFF, "rfe"},
    {0xF96D0513, "srs_a1"}, {0xF9EDFF13, "srs_a1"}, {0xF7FFFFFF, "undefined"}, {0xFFFFFFFF, "undefined"},
    {0xF59F1004, "undefined"},
    // coprocessors: 1010 and 1011 are floating point, no LDC, STC, MCRR, MRRC forms
    {0xEE000A10, "VMovARMCoreSinglePrec"}, {0xEE010A10, "VMovARMCoreSinglePrec"}, {0xEE000E10, "Mcr"},
    {0xEE010C10, "Mcr"}, {0xEE010F10, "Mcr"}, {0xEE123504, "Cdp"}, {0xEE300A10, "undefined"},
    {0xEC400F10, "undefined"}, {0xED900100, "undefined"},
    // data processing: S with Rd = 1111 writes the PC, not for the register-shift forms
    {0xE1B0F00E, "movspc_a2"}, {0xE1B0F06E, "movspc_a2"}, {0xE3B0F000, "movspc_a1"}, {0xE29EF004, "addspc_a1"},
    {0xE25EF004, "subspc_a1"}, {0xE270F000, "rsbdspc_a1"}, {0xE1A0F00E, "movimmshlsl"},
    {0xE1B0F01E, "movsregshlsl"}, {0xE1B0F11E, "movsregshlsl"}, {0xE1B0F312, "movsregshlsl"},
    {0xE311F001, "tstimm"}, {0xE2810001, "addimm"}, {0xE3A00001, "movimm"}, {0xE3300001, "teqimm"},
    {0xE2D00001, "sbcsimm"}, {0xE1A00000, "movimmshlsl"}, {0xE0810102, "addimmshlsl"},
    {0xE1B000C2, "movsimmshasr"}, {0xE0810062, "addimmshror"}, {0xE1700F81, "cmnimmshlsl"},
    {0xE1300001, "teqimmshlsl"}, {0xE1100001, "tstimmshlsl"}, {0xE0D00001, "sbcsimmshlsl"},
    {0xE0810312, "addregshlsl"}, {0xE0810D12, "addregshlsl"}, {0x01500000, "cmpimmshlsl"},
    {0x00000000, "andimmshlsl"}, {0xE0000000, "andimmshlsl"},
    // word and byte loads and stores with Rn = 1111; push and pop
    {0xE59F0000, "ldlit_add_a32"}, {0xE59F1004, "ldlit_add_a32"}, {0x059F1004, "ldlit_add_a32"},
    {0xE59FF004, "ldlit_add_a32"}, {0xE51F1000, "ldlit_sub_a32"}, {0xE5DF1004, "ldrblit_add_a32"},
    {0xE55F2FFF, "ldrblit_sub_a32"}, {0xE49F0000, "ldr_imm_u_a1"}, {0xE49F1004, "ldr_imm_u_a1"},
    {0xE41F0000, "undefined"}, {0xE41F1004, "undefined"}, {0xE58F0000, "undefined"}, {0xE5CF0000, "undefined"},
    {0xE4DF0000, "undefined"}, {0xE4BF0000, "undefined"}, {0xE5BF1004, "undefined"},
    {0xE52F0004, "str_imm_pw_a1"}, {0xE7DF0001, "ldrbreguplsl"}, {0xE1DF00B0, "ldrhimmup"},
    {0xE49D0004, "pop_a2"}, {0xE49D1004, "pop_a2"}, {0xE49D0008, "ldr_imm_u_a1"}, {0xE52D0004, "push_a2"},
    {0xE52DD004, "push_a2"}, {0xE52D0008, "str_imm_pw_a1"}, {0xE92D0001, "push_a1"}, {0xE92D4010, "push_a1"},
    {0xE8BD0000, "pop_a1"}, {0xE8BD0001, "pop_a1"}, {0xE8B10001, "ldmiw_a"}, {0xE5912000, "ldrimmup"},
    {0x4593C000, "ldrimmup"}, {0xE7912103, "ldrreguplsl"}, {0xE1C020D8, "ldrdimmup"}, {0xE1912FB3, "ldrhregup"},
    // load and store multiple
    {0xE8910006, "ldmi_a"}, {0xE89D0006, "ldmi_a"}, {0xE9A10006, "stmibw"}, {0xE8DD8001, "ldmia_eret_a1"},
    {0xE8FD8001, "ldmia_eret_w_a1"}, {0xE8CD0001, "stmia_user_a1"}, {0xE8ED0001, "stmia_user_a1"},
    {0xE8DD0001, "ldmia_user_a1"}, {0xE8FD0001, "ldmia_user_a1"},
    // media and multiply tie-breaks and untested bits
    {0xE1600010, "Clz"}, {0xE1600011, "Clz"}, {0xE16F0F11, "Clz"}, {0xE16F1F12, "Clz"}, {0xE1601012, "Clz"},
    {0xE7A00010, "Sbfx"}, {0xE7A71252, "Sbfx"}, {0xE7A71212, "Sbfx"}, {0xE7200010, "Udiv"},
    {0xE7300010, "Udiv"}, {0x973082D6, "Udiv"}, {0xE73182D3, "Udiv"}, {0xE7100010, "undefined"},
    {0xE710F211, "Sdiv"}, {0xE711F312, "Sdiv"}, {0xE7108211, "undefined"}, {0xE6AF1072, "Sxtb"},
    {0xE6AF1472, "Sxtb"}, {0xE6A21072, "Sxtab"}, {0xE6A21473, "Sxtab"}, {0xE6AF1172, "undefined"},
    {0xE68123B3, "Sel"}, {0xE68120B3, "undefined"}, {0xE700F211, "smuad"}, {0xE7001211, "smlad"},
    {0xE7014332, "smladx"}, {0xE780F211, "Usad8"}, {0xE7C0001F, "bfc"}, {0xE7C00011, "bfi"},
    {0xE0010392, "mul"}, {0xE0010D92, "mul"}, {0xE0214392, "mla"}, {0xE0C43291, "smull"},
    {0xE0CF3291, "smull"}, {0xE0A43291, "umlal"}, {0xE0443291, "umaal"}, {0xE1031052, "Qadd"},
    {0xE6521F73, "Usub16"}, {0xE6121F73, "Ssub16"}, {0xE621DF13, "Qadd16"}, {0xE6812113, "Pkhbt"},
    {0xE6A71012, "Ssat"}, {0xE6FF1F32, "Rbit"}, {0xE3011234, "movw"}, {0xE1001092, "undefined"},
    // exclusive, branch, status, hints, exception return, exception generating
    {0xE1910F9F, "ldrex"}, {0xE1910090, "ldrex"}, {0xE1842F93, "strex"}, {0xEAFFFFFE, "b"},
    {0xE12FFF1E, "bx_a32"}, {0xE1200010, "bx_a32"}, {0xE12FFF33, "blx_reg_a1"}, {0xE12FFF20, "undefined"},
    {0xE10F0000, "Mrs"}, {0xE10F0200, "Mrs"}, {0xE129F001, "MsrReg"}, {0xE368F00F, "MsrImm"},
    {0xE321F000, "MsrImm"}, {0xE360F000, "MsrImm"}, {0xE320F000, "Nop"}, {0xE320FF00, "Nop"},
    {0xE3200000, "Nop"}, {0xE320F003, "Wfi"}, {0xE320F0F3, "Dbg"}, {0xE320F005, "undefined"},
    {0xE1200060, "eret_a1"}, {0xE160006E, "eret_a1"}, {0xEF000011, "Svc"}, {0xE1400071, "Hvc"},
    // floating point
    {0xEE300B40, "vsub64"}, {0x0E300B40, "vsub64"}, {0xEE311B42, "vsub64"}, {0xEE700B40, "vsub64"},
    {0xEE300B60, "vsub64"}, {0xEE000A80, "vmla_f32"}, {0xEE200A00, "vmul32"}, {0xEE100A40, "vnmla_f32"},
    {0xEEB70AC0, "vcvt32to64"}, {0xEEB81AC2, "vcvt_f32_s32"}, {0xEEB41AC2, "vcmpe32"}, {0xEEB51A40, "vcmpz32"},
    {0xEEB51A6F, "vcmpz32"}, {0xEEB71A00, "vmov_imm_a2"}, {0xEEB71AA0, "vmov_imm_a2"}, {0xEEB00B00, "vmov_imm_a1"},
    {0xEEF10A10, "vmrs_a1"}, {0xEEF03A10, "vmrs_a1"}, {0xEEF1FA10, "vmrs_a1"}, {0xEEF10AFF, "vmrs_a1"},
    {0xEEE14A10, "vmsr_a1"}, {0xED931B02, "vldr_u_a1"}, {0xED821B03, "vstr_a1"}, {0xED021B03, "vstr_a1"},
    {0xED300B08, "vldm_pw_a1"}, {0xED2D8B04, "vpush_a1"}, {0xECBD8B04, "vpop_a1"}, {0xED2D0A02, "vpush_a2"},
    {0xECBD0A02, "vpop_a2"}, {0xECB10A02, "vldm_uw_a2"}, {0xEE001B10, "VMovARMCoreScalar"},
    {0xEE801B1F, "VMovARMCoreScalar"}, {0xEE201B10, "undefined"}, {0xEE100B10, "VMovScalarARMCore"},
    {0xEE100B1F, "VMovScalarARMCore"}, {0xEE001A10, "VMovARMCoreSinglePrec"},
    {0xEE101A10, "VMovARMCoreSinglePrec"}, {0xEE031A10, "VMovARMCoreSinglePrec"},
    {0xEE001A90, "VMovARMCoreSinglePrec"}, {0xEE001A7F, "VMovARMCoreSinglePrec"},
    {0xEC421A13, "VMovARMCoreTwoSinglePrec"}, {0xEC021A03, "VMovARMCoreTwoSinglePrec"},
    {0xEC421B13, "VMovTwoARMCoreTwoSinglePrec"}, {0xEEA00A00, "undefined"}, {0xEEBA0A40, "undefined"},
    {0xEEB20A40, "undefined"},
};

}  // namespace

// Each case is checked twice: against the decoder's result, and, for a named form, against the
// catalogue's own fixed bits through inForm. This way the table cannot name a form whose encoding
// does not cover the word.
TEST(EdgeWords, Table) {
  // Undefined words log trace lines, and many entries here are undefined, so the terminal is kept
  // quiet for the loop.
  oxle::host::setLogQuiet(true);
  for (const Case& c : kCases) {
    // The word is printed in hex on a mismatch so the failing entry can be found in the table.
    EXPECT_EQ(resultName(emu__decodeInstr_a32Isa(c.word)), c.form) << std::hex << c.word;
    // The undefined handler has no catalogue form, so there is nothing to look up for those
    // entries.
    if (std::string(c.form) != "undefined") {
      const cat::Form* f = findForm(c.form);
      // ASSERT rather than EXPECT, because the next line dereferences f.
      ASSERT_NE(f, nullptr) << c.form;
      EXPECT_TRUE(inForm(*f, c.word)) << std::hex << c.word;
    }
  }
  // Capture stayed on in this test, so the trace lines of the undefined entries are in the log;
  // clearing it keeps them out of later tests.
  oxle::host::setLogQuiet(false);
  oxle::host::clearLogs();
}

// For any condition 0000 to 1101 the result is the same; 1110 differs only for Udf and bkpt.
TEST(EdgeWords, ConditionInvariance) {
  // About 2.8 million decodes follow, many of them undefined; capture is turned off so their trace
  // lines do not pile up in the log.
  oxle::host::setLogQuiet(true);
  oxle::host::setLogCapture(false);
  // A fixed seed gives the same 200000 samples on every run.
  std::mt19937 rng(7);
  for (int k = 0; k < 200000; ++k) {
    // Only bits 27:0 are random; the condition is 0000 here, and this word's result is the
    // reference for the other conditions.
    uint32_t low = static_cast<uint32_t>(rng()) & 0x0FFFFFFFu;
    emu_HandlerId first = emu__decodeInstr_a32Isa(low);
    // Conditions 0001 through 1110 are compared. 1111 is left out because the unconditional space
    // decodes differently, as the EdgeWords table shows.
    for (uint32_t c = 1; c <= 14; ++c) {
      emu_HandlerId r = emu__decodeInstr_a32Isa(low | c << 28);
      // Under 1110 alone the word may become Udf or bkpt. Then the 0000 result must be the
      // undefined handler, for example 0x07F000F0 (undefined) versus 0xE7F000F0 (Udf).
      if (c == 14 && (r == emu_H_Udf || r == emu_H_bkpt)) {
        EXPECT_EQ(first, emu_H_undefined_a32);
        continue;
      }
      // ASSERT ends the test at the first differing word rather than reporting every one of its
      // repeats.
      ASSERT_EQ(r, first) << std::hex << (low | c << 28);
    }
  }
  oxle::host::setLogCapture(true);
  oxle::host::setLogQuiet(false);
}
