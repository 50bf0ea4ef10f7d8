// Words of the assembler checked against the GNU assembler (arm-none-eabi-as; skipped when it
// is not installed). Each row gives our text and the GNU spelling of the same instruction; the
// words must agree except in the bits that the form leaves to the implementation, which the
// records store as the description fixes them (SBO bits as 0 where the description says so).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ARMv7-R/isa/Catalogue.h"
#include "ARMv7-R/isa/Handlers.h"
#include "Target/ARM/ARMv7-R/ARMAssembler.h"
#include "common/ExternalAsm.h"

namespace {

namespace cat = oxle::arm::isa::catalogue;

bool haveGnuAs() { return extasm::have("arm-none-eabi-as") && extasm::have("arm-none-eabi-objcopy"); }

// Assembles the lines with the GNU assembler; the words in order (the object is little-endian).
std::vector<uint32_t> gnuAssemble(const std::vector<std::string>& lines, const std::string& target) {
  extasm::TempDir dir;
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  const std::string src = dir.write("s.s", text), obj = dir.file("s.o");
  extasm::shell("arm-none-eabi-as " + target + " -o " + obj + " " + src +
                " && arm-none-eabi-objcopy -O binary -j .text " + obj + " " + dir.file("s.bin"));
  const std::string bytes = dir.read("s.bin");
  std::vector<uint32_t> words;
  for (size_t i = 0; i + 3 < bytes.size(); i += 4) {
    uint32_t w = 0;
    for (int k = 3; k >= 0; --k) w = w << 8 | static_cast<uint8_t>(bytes[i + static_cast<size_t>(k)]);
    words.push_back(w);
  }
  return words;
}

struct Row {
  const char* ours;
  const char* gnu;  // nullptr: the same text
};

// Branch targets are written relative to '.', the branch's own address: the offset field is
// (target - . - 8) / 4.
const Row Rows[] = {
    // conditions
    {"qadd16ne r1, r2, r3", nullptr},
    {"sdivgt r1, r2, r3", nullptr},
    {"udivle r0, r12, r7", nullptr},
    {"selal r1, r2, r3", nullptr},
    {"revmi r1, r2", nullptr},
    {"rev16pl r3, r4", nullptr},
    {"revshvs r5, r6", nullptr},
    {"vaddeq.f64 d0, d1, d2", nullptr},
    {"vmul.f32hi s0, s1, s2", "vmulhi.f32 s0, s1, s2"},
    {"bcc 0x10", "bcc .+8+0x40"},
    {"bcs -2", "bcs ."},
    {"blge 100", "blge .+8+400"},
    {"clzlt r1, r2", nullptr},
    {"ldrexhi r0, r1", "ldrexhi r0, [r1]"},
    // sp, lr, pc
    {"bx lr", nullptr},
    {"blx<c> r3", "blx r3"},
    {"ldr r1, [pc, +4]", "ldr r1, [pc, #4]"},
    {"ldr pc, [pc, -8]", "ldr pc, [pc, #-8]"},
    {"ldrb r2, [pc, +0xFFF]", "ldrb r2, [pc, #4095]"},
    {"ldr r15, [pc, -4092]", "ldr pc, [pc, #-4092]"},
    {"qadd16 sp, lr, r0", nullptr},
    {"mrs lr, apsr", nullptr},
    {"ldrex r0, sp", "ldrex r0, [sp]"},
    {"strex r2, lr, r4", "strex r2, lr, [r4]"},
    {"push 14 r3", "str r3, [sp, #-4]!"},
    {"push 14 0x4010", "push {r4, lr}"},
    {"pop 14 0x8010", "pop {r4, pc}"},
    {"pop 14 <registers>", "ldr r0, [sp], #4"},
    {"vmov 1 lr, s1", "vmov lr, s1"},
    // status registers: R, mask and the raw 12-bit immediate
    {"msr apsr_8, #r1", "msr APSR_nzcvq, r1"},
    {"msr 0psr_1, #0x13", "msr CPSR_c, #0x13"},
    {"msr 1psr_8, #0x20F", "msr SPSR_f, #0xF0000000"},
    {"mrs r1, spsr", "mrs r1, SPSR"},
    {"mrs r2, apsr", "mrs r2, APSR"},
    {"msr spsr_9, #r1", "msr SPSR_fc, r1"},
    {"msr spsr_1, #lr", "msr SPSR_c, lr"},
    // the VFP system registers by name
    {"vmrs r3, fpsid", nullptr},
    {"vmrs r3, fpscr", nullptr},
    {"vmrs r3, mvfr1", nullptr},
    {"vmrs r3, mvfr0", nullptr},
    {"vmrs r3, fpexc", nullptr},
    {"vmrs r3, fpinst", nullptr},
    {"vmrs r3, fpinst2", nullptr},
    {"vmrsne lr, fpexc", nullptr},
    {"vmsr fpsid, r4", nullptr},
    {"vmsr fpscr, r4", nullptr},
    {"vmsr mvfr1, r4", nullptr},
    {"vmsr mvfr0, r4", nullptr},
    {"vmsr fpexc, r4", nullptr},
    {"vmsr fpinst, r4", nullptr},
    {"vmsr fpinst2, r4", nullptr},
    // d and s registers
    {"vadd.f64 d0, d1, d2", nullptr},
    {"vsub.f64 d15, d14, d13", nullptr},
    {"vmla.f32 s31, s30, s29", nullptr},
    {"vmls.f64 d1, d2, d3", nullptr},
    {"vnmla.f32 s1, s2, s3", nullptr},
    {"vnmls.f64 d4, d5, d6", nullptr},
    {"vnmul.f32 s1, s2, s3", nullptr},
    {"vnmul.f64 d1, d2, d3", nullptr},
    {"vdiv.f64 d7, d8, d9", nullptr},
    {"vsqrt.f32 s15, s16", nullptr},
    {"vabs.f64 d3, d4", nullptr},
    {"vneg.f32 s5, s6", nullptr},
    {"vcmpe.f64 d1, d2", nullptr},
    {"vcmp.f32 s3, #0.0", nullptr},
    {"vcmpe.f64 d9, #0.0", nullptr},
    {"vcvt.f64.f32 d1, s3", nullptr},
    {"vcvt.f32.f64 s3, d1", nullptr},
    {"vcvt.f64.s32 d2, s5", nullptr},
    {"vcvt.f32.u32 s10, s11", nullptr},
    {"vcvt.u32.f64 s7, d6", nullptr},
    {"vcvtr.s32.f32 s8, s9", nullptr},
    {"vmov.f32 s1, s2", nullptr},
    {"vmov.f64 d14, d15", nullptr},
    {"vmov.f64 d0, 0x70", "vmov.f64 d0, #1.0"},
    {"vmov.f32 s3, 0xF0", "vmov.f32 s3, #-1.0"},
    {"vmov.f32 s31, 0x00", "vmov.f32 s31, #2.0"},
    {"vldr.32 s3, [r4, 0, 0]", "vldr s3, [r4, #-0]"},
    {"vldr.32 s3, [r4, 1, 0]", "vldr s3, [r4]"},
    {"vldr.64 d3, [r12, 0, 0]", "vldr d3, [r12, #-0]"},
    {"vldr.64 d3, [r12, 1, 0]", "vldr d3, [r12, #0]"},
    {"vldr.64 d8, [pc, 1, 5]", "vldr d8, [pc, #20]"},
    {"vldr.64 d3, [r12, 0, 3]", "vldr d3, [r12, #-12]"},
    {"vldr.32 s5, [r1, 1, 255]", "vldr s5, [r1, #1020]"},
    {"vldr.32 s31, [sp, 0, 255]", "vldr s31, [sp, #-1020]"},
    {"vstr.32 s3, [r4, 1, 2]", "vstr s3, [r4, #8]"},
    {"vstr.64 d5, [r6, 0, 255]", "vstr d5, [r6, #-1020]"},
    {"vpush.f32 [s8, 4]", "vpush {s8-s11}"},
    {"vpop.f64 [d8, 8]", "vpop {d8-d11}"},
    {"vmov 0 r1, r2, d3", "vmov d3, r1, r2"},
    {"vmov 1 r1, r2, d3", "vmov r1, r2, d3"},
    {"vmov 0 r1, r2, s3", "vmov s3, s4, r1, r2"},
    {"vmov 1 r1, r2, s30", "vmov r1, r2, s30, s31"},
    {"vmov 0 r0, s31", "vmov s31, r0"},
    {"vmov d5[], r0", "vmov.32 d5[0], r0"},
    {"vmov 0 r0, d5[]", "vmov.32 r0, d5[0]"},
    // split immediates and range limits
    {"bkpt #0x12", nullptr},
    {"bkpt #0xFFFF", nullptr},
    {"udf 0xFFFF", "udf #0xFFFF"},
    {"svc #0xFFFFFF", nullptr},
    {"svc #0", nullptr},
    {"b -8388608", "b .+8-0x2000000"},
    {"b 8388607", "b .+8+0x1FFFFFC"},
    {"b 0xFFFFFF", "b .+4"},
    {"blx 1", "blx .+12"},
    {"pkhbt r2, r1, r3, LSL 31", "pkhbt r2, r1, r3, lsl #31"},
    {"pkhtb r2, r1, r3, ASR 1", "pkhtb r2, r1, r3, asr #1"},
    {"sbfx r1, r2, #0, #31", "sbfx r1, r2, #0, #32"},
    {"ubfx r3, r4, #31, #0", "ubfx r3, r4, #31, #1"},
    {"sxtab16 r1, r2, r3, ror 3", "sxtab16 r1, r2, r3, ror #24"},
    {"uxtah r1, r2, r3, ror 0", "uxtah r1, r2, r3"},
    {"uxtb r1, r2, 2", "uxtb r1, r2, ror #16"},
    {"sxth r12, r11, 1", "sxth r12, r11, ror #8"},
    {"ldr r1, [pc, +4095]", "ldr r1, [pc, #4095]"},
    {"dbg #15", nullptr},
    {"dmb #15", "dmb sy"},
    {"dsb #7", "dsb nsh"},
    {"isb #15", "isb sy"},
    {"cdp 15, 15, c15, c0, c7, 7", "cdp p15, 15, c15, c0, c7, 7"},
    {"cdp2 3, 0, c1, c2, c3, 0", "cdp2 p3, 0, c1, c2, c3, 0"},
    {"setend 1", "setend be"},
    // SRS: the addressing mode (P, U) by name, then W
    {"srs da 0, 19", "srsda sp, #19"},
    {"srs da 1, 19", "srsda sp!, #19"},
    {"srs ia 0, 19", "srsia sp, #19"},
    {"srs ia 1, 19", "srsia sp!, #19"},
    {"srs db 0, 19", "srsdb sp, #19"},
    {"srs db 1, 19", "srsdb sp!, #19"},
    {"srs ib 0, 31", "srsib sp, #31"},
    {"srs ib 1, 17", "srsib sp!, #17"},
    // operand orders of the templates
    {"mul 0 r1, r2, r3", "mul r1, r2, r3"},
    {"muls 0 r1, r2, r3", "muls r1, r2, r3"},
    {"mla 0 r1, r2, r3, r4", "mla r1, r2, r3, r4"},
    {"mls 0 r5, r6, r7, r8", "mls r5, r6, r7, r8"},
    {"umaal r4, r3, r2, r1", "umaal r3, r4, r1, r2"},
    {"qadd r1, r2, r3", "qadd r1, r3, r2"},
    {"qdsub r4, r5, r6", "qdsub r4, r6, r5"},
    {"usad8 r1, r2, r3", nullptr},
    {"usada8 r1, r2, r3, r4", nullptr},
    {"uhsub8 r7, r8, r9", nullptr},
    {"rbit 0 r1, r2", "rbit r1, r2"},
    {"ldrexd r2, r1", "ldrexd r2, r3, [r1]"},
    {"strexh r0, r1, r2", "strexh r0, r1, [r2]"},
    {"strexd r0, r2, r4", "strexd r0, r2, r3, [r4]"},
    // texts of the records that read the mnemonic alone or the shift only
    {"add", "add r0, r0, #0"},
    {"tst", "tst r0, #0"},
    {"adds LSL 3", "adds r0, r0, r0, lsl #3"},
    {"movs ROR r2", "movs r0, r0, ror r2"},
    {"cmp ASR 1", "cmp r0, r0, asr #1"},
    {"rsbs LSR 31", "rsbs r0, r0, r0, lsr #31"},
    {"<nothing>", "adcs pc, r0, #0"},
    {"movw", "movw r0, #0"},
    {"movt", "movt r0, #0"},
    {"smlabb", "smlabb r0, r0, r0, r0"},
    {"smmul", "smmul r0, r0, r0"},
    {"bfc", "bfc r0, #0, #1"},
    {"rfe", "rfeda r0"},
    {"mcr", "mcr p0, 0, r0, c0, c0, 0"},
    {"clrex", nullptr},
    {"nop", nullptr},
    {"yield", nullptr},
    {"wfe", nullptr},
    {"wfi", nullptr},
    {"sev", nullptr},
};

// Double registers d16 to d31, and the virtualization instructions: a target beyond ARMv7-R
// with 16 double registers.
const Row Rows32[] = {
    {"vadd.f64 d16, d17, d31", nullptr},
    {"vmov 0 r1, r2, d31", "vmov d31, r1, r2"},
    {"vmov d17[], r0", "vmov.32 d17[0], r0"},
    {"vmov 0 r0, d31[]", "vmov.32 r0, d31[0]"},
    {"vldr.64 d16, [r1, 0, 0]", "vldr d16, [r1, #-0]"},
    {"vldr.64 d31, [r1, 1, 7]", "vldr d31, [r1, #28]"},
    {"vstr.64 d31, [r0, 1, 1]", "vstr d31, [r0, #4]"},
    {"vpush.f64 [d16, 4]", "vpush {d16-d17}"},
    {"vcvt.f64.f32 d31, s31", nullptr},
    {"vcvt.s32.f64 s0, d31", nullptr},
    {"vmov.f64 d20, 0x70", "vmov.f64 d20, #1.0"},
    {"vcmp.f64 d16, #0.0", nullptr},
    {"hvc #0xFFFF", nullptr},
    {"eret #0", "eret"},
};

// The GNU word with the bits that the form's record fixes (ignored by the decoder) replaced by
// the record's values.
uint32_t asRecorded(uint32_t gnu) {
  emu_HandlerId id = emu__decodeInstr_a32Isa(gnu);
  for (const cat::Form& f : cat::kForms)
    if (f.id == id) return (gnu & ~f.ignored) | (f.encoding & f.ignored);
  ADD_FAILURE() << "GNU word 0x" << std::hex << gnu << " decodes to no form";
  return gnu;
}

void expectAgree(const Row* rows, size_t n, const std::string& target) {
  std::vector<std::string> lines;
  for (size_t i = 0; i < n; ++i) lines.push_back(rows[i].gnu ? rows[i].gnu : rows[i].ours);
  std::vector<uint32_t> gnu = gnuAssemble(lines, target);
  ASSERT_EQ(gnu.size(), n);
  for (size_t i = 0; i < n; ++i) {
    uint32_t ours = oxle::arm::assemble(rows[i].ours);
    char buf[64];
    std::snprintf(buf, sizeof buf, "ours 0x%08X, GNU 0x%08X", ours, gnu[i]);
    EXPECT_EQ(ours, asRecorded(gnu[i])) << "'" << rows[i].ours << "' / '" << lines[i] << "': " << buf;
  }
}

TEST(GnuOracle, WordsAgree) {
  if (!haveGnuAs()) GTEST_SKIP() << "arm-none-eabi-as not installed";
  // ARMv7-R with the optional ARM-state divide, and 16 double registers.
  expectAgree(Rows, std::size(Rows), "-march=armv7-r+idiv -mfpu=vfpv3-d16");
  expectAgree(Rows32, std::size(Rows32), "-march=armv7ve -mfpu=vfpv3");
}

}  // namespace
