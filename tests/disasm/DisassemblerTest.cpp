// Texts of A32 words: a table of words and their texts, the same words printed by GNU objdump
// where the two syntaxes coincide, and the Thumb entry point.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Target/ARM/ARMv7-R/ARMDisassembler.h"
#include "common/ExternalAsm.h"
#include "common/Regex.h"

namespace {

using oxle::arm::disassemble;

// Rows marked * differ from the bare join of the template pieces: a blank after the mnemonic
// and between operands, the condition suffix, sp/lr/pc, register numbers joined over their bits.
TEST(Disassemble, Words) {
  struct Case {
    uint32_t word;
    const char* text;
  };
  const Case cases[] = {
      {0xE3A00001, "mov"},                   // template is the mnemonic alone
      {0x00000000, "andeq LSL0"},            // *
      {0xE1A0D00E, "mov LSL0"},              // * fields the template does not name are not read
      {0xE29EF004, "<nothing>"},             //
      {0xE59F1004, "ldr r1,[pc,+4]"},        // *
      {0xE51F2010, "ldr r2,[pc,-16]"},       // *
      {0xE59FD004, "ldr sp,[pc,+4]"},        // *
      {0xE49F1004, "ldr"},                   //
      {0xE41F1004, ""},                      // no form
      {0xE0010392, "mul 0 r1,r2,r3"},        // *
      {0xE6812113, "pkhbt r2,r1,r3,LSL2"},   // *
      {0xE1600011, "clz r0,r1"},             // *
      {0x973082D6, "udivls r0,r6,r2"},       // *
      {0xE92D4000, "push 14 16384"},         // * the condition is an operand here: no suffix
      {0xE8BD8000, "pop 14 32768"},          // *
      {0xE52D1004, "push 14 r1"},            // *
      {0xEAFFFFFE, "b 16777214"},            // *
      {0xEF000011, "svc #17"},               // *
      {0x1F000011, "svcne #17"},             // *
      {0xF57FF05F, "dmb #15"},               // * unconditional: no suffix
      {0xE1200070, "bkpt #0"},               // *
      {0xE1200172, "bkpt #18"},              // * immediate joined from two pieces
      {0x01200070, ""},                      // no form
      {0xE7F000F0, "udf 0"},                 // *
      {0xEE300B40, "vsub.f64 d0,d0,d0"},     // *
      {0xEE303B45, "vsub.f64 d3,d0,d5"},     // *
      {0xEE300BC0, "vsub.f64 d0,d16,d0"},    // * N:Vn
      {0xEE310B40, "vsub.f64 d0,d1,d0"},     // * was empty
      {0xEE700B40, "vsub.f64 d16,d0,d0"},    // * was empty
      {0x5E700B40, "vsubpl.f64 d16,d0,d0"},  // * suffix before the first '.'
      {0xEEB00B00, "vmov.f64 d0,0"},         // * the template carries imm8
      {0xEEB71B08, "vmov.f64 d1,120"},       // * imm4h:imm4l joined
      {0xEEF00A00, "vmov.f32 s1,0"},         // * Vd:D
      {0xEEF83A10, "vmrs r3,fpexc"},         // * the system register by name
      {0xEEF53A10, "vmrs r3,5"},             // * a value without a name as its number
      {0xEEE14A10, "vmsr fpscr,r4"},         // *
      {0xE14F1000, "mrs r1,spsr"},           // * the R bit
      {0xE169F001, "msr spsr_9,#r1"},        // *
      {0xF8CD0513, "srs ia 0,19"},           // * P and U by name, then W
      {0xF96D0513, "srs db 1,19"},           // *
      {0xED9F8B05, "vldr.64 d8,[pc,1,5]"},   // * U and the offset
      {0xED1F8B05, "vldr.64 d8,[pc,0,5]"},   // *
      {0xEE110B10, "vmov 0 r0,d1[]"},        // * the u bit
      {0xEE910B10, "vmov 1 r0,d1[]"},        // *
      {0xFFFFFFFF, ""},                      // no form
  };
  for (const auto& c : cases) EXPECT_EQ(disassemble(c.word), c.text) << std::hex << c.word;
}

TEST(Disassemble, ThumbIsNotSupported) {
  const uint16_t code[] = {0x4770, 0xBF00};
  EXPECT_EQ(oxle::arm::disassembleThumb(nullptr), "<<thumb not supported>>");
  EXPECT_EQ(oxle::arm::disassembleThumb(code), "<<thumb not supported>>");
}

// ---- GNU objdump

bool haveObjdump() { return extasm::have("arm-none-eabi-as") && extasm::have("arm-none-eabi-objdump"); }

// objdump's text of each word, its operand separators ", " and the tab after the mnemonic
// shown as ours are: "," and one blank.
std::vector<std::string> objdumpTexts(const std::vector<uint32_t>& words) {
  extasm::TempDir dir;
  std::string text;
  char line[32];
  for (uint32_t w : words) {
    std::snprintf(line, sizeof line, ".inst 0x%08x\n", w);
    text += line;
  }
  const std::string src = dir.write("s.s", text), obj = dir.file("s.o");
  std::istringstream in(extasm::shell("arm-none-eabi-as -march=armv7ve -mfpu=vfpv3 " + src + " -o " + obj +
                                      " && arm-none-eabi-objdump -d " + obj));
  std::vector<std::string> out;
  std::regex row("^ *[0-9a-f]+:\t[0-9a-f]{8} \t([^\t]*)\t?([^\t]*).*$");
  for (std::string l; std::getline(in, l);) {
    std::smatch m;
    if (!std::regex_match(l, m, row)) continue;
    std::string ops = std::regex_replace(m[2].str(), std::regex(", "), ",");
    out.push_back(ops.empty() ? m[1].str() : m[1].str() + " " + ops);
  }
  return out;
}

TEST(Disassemble, AgreesWithObjdump) {
  if (!haveObjdump()) GTEST_SKIP() << "arm-none-eabi binutils not installed";
  // Forms whose template spells the operands as objdump does; conditions, sp/lr/pc, d and s
  // registers with their lone bits.
  const std::vector<uint32_t> words = {
      0xE16F0F11,  // clz r0,r1
      0x116FEF1D,  // clzne lr,sp
      0x9730F211,  // udivls r0,r1,r2
      0xC71FFF1E,  // sdivgt pc,lr,pc
      0xE12FFF1E,  // bx lr
      0x012FFF1F,  // bxeq pc
      0xA6112F13,  // sadd16ge r2,r1,r3
      0xE6812FB3,  // sel r2,r1,r3
      0x36BF1F32,  // revcc r1,r2
      0xEE300BC0,  // vsub.f64 d0,d16,d0
      0xEE700B40,  // vsub.f64 d16,d0,d0
      0xEE7FFBEF,  // vsub.f64 d31,d31,d31
      0xEE300A00,  // vadd.f32 s0,s0,s0
      0xEE700A80,  // vadd.f32 s1,s1,s0
      0xEE7FFAAF,  // vadd.f32 s31,s31,s31
      0x8E210B02,  // vmulhi.f64 d0,d1,d2
      0xEEB41BC3,  // vcmpe.f64 d1,d3
      0x4EB51B40,  // vcmpmi.f64 d1,#0.0
      0xEEB71AE1,  // vcvt.f64.f32 d1,s3
      0xEEF71BE1,  // vcvt.f32.f64 s3,d17
      0xEEBD0BE1,  // vcvt.s32.f64 s0,d17
      0xEEB05B64,  // vmov.f64 d5,d20
      0xEEF10AC1,  // vsqrt.f32 s1,s2
      0xEEF1DA10,  // vmrs sp,fpscr
      0x6EE10A10,  // vmsrvs fpscr,r0
      0xEEF03A10,  // vmrs r3,fpsid
      0xEEF83A10,  // vmrs r3,fpexc
      0xEEF7EA10,  // vmrs lr,mvfr0
      0xEEF65A10,  // vmrs r5,mvfr1
      0x0EF91A10,  // vmrseq r1,fpinst
      0xEEEA2A10,  // vmsr fpinst2,r2
      0xEEE80A10,  // vmsr fpexc,r0
  };
  std::vector<std::string> theirs = objdumpTexts(words);
  ASSERT_EQ(theirs.size(), words.size());
  for (size_t i = 0; i < words.size(); ++i) EXPECT_EQ(disassemble(words[i]), theirs[i]) << std::hex << words[i];
}

}  // namespace
