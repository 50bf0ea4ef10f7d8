// The assembler: texts and their words, the message on the error stream for every text that
// assembles to nothing, and the processor's assemble slot.
#include <gtest/gtest.h>

#include <cctype>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Target/ARM/ARMv7-R/ARMAssembler.h"
#include "Target/ARM/ARMv7-R/CpuIfaceOps.h"
#include "common/ExternalAsm.h"
#include "oxle-host/Host.h"

namespace {

using oxle::arm::assemble;

// The outcome of one assemble call: the word it returned and only the text that call appended to
// the error stream.
struct Result {
  uint32_t word;
  std::string message;
};

// The error stream keeps everything logged since the process started, so its length is taken
// before assembling and only the suffix after it is returned. Quiet mode is switched on only for
// the call itself. The tests expect messages in errsText while quiet is on, so quiet mode does not
// keep messages out of that text.
Result run(const std::string& text) {
  oxle::host::setLogQuiet(true);
  size_t before = oxle::host::errsText().size();
  uint32_t w = assemble(text);
  oxle::host::setLogQuiet(false);
  return {w, oxle::host::errsText().substr(before)};
}

// The exact refusal text for a known mnemonic, with both the mnemonic and the whole text quoted
// and a trailing newline. For example, noMatch("svc", "svc #0x") gives "no asm template of 'svc'
// matches 'svc #0x'" followed by a newline.
std::string noMatch(const std::string& mnemonic, const std::string& text) {
  return "no asm template of '" + mnemonic + "' matches '" + text + "'\n";
}

// One row of a table test. Because a word of 0 means refusal, a text that truly assembles to 0
// could not be expressed as a success here.
struct Case {
  const char* text;
  uint32_t word;  // 0: refused, with the no-match message
  const char* why;
};

// Each row goes through run, so a row only sees its own messages. A nonzero expected word must
// come with an empty stream. A zero must come with the no-match message, which names the mnemonic
// as written, including any condition suffix.
void expectCases(const Case* begin, const Case* end) {
  for (const Case* c = begin; c != end; ++c) {
    Result r = run(c->text);
    std::string text = c->text;
    EXPECT_EQ(r.word, c->word) << "'" << text << "': " << c->why;
    if (c->word) {
      EXPECT_EQ(r.message, "") << text;
    } else {
      // The mnemonic is the text up to its first blank or tab. With neither present, find_first_of
      // gives npos and substr keeps the whole text. For example, "pkhbt\tr2, ..." gives "pkhbt",
      // and "eret" gives "eret".
      EXPECT_EQ(r.message, noMatch(text.substr(0, text.find_first_of(" \t")), text)) << c->why;
    }
  }
}

// Texts and words of the instruction families. A '*' in front of the reason marks the rows
// where the word differs from what matching a template prefix alone gives: the condition AL by
// default, the whole line matched, numbers that must fit their field, every register name of
// the class, split fields and the completed templates (BX, extend rotation, VMOV immediate,
// VSTR U, VMOV direction, MSR mask and immediate, the VFP system register, the MRS/MSR R bit,
// SRS P, U and W, VLDR U and offset, the VMOV scalar's u bit).
TEST(Assembler, WorkedExamples) {
  // Worked example: "ldr r1, [pc, +4]" gives 0xE59F1004, with condition E in bits 28-31, Rt 1 in
  // bits 12-15 and imm12 4 in the low bits. "b -8" gives 0xEAFFFFF8 because -8 in a 24-bit
  // two's-complement field is 0xFFFFF8. "bkpt #0x12" gives 0xE1200172: 0x12 is split into imm12 =
  // 1 at bits 8-19 and imm4 = 2 at bits 0-3, on top of the base 0xE1200070.
  static const Case cases[] = {
      {"pkhbt r2, r1, r3, LSL 2", 0xE6812113, "*condition AL"},
      {"pkhbt r2,r1,r3,LSL2", 0xE6812113, "*no blanks needed"},
      {"pkhbt\tr2, r1, r3, LSL 2", 0xE6812113, "*a tab ends the mnemonic"},
      {"pkhbt r2, r1, r3, ASR 2", 0, "*no partial word"},
      {"mov r0, #1", 0, "*mov reads no operands"},
      {"ldr r1, [pc, +4]", 0xE59F1004, "*literal load"},
      {"ldr r1, [pc, -0x10]", 0xE51F1010, "*the second literal load"},
      {"ldr r2, [pc, -8]", 0xE51F2008, "*"},
      {"ldr r12,[pc,+0x10]", 0xE59FC010, "*hexadecimal"},
      {"ldr  r1 , [ pc , + 4 ] ; x", 0xE59F1004, "*blanks between elements, a comment"},
      {"ldr r1, [pc, +010]", 0xE59F1008, "*octal"},
      {"ldr r1, [pc, +08]", 0, "*8 is no octal digit"},
      {"ldr r1, [pc, +5000]", 0, "*beyond 12 bits"},
      {"ldr r1, [pc, +-4]", 0, "*negative in an unsigned field"},
      {"ldr r1, [pc, +4294967296]", 0, "*beyond 12 bits"},
      {"ldr r1, [pc, +99999999999999999999]", 0, "out of any range"},
      {"ldr r1, [pc, #4]", 0, "*'#' is not the literal '+'"},
      {"ldr r1, [PC, +4]", 0, "*literals are case-sensitive"},
      {"ldr r13, [pc, +4]", 0xE59FD004, "*r13 is a register"},
      {"ldr sp, [pc, +4]", 0xE59FD004, "*sp is r13"},
      {"ldr r1, [pc, +4", 0, "*missing ']'"},
      {"ldr r1, [r2]", 0, "*no template reads a base register"},
      {"ldr", 0xE4900000, "*the mnemonic alone: ldr_imm_u_a1"},
      {"ldrb r1, [pc, +4]", 0xE5DF1004, "*the byte literal load"},
      {"vmrs r1, fpscr", 0xEEF11A10, "*condition AL, the system register"},
      {"vmrs r13, fpscr", 0xEEF1DA10, "*r13 is a register"},
      {"vmsr fpscr, r4", 0xEEE14A10, "*"},
      {"vmrs r3, fpexc", 0xEEF83A10, "*"},
      {"vmrs r3, 5", 0xEEF53A10, "*a value without a name is a number"},
      {"vmrs r3, 1", 0, "*fpscr is written by its name"},
      {"vmrs r3, FPSCR", 0, "names are case-sensitive"},
      {"push 14 r1", 0xE52D1004, "the list form wants a number"},
      {"push 14 0x4002", 0xE92D4002, "the condition is an operand"},
      {"push 14 0x4010", 0xE92D4010, ""},
      {"pop 14 0x8010", 0xE8BD8010, ""},
      {"pop 14 <registers>", 0xE49D0004, ""},
      {"push r3", 0, "the condition number is missing"},
      {"pop 14 r1", 0, "pop_a2 reads the text <registers>"},
      {"b 0x100", 0xEA000100, "*condition AL"},
      {"b -8", 0xEAFFFFF8, "*signed offset"},
      {"b -2", 0xEAFFFFFE, "*"},
      {"bl 100", 0xEB000064, "*"},
      {"b 0x1000000", 0, "*beyond 24 bits"},
      {"b 99999999999999999999", 0, "out of any range"},
      {"blx 0x1000001", 0xFB000001, "unconditional"},
      {"blx -1", 0xFBFFFFFF, ""},
      {"blx<c> r3", 0xE1200033, "*"},
      {"blx r3", 0, "blx reads a number"},
      {"bx r3", 0xE1200013, "*bx reads its register"},
      {"bx lr", 0xE120001E, "*"},
      {"bx 0", 0, "*a register, not a number"},
      {"svc #010", 0xEF000008, "*octal"},
      {"svc #0x123456", 0xEF123456, "*"},
      {"bkpt #0x12", 0xE1200172, "*the number spreads over the mask"},
      {"bkpt #0x102", 0xE1201072, "*"},
      {"bkpt #0x10000", 0, "*beyond 16 bits"},
      {"udf 0xFFFF", 0xE7FFFFFF, "*"},
      {"udf 0xFFF0F", 0, "*beyond 16 bits"},
      {"hvc #5", 0xE1400075, "*"},
      {"dbg #3", 0xE32000F3, "*"},
      {"dmb #15", 0xF570005F, ""},
      {"dmb #16", 0, "*beyond 4 bits"},
      {"dmb sy", 0, "the option is a number"},
      {"nop", 0xE3200000, "*"},
      {"yield", 0xE3200001, "*"},
      {"yield r0", 0, "*nothing may follow"},
      {"clrex", 0xF5700010, ""},
      {"setend 1", 0xF1010200, ""},
      {"setend 3", 0, "*beyond 1 bit"},
      {"cps<effect> <iflags>, #19", 0xF1000013, ""},
      {"srs da 0, 19", 0xF8400013, "*P, U and W"},
      {"srs ib 1, 31", 0xF9E0001F, "*"},
      {"srs SP!, 19", 0, "*the addressing mode and W are operands"},
      {"eret #0", 0xE1600060, "*"},
      {"eret", 0, ""},
      {"mrs r0, apsr", 0xE1000000, "*"},
      {"mrs r0, spsr", 0xE1400000, "*the R bit"},
      {"msr apsr_9, #r1", 0xE1290001, "*the mask field"},
      {"msr spsr_9, #r1", 0xE1690001, "*the R bit"},
      {"msr cpsr_9, #r1", 0, "apsr or spsr"},
      {"msr apsr, #r1", 0, "*the mask field is missing"},
      {"msr 1psr_8, #0xFF", 0xE36800FF, "*R, the mask and the immediate"},
      {"msr 1psr, #0", 0, "*the mask field is missing"},
      {"cdp 15, 1, c1, c2, c3, 2", 0xEE121F43, "*coprocessor registers"},
      {"mcr p15, 0, r0, c1, c0, 0", 0, "*mcr reads no operands"},
      {"mcr", 0xEE000010, "*"},
      {"ldm 0 r1, <reglist>", 0xE8910000, "*"},
      {"ldm 0 r1!, <reglist>", 0xE8B10000, "*write-back form"},
      {"ldm 14 r1,<reglist>", 0, "*an operand that is not encoded is 0"},
      {"ldm 0 sp, <reglist>", 0xE89D0000, "*sp is r13"},
      {"ldm 0 sp!, <reglist>", 0, "*pop's word: ldmiw_a takes no sp"},
      {"ldm r1, <reglist>", 0, "the number is missing"},
      {"stmdb 0 r2!,<reglist>", 0xE9220000, "*"},
      {"stm^", 0xE8400000, "*"},
      {"ldm^ r1!, {r0}", 0, "*nothing may follow"},
      {"ldrex r0, r1", 0xE1910090, "*"},
      {"ldrex r0, [r1]", 0, "no brackets"},
      {"strex r2, r3, r4", 0xE1842093, "*"},
      {"mul 0 r1, r2, r3", 0xE0010392, "*"},
      {"mul 0x10 r1 ,r2 , r3", 0, "*an operand that is not encoded is 0"},
      {"mul -1 r1,r2,r3", 0, "*"},
      {"mul r1, r2, r3", 0, "the number is missing"},
      {"mla 0 r1, r2, r3, r4", 0xE0214392, "*"},
      {"smull r0, r1, r2, r3", 0, "*smull reads no operands"},
      {"smull", 0xE0C00090, "*"},
      {"umlal 0", 0xE0A00090, "*"},
      {"umaal r4, r3, r2, r1", 0xE0443291, "*"},
      {"sdiv r1, r2, r3", 0xE711F312, "*"},
      {"qadd16 r1, r2, r3", 0xE6221013, "*"},
      {"qadd16 r1, r2, sp", 0xE622101D, "*sp is r13"},
      {"usub16 r1, r2, r3", 0xE6521073, "*"},
      {"qadd r1, r2, r3", 0xE1021053, "*"},
      {"smladx", 0xE7000030, "*"},
      {"pkhtb r2, r1, r3, ASR 0x1F", 0xE6812FD3, "*"},
      {"pkhbt r2, r1, r3, LSL 33", 0, "*beyond 5 bits"},
      {"pkhbt r2, r1, r3, LSL #2", 0, "a number without '#'"},
      {"ssat r1, #<imm5_ssat>", 0xE6A01010, "*"},
      {"ssat r1, #8, r2", 0, ""},
      {"sxtab r1, r2, r3, ror 1", 0xE6A21473, "*the rotation field"},
      {"sxtab r1, r2, r3, ror 8", 0, "*beyond 2 bits"},
      {"sxtb r1, r2, 0", 0xE6AF1072, "*"},
      {"uxth r1, r2, 3", 0xE6FF1C72, "*the rotation field"},
      {"sbfx r1, r2, #4, #7", 0xE7A71252, "*"},
      {"sbfx r1, r2, #36, #7", 0, "*beyond 5 bits"},
      {"clz r1, r2", 0xE1601012, "*"},
      {"rbit 0 r1, r2", 0xE6F01032, "*"},
      {"rev r1, r2", 0xE6BF1F32, "*"},
      {"usada8 r1, r2, r3, r4", 0xE7814312, "*"},
      {"movw r1, #0x1234", 0, "*movw reads no operands"},
      {"vadd.f64 d0, d1, d2", 0xEE310B02, "*double registers"},
      {"vsub.f64 d0, d0, d0", 0xEE300B40, "*"},
      {"vadd.f32 s0, s1, s2", 0xEE300A81, "*single registers"},
      {"vadd.f32 d0, d1, d2", 0, "single precision takes s registers"},
      {"vmov.f64 d0, 1", 0xEEB00B01, "*the immediate's imm8"},
      {"vmov.f64 d0, 0x70", 0xEEB70B00, "*"},
      {"vmov.f64 d0, d1", 0xEEB00B41, "*the register move"},
      {"vcmp.f32 s1, #0.0", 0xEEF50A40, "*"},
      {"vcmp.f32 d1, #0.0", 0, "*single precision takes s registers"},
      {"vldm.f64 r0!, {d0-d3}", 0, "*vldm reads no operands"},
      {"vstm.f32", 0xED200A00, "*"},
      {"vldr.64 d1, [r3, 0, 0]", 0xED131B00, "*U and the offset"},
      {"vldr.64 d1, [r3, 1, 2]", 0xED931B02, "*"},
      {"vldr.32 s3, [pc, 1, 255]", 0xEDDF1AFF, "*"},
      {"vldr.64 d1, [r3, 2, 2]", 0, "*U is 0 or 1"},
      {"vldr.64 d1, [r3, 1, 256]", 0, "*beyond 8 bits"},
      {"vldr.64 d1, [r3]", 0, "*the offset is missing"},
      {"vstr.64 d1, [r2, 1, 3]", 0xED821B03, "*the U bit"},
      {"vpush.f64 [d8, 4]", 0xED2D8B04, "*"},
      {"vmov 0 r1, r2, d3", 0xEC421B13, "*the direction bit"},
      {"vmov 1 r1, r2, s3", 0xEC521A31, "*Vm once"},
      {"vmov r1, r2, d3, d3", 0, "*the direction bit is missing"},
      {"vmov 1 r1, s0", 0xEE101A10, "*"},
      {"vmov d0[], r1", 0xEE001B10, "*"},
      {"vmov 0 r1, d0[]", 0xEE101B10, "*the u bit"},
      {"vmov 1 r1, d0[]", 0xEE901B10, "*"},
      {"vmov r1, d0[]", 0, "*the u bit is missing"},
      {"add r0, r1, #1", 0, "*data processing reads at most its shift"},
      {"add", 0xE2800000, "*"},
      {"adds LSL 3", 0xE0900180, "*the shift amount"},
      {"movs ROR r2", 0xE1B00270, "*the shift register"},
      {"cmp ASR 0", 0xE1500040, "*"},
      {"tst", 0xE3100000, "*"},
      {"<nothing>", 0xE2B0F000, "*"},
  };
  expectCases(std::begin(cases), std::end(cases));
}

// A value that would make the word another form's is refused with the message, not assembled
// to a word that names another instruction.
TEST(Assembler, ValuesThatGiveAnotherFormsWord) {
  // Each operand fits its field here, but the word it would give belongs to another form, so the
  // text must be refused. For example, "push 15 r1" puts 15 into bits 28-31 and would give
  // 0xF52D1004. The condition 0 row is the control case and still assembles, to 0x052D1004.
  static const Case cases[] = {
      {"push 15 r1", 0, "condition 15: no form takes 0xF52D1004"},
      {"push 15 0x4002", 0, "condition 15"},
      {"pop 15 0", 0, "condition 15: the word is rfe's"},
      {"pop 15 <registers>", 0, "condition 15"},
      {"push 0 r1", 0x052D1004, "condition 0 is eq"},
      {"pop 14 <registers>", 0xE49D0004, ""},
      {"msr 0psr_0, #0", 0, "R and mask 0: a hint's word"},
      {"msr 0psr_0, #5", 0, "R and mask 0"},
      {"msr 1psr_0, #0", 0xE3600000, "the SPSR with mask 0 is MSR (immediate)"},
      {"msr 0psr_1, #0", 0xE3210000, ""},
      {"sxtab r1, r2, r3, ror 0", 0xE6A21073, ""},
      {"sxtab r1, pc, r3, ror 0", 0, "Rn 15 is sxtb's word"},
      {"usada8 r1, r2, r3, pc", 0, "Ra 15 is usad8's word"},
      {"cdp 10, 1, c1, c2, c3, 2", 0, "coprocessors 10 and 11 are the VFP's"},
      {"cdp 12, 1, c1, c2, c3, 2", 0xEE121C43, ""},
  };
  expectCases(std::begin(cases), std::end(cases));
}

// A condition suffix may end the mnemonic or stand just before its first '.', and its code
// replaces the default AL (0xE) in bits 28-31. For example, "bne -2" gives 0x1AFFFFFE with
// condition 1, and "bls" is read as b with ls, not bl with s. Forms without a condition field, or
// that take the condition as an operand, refuse a suffix with the no-match message.
TEST(Assembler, ConditionSuffix) {
  static const Case cases[] = {
      {"addeq", 0x02800000, "suffix at the end"},
      {"bne -2", 0x1AFFFFFE, ""},
      {"bls 0", 0x9A000000, "b with ls, not bl with s"},
      {"blls 0", 0x9B000000, ""},
      {"bhs 0", 0x2A000000, "hs is cs"},
      {"blo 0", 0x3A000000, "lo is cc"},
      {"bal 0", 0xEA000000, ""},
      {"vaddgt.f64 d0, d1, d2", 0xCE310B02, "before the first '.'"},
      {"vadd.f64lt d0, d1, d2", 0xBE310B02, "at the end"},
      {"vcmpeq.f32 s0, s1", 0x0EB40A60, "vcmp with eq"},
      {"vcmpe.f32 s0, s1", 0xEEB40AE0, "vcmpe is a mnemonic"},
      {"ldrexvs r0, r1", 0x61910090, ""},
      {"movseq ROR r2", 0x01B00270, ""},
      {"addeq r0, r0, #1", 0, "add reads no operands"},
      {"pusheq 14 r1", 0, "push takes its condition as an operand"},
      {"blxeq 4", 0, "unconditional form"},
      {"bkptal #1", 0, "bkpt has no condition field"},
      {"dmbne #15", 0, "unconditional form"},
  };
  expectCases(std::begin(cases), std::end(cases));
  // A suffix is no key of its own, and a mnemonic in capitals is unknown.
  for (const char* text : {"ADD r0, r1", "eq", "addxx", "ldreqb r0", "cpsie i"}) {
    // These texts name no known mnemonic at all, so the message is the unknown-mnemonic one rather
    // than no-match. "ldreqb" shows that a suffix in the middle of the mnemonic is not stripped,
    // and "eq" shows that a bare suffix is no mnemonic. The quoted mnemonic is cut at the first
    // space only, which is enough because none of these texts contains a tab.
    Result r = run(text);
    std::string t = text;
    EXPECT_EQ(r.word, 0u) << text;
    EXPECT_EQ(r.message, "unknown asm mnemonic '" + t.substr(0, t.find(' ')) + "'\n") << text;
  }
}

// A row with an empty message must assemble to a nonzero word and log nothing. Any other row must
// give 0 and exactly its message. A leading blank or tab leaves the mnemonic empty, a trailing
// newline is not a blank and so stays part of the mnemonic, and ';' or '@' starts a comment.
TEST(Assembler, MalformedTexts) {
  struct Bad {
    std::string text;
    std::string message;
  };
  // The range rows sit on the limits of their fields. 16777215 is 0xFFFFFF, the largest svc
  // immediate that fits 24 bits, while 0x1000000 does not fit. -8388608 is -2^23, the lowest
  // signed 24-bit branch offset, and -8388609 lies one below it. The last row's string is built
  // with a length of 11 so that it keeps the embedded NUL, and the expected message carries all 11
  // bytes.
  const Bad bad[] = {
      {"", "unknown asm mnemonic ''\n"},
      {" nop", "unknown asm mnemonic ''\n"},
      {"\tnop", "unknown asm mnemonic ''\n"},
      {"nop\n", "unknown asm mnemonic 'nop\n'\n"},
      {"nop x", noMatch("nop", "nop x")},
      {"nop ;", ""},
      {"nop @ yield", ""},
      {"svc #1 #2", noMatch("svc", "svc #1 #2")},
      {"svc #0x", noMatch("svc", "svc #0x")},
      {"svc #1-2", noMatch("svc", "svc #1-2")},
      {"svc #+1", noMatch("svc", "svc #+1")},
      {"svc #-1", noMatch("svc", "svc #-1")},
      {"svc #99999999999999999999", noMatch("svc", "svc #99999999999999999999")},
      {"svc #0x1000000", noMatch("svc", "svc #0x1000000")},
      {"svc #16777215", ""},
      {"b -8388608", ""},
      {"b -8388609", noMatch("b", "b -8388609")},
      {"nop\xC3\xA9", "unknown asm mnemonic 'nop\xC3\xA9'\n"},
      {"nop \xFF", noMatch("nop", "nop \xFF")},
      {"clz r1\xB9, r2", noMatch("clz", "clz r1\xB9, r2")},
      {"clz \xD2" "1, r2", noMatch("clz", "clz \xD2" "1, r2")},
      {std::string("clz r1,\0 r2", 11), noMatch("clz", std::string("clz r1,\0 r2", 11))},
  };
  // Zero is not tested as a success because a row with an empty message stands for a text that
  // assembles; none of these rows expects the word 0.
  for (const Bad& b : bad) {
    Result r = run(b.text);
    if (b.message.empty()) {
      EXPECT_NE(r.word, 0u) << b.text;
      EXPECT_EQ(r.message, "") << b.text;
    } else {
      EXPECT_EQ(r.word, 0u) << b.text;
      EXPECT_EQ(r.message, b.message) << b.text;
    }
  }
}

// A locale whose LC_CTYPE makes bytes from 0x80 up letters and 0xA0 a blank, as Latin-1 locales
// do, built with localedef in dir under the name "latin"; localedef's status.
int makeLatinLocale(const extasm::TempDir& dir) {
  // Writes a one-byte charmap in which each of the 256 byte values is named by the Unicode code
  // point of the same number. For example, b = 0xE9 writes the line "<U00E9> /xe9".
  std::ofstream charmap(dir.file("charmap"));
  charmap << "<code_set_name> OXLE-LATIN\n<comment_char> %\n<escape_char> /\n<mb_cur_min> 1\n<mb_cur_max> 1\n"
          << "CHARMAP\n";
  for (int b = 0; b < 256; ++b) {
    char line[32];
    std::snprintf(line, sizeof line, "<U%04X> /x%02x\n", b, b);
    charmap << line;
  }
  charmap << "END CHARMAP\n";
  charmap.close();
  // The character classes: upper and lower reach past ASCII over 0xC0-0xFF except 0xD7 and 0xF7,
  // which the ranges skip, and 0xA0 counts as both space and blank. Only LC_CTYPE is defined.
  dir.write("source",
            "LC_CTYPE\n"
            "upper <U0041>..<U005A>;<U00C0>..<U00D6>;<U00D8>..<U00DE>\n"
            "lower <U0061>..<U007A>;<U00DF>..<U00F6>;<U00F8>..<U00FF>\n"
            "digit <U0030>..<U0039>\n"
            "space <U0020>;<U000C>;<U000A>;<U000D>;<U0009>;<U000B>;<U00A0>\n"
            "blank <U0020>;<U0009>;<U00A0>\n"
            "END LC_CTYPE\n");
  // Its status is 1 for the categories left out; whether the locale loads is what counts.
  return std::system(("localedef -f " + dir.file("charmap") + " -i " + dir.file("source") + " " + dir.file("latin") +
               " > " + dir.file("log") + " 2>&1")
                  .c_str());
}

// The assembler reads blanks and letters as the C locale does, whatever locale the process has
// set: each byte from 0x80 up, at each place of a text, gives the same word and message.
TEST(Assembler, TextIsReadAsInTheCLocale) {
  // Each '@' marks where a byte is put: before a register, right after a comma, inside a register
  // name, after the last operand, and just before a comment. Because it is replaced before
  // assembling, the '@' itself never reaches the assembler.
  const char* const texts[] = {"clz @r1, r2", "clz r1,@r2", "clz r1@, r2", "clz r1, r2@", "svc #1@ ; x"};
  // Results are ordered by byte first, then by text, so result k belongs to byte 0x80 + k / 5 and
  // text k % 5. The trace at the comparison below relies on this order.
  auto answers = [&] {
    std::vector<Result> out;
    for (int b = 0x80; b < 0x100; ++b)
      for (std::string text : texts) {
        text[text.find('@')] = static_cast<char>(b);
        out.push_back(run(text));
      }
    return out;
  };
  // The C-locale baseline is only valid if the process has not already switched LC_CTYPE.
  ASSERT_STREQ(std::setlocale(LC_CTYPE, nullptr), "C");
  const std::vector<Result> inC = answers();

  extasm::TempDir dir;
  const int status = makeLatinLocale(dir);
  // LOCPATH points setlocale at the temporary directory, where the locale was built as "latin". It
  // is unset right after the load because only the lookup needs it; the locale stays selected.
  ASSERT_EQ(setenv("LOCPATH", dir.path().c_str(), 1), 0);
  const bool set = std::setlocale(LC_CTYPE, "latin") != nullptr;
  unsetenv("LOCPATH");
  ASSERT_TRUE(set) << "localedef status " << status << "\n" << dir.read("log");
  // These checks confirm that the new locale is in force, since without it the comparison below
  // would pass trivially.
  EXPECT_TRUE(std::isspace(0xA0));  // the locale has blanks and letters past ASCII
  EXPECT_TRUE(std::isalnum(0xE9));
  const std::vector<Result> inLatin = answers();
  // The C locale is restored before the comparisons, so that failing expectations do not leave
  // later tests running in the Latin locale.
  std::setlocale(LC_CTYPE, "C");

  ASSERT_EQ(inLatin.size(), inC.size());
  for (size_t k = 0; k < inC.size(); ++k) {
    // Example: k = 7 with five texts points to byte 0x81 in the third text, "clz r1@, r2".
    SCOPED_TRACE(::testing::Message() << "byte 0x" << std::hex << 0x80 + k / std::size(texts) << " in '"
                                      << texts[k % std::size(texts)] << "'");
    EXPECT_EQ(inLatin[k].word, inC[k].word);
    EXPECT_EQ(inLatin[k].message, inC[k].message);
  }
}

// The interface slot takes its object first. A null object still assembles, while a null text is
// answered with 0 and logged as an empty mnemonic. The expected stream shows both messages, in
// call order.
TEST(Assembler, ProcessorSlotAndThumb) {
  oxle::host::setLogQuiet(true);
  size_t before = oxle::host::errsText().size();
  EXPECT_EQ(oxle::arm::iface::assemble(nullptr, "qadd r1, r2, r3"), 0xE1021053u);
  EXPECT_EQ(oxle::arm::iface::assemble(nullptr, nullptr), 0u);
  EXPECT_EQ(oxle::arm::iface::assemble(nullptr, "foo r1"), 0u);
  oxle::host::setLogQuiet(false);
  EXPECT_EQ(oxle::host::errsText().substr(before), "unknown asm mnemonic ''\nunknown asm mnemonic 'foo'\n");

  // The sentinel proves that assembleThumb leaves its output word untouched when it answers
  // 0xFFFFFFFF. The second call shows that a null output pointer is accepted with an empty text.
  uint32_t word = 0x12345678;
  EXPECT_EQ(oxle::arm::assembleThumb("adds r0, #1", &word), 0xFFFFFFFFu);
  EXPECT_EQ(oxle::arm::assembleThumb("", nullptr), 0xFFFFFFFFu);
  EXPECT_EQ(word, 0x12345678u);
}

}  // namespace
