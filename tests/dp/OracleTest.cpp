// The data-processing operations against unicorn's Cortex-R5F model: every operation
// with every operand kind, with and without flag setting, every carry-in and the
// shifter's edge amounts, in A32, 32-bit Thumb and 16-bit Thumb (outside IT blocks).
// r0 is the destination, r1 the first operand, r2 the second and r3 a shift amount.
#include <sstream>

#include "common/Oracle.h"
#include "dp/DpSupport.h"

namespace dptest {
namespace {

struct Regs {
  uint32_t r0, r1, r2, r3;
  uint32_t nzcv;
};

struct Out {
  uint32_t r0;
  uint32_t nzcv;
};

// r0 and the flags after one instruction on the oracle (size 2: a 16-bit Thumb instruction in
// bits 15:0; a 32-bit Thumb word has hw1 in 15:0).
Out onOracle(oracle::OneInstruction& uc, uint32_t word, unsigned size, const Regs& in) {
  const auto out = uc.run(word, size, {in.r0, in.r1, in.r2, in.r3}, in.nzcv);
  return {out.r0, out.cpsr >> 28};
}

// Operand values: zero, carries out of bit 31, signed overflow, equal operands.
constexpr uint32_t Values[][2] = {{0, 0},
                                  {1, 0xFFFFFFFF},
                                  {0x7FFFFFFF, 1},
                                  {0x80000000, 0x80000000},
                                  {0x12345678, 0x87654321},
                                  {0xFFFFFFFF, 0xFFFFFFFF},
                                  {0x80000000, 0x7FFFFFFF}};
// Flags in: C clear and set, V clear and set (N and Z arbitrary).
constexpr uint32_t FlagsIn[] = {0x0, 0x2, 0x9, 0xF};
// Register shift amounts: bits 7:0 count; 0x100 is 0 and 0xFFFFFF20 is 32.
constexpr uint32_t RegAmounts[] = {0, 1, 4, 31, 32, 33, 64, 200, 255, 0x100, 0xFFFFFF20};

class DpOracle : public DpFixture {
 protected:
  // Runs word on both sides for every value and flag combination; a failure names
  // the instruction text.
  void check(const std::string& what, uint32_t word, unsigned size, bool thumb, oracle::OneInstruction& uc,
             uint32_t r3 = 0) {
    for (auto& v : Values)
      for (uint32_t f : FlagsIn) {
        const Regs in{0xDEADBEEF, v[0], v[1], r3, f};
        const Out want = onOracle(uc, word, size, in);
        if (thumb) {
          if (size == 2)
            placeT16(static_cast<uint16_t>(word));
          else
            placeT32(word);
        } else {
          placeA32(word);
        }
        reg(0) = in.r0;
        reg(1) = in.r1;
        reg(2) = in.r2;
        reg(3) = in.r3;
        setFlags(in.nzcv);
        step();
        ++cases;
        if (reg(0) != want.r0 || flags() != want.nzcv) {
          std::ostringstream os;
          os << std::hex << what << " (0x" << word << ") r1=0x" << in.r1 << " r2=0x" << in.r2 << " r3=0x" << in.r3
             << " nzcv=" << in.nzcv << ": r0 0x" << reg(0) << " nzcv " << flags() << ", oracle r0 0x" << want.r0
             << " nzcv " << want.nzcv;
          ADD_FAILURE() << os.str();
          if (++failures > 20) FAIL() << "too many failures";
        }
        ASSERT_EQ(pc(), CodeAt + size) << what;
      }
  }
  int cases = 0;
  int failures = 0;
};

// ---------------------------------------------------------------- A32

struct A32Op {
  const char* name;
  uint32_t opcode;
  bool test;  // TST TEQ CMP CMN: S only, no destination
  bool move;  // MOV MVN: no Rn
};

constexpr A32Op A32Ops[] = {{"and", 0, false, false}, {"eor", 1, false, false}, {"sub", 2, false, false},
                            {"rsb", 3, false, false}, {"add", 4, false, false}, {"adc", 5, false, false},
                            {"sbc", 6, false, false}, {"rsc", 7, false, false}, {"tst", 8, true, false},
                            {"teq", 9, true, false},  {"cmp", 10, true, false}, {"cmn", 11, true, false},
                            {"orr", 12, false, false}, {"mov", 13, false, true}, {"bic", 14, false, false},
                            {"mvn", 15, false, true}};
constexpr const char* ShiftNames[] = {"lsl", "lsr", "asr", "ror"};

TEST_F(DpOracle, A32OperationsOperandKindsAndCarries) {
  oracle::OneInstruction uc(false);
  for (const A32Op& op : A32Ops)
    for (uint32_t s = op.test ? 1 : 0; s <= 1; ++s) {
      const uint32_t base = 0xE0000000u | op.opcode << 21 | s << 20 | (op.move ? 0 : 1u << 16);
      const std::string name = std::string(op.name) + (s && !op.test ? "s" : "");
      // Rotated immediates: rotate 0 keeps C, other rotations take bit 31.
      for (uint32_t imm12 : {0x0FFu, 0x102u, 0x4FFu, 0xF3Fu, 0x800u, 0x000u})
        check(name + " imm", base | 1u << 25 | imm12, 4, false, uc);
      // Immediate shifts: 0 is LSL #0, LSR #32, ASR #32 and RRX.
      for (uint32_t type = 0; type < 4; ++type)
        for (uint32_t n : {0u, 1u, 17u, 31u})
          check(name + " " + ShiftNames[type] + " #" + std::to_string(n), base | n << 7 | type << 5 | 2, 4, false, uc);
      // Register shifts by bits 7:0 of r3.
      for (uint32_t type = 0; type < 4; ++type)
        for (uint32_t amount : RegAmounts)
          check(name + " " + ShiftNames[type] + " r3=" + std::to_string(amount), base | 3u << 8 | type << 5 | 1u << 4 | 2,
                4, false, uc, amount);
    }
  EXPECT_GT(cases, 30000);
}

TEST_F(DpOracle, A32MovwMovt) {
  oracle::OneInstruction uc(false);
  check("movw r0, #0xabcd", 0xE30A0BCD, 4, false, uc);
  check("movt r0, #0xabcd", 0xE34A0BCD, 4, false, uc);
}

// ---------------------------------------------------------------- 32-bit Thumb

struct T32Op {
  const char* name;
  uint32_t op;
  bool logical;
};

constexpr T32Op T32Ops[] = {{"and", 0, true},  {"bic", 1, true},  {"orr", 2, true},  {"orn", 3, true},
                            {"eor", 4, true},  {"add", 8, false}, {"adc", 10, false}, {"sbc", 11, false},
                            {"sub", 13, false}, {"rsb", 14, false}};

// Destination r0, Rn r1; the compare forms write r15 with S set, the moves read r15.
struct T32Variant {
  const char* suffix;
  uint32_t rd, rn, s;
};

std::vector<T32Variant> variants(const T32Op& op) {
  std::vector<T32Variant> v = {{"", 0, 1, 0}, {"s", 0, 1, 1}};
  if (op.op == 0 || op.op == 4 || op.op == 8 || op.op == 13) v.push_back({" (compare)", 15, 1, 1});
  if (op.op == 2 || op.op == 3) {
    v.push_back({" (move)", 0, 15, 0});
    v.push_back({"s (move)", 0, 15, 1});
  }
  return v;
}

TEST_F(DpOracle, T32ModifiedImmediates) {
  oracle::OneInstruction uc(true);
  for (const T32Op& op : T32Ops)
    for (const T32Variant& v : variants(op))
      // The four byte patterns and rotated values: 1bcdefgh rotated by 8 and by 31.
      for (uint32_t imm12 : {0x0ABu, 0x1ABu, 0x2ABu, 0x3ABu, 0x47Fu, 0x4FFu, 0xFFFu, 0x800u, 0x000u}) {
        const uint16_t hw1 = static_cast<uint16_t>(0xF000 | (imm12 >> 11) << 10 | op.op << 5 | v.s << 4 | v.rn);
        const uint16_t hw2 = static_cast<uint16_t>(((imm12 >> 8) & 7) << 12 | v.rd << 8 | (imm12 & 0xFF));
        check(std::string(op.name) + v.suffix + ".w imm", t32(hw1, hw2), 4, true, uc);
      }
}

TEST_F(DpOracle, T32ShiftedRegisters) {
  oracle::OneInstruction uc(true);
  for (const T32Op& op : T32Ops)
    for (const T32Variant& v : variants(op))
      for (uint32_t type = 0; type < 4; ++type)
        for (uint32_t n : {0u, 1u, 17u, 31u}) {
          if (v.rn == 15 && op.op == 2 && type == 0 && n == 0) continue;  // MOV.W Rd, Rm: not implemented
          const uint16_t hw1 = static_cast<uint16_t>(0xEA00 | op.op << 5 | v.s << 4 | v.rn);
          const uint16_t hw2 = static_cast<uint16_t>((n >> 2) << 12 | v.rd << 8 | (n & 3) << 6 | type << 4 | 2);
          check(std::string(op.name) + v.suffix + ".w " + ShiftNames[type] + " #" + std::to_string(n), t32(hw1, hw2), 4,
                true, uc);
        }
}

TEST_F(DpOracle, T32ShiftsByRegister) {
  oracle::OneInstruction uc(true);
  for (uint32_t type = 0; type < 4; ++type)
    for (uint32_t s = 0; s < 2; ++s)
      for (uint32_t amount : RegAmounts) {
        // LSL{S}.W r0, r2, r3
        const uint16_t hw1 = static_cast<uint16_t>(0xFA02 | type << 5 | s << 4);
        check(std::string(ShiftNames[type]) + (s ? "s" : "") + ".w r0, r2, r3=" + std::to_string(amount),
              t32(hw1, 0xF003), 4, true, uc, amount);
      }
}

TEST_F(DpOracle, T32PlainImmediates) {
  oracle::OneInstruction uc(true);
  check("addw r0, r1, #0xabc", t32(0xF601, 0x20BC), 4, true, uc);
  check("subw r0, r1, #0xabc", t32(0xF6A1, 0x20BC), 4, true, uc);
  check("movw r0, #0xabcd", t32(0xF64A, 0x30CD), 4, true, uc);
  check("movt r0, #0xabcd", t32(0xF6CA, 0x30CD), 4, true, uc);
}

// ---------------------------------------------------------------- 16-bit Thumb

TEST_F(DpOracle, T16FormsOutsideItBlocks) {
  oracle::OneInstruction uc(true);
  const struct {
    const char* name;
    uint16_t half;
    uint32_t r3 = 0;
  } forms[] = {
      {"adds r0, r1, #5", 0x1D48},   {"subs r0, r1, #5", 0x1F48},  {"adds r0, r1, r2", 0x1888},
      {"subs r0, r1, r2", 0x1A88},   {"movs r0, #0x80", 0x2080},   {"cmp r1, #0x80", 0x2980},
      {"cmp r1, r2", 0x4291},        {"cmn r1, r2", 0x42D1},       {"tst r1, r2", 0x4211},
      {"cmp r1, r2 (high form)", 0x4511},
      {"rsbs r0, r1, #0", 0x4248},   {"mvns r0, r2", 0x43D0},      {"lsls r0, r2, #0", 0x0010},
      {"lsls r0, r2, #1", 0x0050},   {"lsls r0, r2, #31", 0x07D0}, {"lsrs r0, r2, #32", 0x0810},
      {"lsrs r0, r2, #1", 0x0850},   {"asrs r0, r2, #32", 0x1010}, {"asrs r0, r2, #31", 0x17D0},
  };
  for (auto& f : forms) check(f.name, f.half, 2, true, uc, f.r3);
  // Rdn = r1 op r2: move r1 into r0 first is not possible in one instruction, so the
  // two-register forms name r0 as Rdn and take r1's value through r0.
  const struct {
    const char* name;
    uint16_t half;
  } twoReg[] = {{"ands r0, r2", 0x4010}, {"eors r0, r2", 0x4050}, {"adcs r0, r2", 0x4150}, {"sbcs r0, r2", 0x4190},
                {"orrs r0, r2", 0x4310}, {"bics r0, r2", 0x4390}, {"adds r0, #0x81", 0x3081}, {"subs r0, #0x81", 0x3881}};
  for (auto& f : twoReg)
    for (auto& v : Values)
      for (uint32_t fl : FlagsIn) {
        const Regs in{v[0], 0, v[1], 0, fl};
        const Out want = onOracle(uc, f.half, 2, in);
        placeT16(f.half);
        reg(0) = in.r0;
        reg(2) = in.r2;
        setFlags(fl);
        step();
        EXPECT_EQ(reg(0), want.r0) << f.name << std::hex << " r0=0x" << v[0] << " r2=0x" << v[1] << " nzcv=" << fl;
        EXPECT_EQ(flags(), want.nzcv) << f.name << std::hex << " r0=0x" << v[0] << " r2=0x" << v[1] << " nzcv=" << fl;
      }
  // Shifts by register: r0 shifted by r3 bits 7:0.
  for (uint32_t type = 0; type < 4; ++type) {
    const uint16_t half = static_cast<uint16_t>(0x4000 | (type == 3 ? 7 : 2 + type) << 6 | 3 << 3);
    for (uint32_t amount : RegAmounts)
      for (auto& v : Values)
        for (uint32_t fl : FlagsIn) {
          const Regs in{v[0], 0, 0, amount, fl};
          const Out want = onOracle(uc, half, 2, in);
          placeT16(half);
          reg(0) = in.r0;
          reg(3) = amount;
          setFlags(fl);
          step();
          EXPECT_EQ(reg(0), want.r0) << ShiftNames[type] << "s r0, r3" << std::hex << " r0=0x" << v[0] << " r3=0x"
                                     << amount;
          EXPECT_EQ(flags(), want.nzcv) << ShiftNames[type] << "s r0, r3" << std::hex << " r0=0x" << v[0] << " r3=0x"
                                        << amount << " nzcv=" << fl;
        }
  }
}

}  // namespace
}  // namespace dptest
