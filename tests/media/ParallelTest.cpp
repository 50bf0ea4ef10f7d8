// Parallel additions and subtractions against a lane-by-lane model (GE, Q and GE
// untouched where the prefix says so), and saturation at its boundary widths.
#include <algorithm>
#include <random>

#include "ARMv7-R/isa/Handlers.h"
#include "ARMv7-R/isa/LoopConfig.h"
#include "MediaFixture.h"

namespace mediatest {
namespace {

// The enumerator order is the index into every table below and the range the loops walk from S to
// UH, so a new prefix must go into all of them at the same position.
enum Prefix { S, Q, SH, U, UQ, UH };
// Each op likewise indexes kOpName, kA32Op and kT32Op, and the tests loop from Add16 to Sub8,
// which gives 36 forms per instruction set.
enum Op { Add16, Asx, Sax, Sub16, Add8, Sub8 };

// These use A32 capitalization; formName lowercases the whole name for Thumb.
constexpr const char* kPrefixA32[] = {"S", "Q", "Sh", "U", "Uq", "Uh"};
constexpr const char* kOpName[] = {"add16", "asx", "sax", "sub16", "add8", "sub8"};
// Encoding fields: A32 bits 22:20 and 7:5; Thumb hw1 bits 6:4 and hw2 bits 7:4.
constexpr uint32_t kA32Prefix[] = {1, 2, 3, 5, 6, 7}, kA32Op[] = {0, 1, 2, 3, 4, 7};
constexpr uint32_t kT32Prefix[] = {0, 1, 2, 4, 5, 6}, kT32Op[] = {1, 2, 6, 5, 0, 4};

// <op> r0, r1, r2
uint32_t encode(Prefix p, Op o, bool thumb) {
  // A32: the prefix and op fields are ORed into the base word, r1 goes into bits 19:16 and r2 into
  // bits 3:0, and bits 15:12 stay zero to select r0.
  if (!thumb) return 0xE6000F10u | kA32Prefix[p] << 20 | 1u << 16 | kA32Op[o] << 5 | 2u;
  // Thumb: the first halfword (op field and r1) fills the low 16 bits. The second halfword (prefix
  // field, r2, and a zero destination field for r0) fills the high 16 bits.
  return (0xFA80u | kT32Op[o] << 4 | 1u) | (0xF000u | kT32Prefix[p] << 4 | 2u) << 16;
}

// Builds the handler name the decoder should report. Thumb forms are all lowercase with a _thumb
// suffix, so SH with Add16 gives shadd16_thumb, while A32 keeps the prefix capitals, so UQ with
// Add8 gives Uqadd8.
std::string formName(Prefix p, Op o, bool thumb) {
  std::string op = kOpName[o];
  std::string pre = kPrefixA32[p];
  if (thumb) {
    std::string s = pre + op;
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char ch) { return std::tolower(ch); });
    return s + "_thumb";
  }
  // Only the halving prefixes capitalize the op in A32, so SH with Sub8 gives ShSub8.
  if (p == SH || p == UH) op[0] = static_cast<char>(std::toupper(op[0]));
  return pre + op;
}

// The result of one form: the 32-bit destination, the four GE bits, and whether the prefix updates
// GE at all.
struct Lanes {
  uint32_t value;
  uint32_t ge;  // GE3..GE0
  bool writesGe;
};

// The architecture's lane arithmetic, in 64-bit integers.
Lanes model(Prefix p, Op o, uint32_t n, uint32_t m) {
  // Byte ops work on four 8-bit lanes and every other op on two 16-bit lanes. size is the lane
  // modulus (256 or 65536) and half is the signed boundary.
  const bool bytes = o == Add8 || o == Sub8;
  const int w = bytes ? 8 : 16, lanes = 32 / w;
  const int64_t size = int64_t{1} << w, half = size / 2;
  const bool sign = p == S || p == Q || p == SH;
  // Extracts lane i and sign-extends it for the signed prefixes, so a 16-bit lane of 0xFFFF reads
  // as -1 under S but as 65535 under U.
  auto lane = [&](uint32_t x, int i) {
    const int64_t u = (x >> (i * w)) & (size - 1);
    return sign && u >= half ? u - size : u;
  };
  // Only the plain S and U prefixes write GE; the saturating and halving forms leave it as it was.
  Lanes r{0, 0, p == S || p == U};
  for (int i = 0; i < lanes; ++i) {
    const bool cross = o == Asx || o == Sax;
    // Asx and Sax pair lane i of n with the other lane of m. Asx adds in lane 1 and subtracts in
    // lane 0, and Sax does the reverse. For example, U Asx of 0x0001FFFF and 0xFFFF0001 computes
    // 0xFFFF-0xFFFF in lane 0 and 1+1 in lane 1.
    const bool add = o == Add16 || o == Add8 || (o == Asx && i == 1) || (o == Sax && i == 0);
    const int64_t a = lane(n, i), b = lane(m, cross ? 1 - i : i);
    // The exact result is kept in 64 bits, so carries, borrows and signed overflow stay visible
    // before any clamping or masking.
    const int64_t x = add ? a + b : a - b;
    int64_t out = x;
    bool ge = false;
    switch (p) {
      case S:
        // S sets GE when the exact signed result is non-negative, so 0x4000+0x4000 sets it even
        // though the lane wraps to 0x8000.
        ge = x >= 0;
        break;
      case U:
        // U sets GE on carry out for an add and on no borrow for a subtract; 0xFF+1 in a byte lane
        // gives 256, which is at least size.
        ge = add ? x >= size : x >= 0;
        break;
      case Q:
        // Clamps to the signed lane range: -128..127 for bytes or -32768..32767 for halfwords.
        out = std::clamp(x, -half, half - 1);
        break;
      case UQ:
        out = std::clamp(x, int64_t{0}, size - 1);
        break;
      case SH:
      case UH:
        // C++ division truncates toward zero, so negative values are adjusted to round down: x=-3
        // gives -((1+3)/2) = -2, which is floor(-1.5).
        out = x >= 0 ? x / 2 : -((1 - x) / 2);  // floor
        break;
    }
    // Masking wraps negative results into two's-complement lane bits, so -1 in a 16-bit lane is
    // stored as 0xFFFF.
    r.value |= static_cast<uint32_t>(out & (size - 1)) << (i * w);
    // A byte lane owns one GE bit, while a halfword lane sets two: lane 0 sets GE1:0 (0x3) and
    // lane 1 sets GE3:2 (0xC).
    if (ge) r.ge |= bytes ? 1u << i : 3u << (2 * i);
  }
  return r;
}

class Parallel : public MediaFixture {
 protected:
  // Runs <op> r0, r1, r2; returns r0 and the GE bits after.
  Lanes exec(Prefix p, Op o, bool thumb, uint32_t n, uint32_t m, uint32_t geIn, uint32_t flagsIn = 0) {
    load(encode(p, o, thumb), thumb);
    // r0 starts at a marker, so a skipped write to r0 shows up unless the result happens to equal
    // it.
    r(0) = 0xDEADBEEF, r(1) = n, r(2) = m;
    // The GE input goes into CPSR bits 19:16, and flagsIn supplies the N Z C V Q bits.
    run(Svc | flagsIn | geIn << 16);
    // The PC must advance by exactly four bytes: one A32 word or one 32-bit Thumb instruction.
    EXPECT_EQ(pc(), Code + 4);
    EXPECT_EQ(cpsr() & 0xF8000000u, flagsIn) << "N Z C V Q unchanged";
    // writesGe is set only to fill the struct; callers compare ge with the model or with the input
    // GE.
    return {r(0), (cpsr() >> 16) & 0xF, true};
  }
};

// Decodes each of the 72 encodings (6 prefixes by 6 ops by 2 instruction sets) and checks the
// handler it selects by name.
TEST_F(Parallel, FormsAreTheOnesNamed) {
  for (bool thumb : {false, true})
    for (int p = S; p <= UH; ++p)
      for (int o = Add16; o <= Sub8; ++o) {
        const uint32_t w = encode(Prefix(p), Op(o), thumb);
        const emu_HandlerId id = thumb ? OXLE_LOOP_DECODE_T32(w) : OXLE_LOOP_DECODE_A32(w);
        EXPECT_EQ(oxle::arm::isa::handlerNames[id], formName(Prefix(p), Op(o), thumb));
      }
}

TEST_F(Parallel, EdgeLanes) {
  struct Row {
    Prefix p;
    Op o;
    uint32_t n, m, value, ge;  // ge: 0xF0 when the prefix leaves GE alone (input GE 0101)
  };
  // For example, U Add8 of 0xFF and 1 gives 256 in lane 0, which stores 0 and sets GE0. Lanes 1 to
  // 3 add 0+0 with no carry, so GE is 0x1.
  const Row rows[] = {
      {U, Add8, 0x000000FF, 0x00000001, 0x00000000, 0x1},
      {S, Add16, 0x00004000, 0x00004000, 0x00008000, 0xF},  // exact sum positive in both lanes
      {S, Add16, 0xFFFF0000, 0x00000000, 0xFFFF0000, 0x3},  // -1 + 0 clears lane 1
      {U, Sub16, 0x00000000, 0x00000001, 0x0000FFFF, 0xC},
      {UQ, Sub8, 0x00000001, 0x00000002, 0x00000000, 0xF0},
      {Q, Add16, 0x80008000, 0x80008000, 0x80008000, 0xF0},
      {Q, Add8, 0x00000080, 0x00000080, 0x00000080, 0xF0},
      {Q, Sub16, 0x00000000, 0x00008000, 0x00007FFF, 0xF0},
      {Q, Sub8, 0x00000000, 0x00000080, 0x0000007F, 0xF0},
      {SH, Add8, 0x0000007F, 0x0000007F, 0x0000007F, 0xF0},
      {UH, Sub16, 0x00000000, 0x00000001, 0x0000FFFF, 0xF0},
      {UH, Add16, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xF0},  // 17-bit sums halved
      {SH, Sub16, 0x80007FFF, 0x7FFF8000, 0x80007FFF, 0xF0},
      {U, Asx, 0x0001FFFF, 0xFFFF0001, 0x00020000, 0x3},  // lane 0: 0xFFFF - 0xFFFF; lane 1: 1 + 1
      {U, Sax, 0x0000FFFF, 0x00010000, 0x00000000, 0xF},  // lane 0 carries out
  };
  for (bool thumb : {false, true})
    for (const Row& row : rows) {
      SCOPED_TRACE(formName(row.p, row.o, thumb));
      const Lanes m = model(row.p, row.o, row.n, row.m);
      // Each row is checked against the model before the emulator runs, so the table and the model
      // confirm each other.
      EXPECT_EQ(m.value, row.value) << "model";
      // The GE input is 0101 and Q is set; exec checks that Q stays set, because none of these
      // forms may clear it.
      const Lanes got = exec(row.p, row.o, thumb, row.n, row.m, 0x5, CpsrQ);
      EXPECT_EQ(got.value, row.value);
      // Rows marked 0xF0 must leave the input GE of 0x5 in place.
      EXPECT_EQ(got.ge, row.ge == 0xF0 ? 0x5u : row.ge);
    }
}

TEST_F(Parallel, RandomOperandsAgainstTheLaneModel) {
  // A fixed seed keeps the operand sequence, and so any failure, reproducible.
  std::mt19937 rng(12);
  // The first five entries are byte edges and the last three are halfword edges.
  const uint32_t edges[] = {0x00, 0x01, 0x7F, 0x80, 0xFF, 0x7FFF, 0x8000, 0xFFFF};
  auto operand = [&] {
    uint32_t v = rng();
    for (int i = 0; i < 4; ++i)
      if (rng() % 3 == 0) v = (v & ~(0xFFu << (8 * i))) | (edges[rng() % 5] << (8 * i));
    // Each halfword may then, independently, become a halfword edge such as 0x8000.
    if (rng() % 3 == 0) v = (v & 0xFFFF0000u) | edges[5 + rng() % 3];
    if (rng() % 3 == 0) v = (v & 0xFFFFu) | edges[5 + rng() % 3] << 16;
    return v;
  };
  for (bool thumb : {false, true})
    for (int p = S; p <= UH; ++p)
      for (int o = Add16; o <= Sub8; ++o)
        for (int k = 0; k < 150; ++k) {
          // A random GE input shows that the forms which leave GE alone keep arbitrary values.
          const uint32_t n = operand(), m = operand(), geIn = rng() & 0xF;
          const Lanes want = model(Prefix(p), Op(o), n, m);
          const Lanes got = exec(Prefix(p), Op(o), thumb, n, m, geIn);
          // ASSERT stops at the first mismatch and prints the form and the operands in hex.
          ASSERT_EQ(got.value, want.value) << formName(Prefix(p), Op(o), thumb) << " " << std::hex << n << " " << m;
          ASSERT_EQ(got.ge, want.writesGe ? want.ge : geIn) << formName(Prefix(p), Op(o), thumb);
        }
}

// A failing IT condition changes nothing but the IT state.
TEST_F(Parallel, FailingItConditionLeavesGe) {
  load(encode(S, Add16, true), true);
  // The add would write 1+2 over r0, so any execution of the instruction would be visible.
  r(0) = 0x1234, r(1) = 1, r(2) = 2;
  run(withIt(Svc | 0x5u << 16, itOne(0)));  // EQ with Z clear
  EXPECT_EQ(r(0), 0x1234u);
  // GE stays at the 0101 input, although an executed S add16 of these operands would write 0xF
  // (both lanes non-negative).
  EXPECT_EQ((cpsr() >> 16) & 0xF, 0x5u);
  // The one-instruction IT block is used up, so the IT field reads zero afterwards.
  EXPECT_EQ(emu__arm_getCpsr_it(cpu), 0u);
  // The skipped instruction still advances the PC past its four bytes.
  EXPECT_EQ(pc(), Code + 4);
}

// SSAT, USAT, SSAT16, USAT16 r0, #k, r1 at the edge widths.
TEST_F(Parallel, SaturationBoundaries) {
  struct Row {
    const char* what;
    uint32_t word;
    bool thumb;
    uint32_t in, out;
    // Whether the CPSR Q bit is set afterwards; it is set only in rows whose input lies outside
    // the range.
    bool q;
  };
  // Each row is one instruction with r0 as destination and r1 as source. For example, ssat #8
  // keeps -128..127, so 200 becomes 127 and sets Q, while usat #0 allows only 0. With asr #32 only
  // the sign is left, -1 or 0, which fits without setting Q.
  const Row rows[] = {
      {"ssat #8 of 200", 0xE6A70011, false, 200, 127, true},
      {"ssat #8 of -129", 0xE6A70011, false, static_cast<uint32_t>(-129), static_cast<uint32_t>(-128), true},
      {"ssat #8 of 127", 0xE6A70011, false, 127, 127, false},
      {"ssat #1 of -1", 0xE6A00011, false, 0xFFFFFFFF, 0xFFFFFFFF, false},
      {"ssat #1 of 1", 0xE6A00011, false, 1, 0, true},
      {"ssat #1 of -2", 0xE6A00011, false, 0xFFFFFFFE, 0xFFFFFFFF, true},
      {"ssat #32 of INT_MIN", 0xE6BF0011, false, 0x80000000, 0x80000000, false},
      {"ssat #32 of INT_MAX", 0xE6BF0011, false, 0x7FFFFFFF, 0x7FFFFFFF, false},
      {"usat #0 of 0", 0xE6E00011, false, 0, 0, false},
      {"usat #0 of 1", 0xE6E00011, false, 1, 0, true},
      {"usat #0 of -1", 0xE6E00011, false, 0xFFFFFFFF, 0, true},
      {"usat #31 of INT_MAX", 0xE6FF0011, false, 0x7FFFFFFF, 0x7FFFFFFF, false},
      {"usat #31 of INT_MIN", 0xE6FF0011, false, 0x80000000, 0, true},
      {"ssat #8, asr #32 of INT_MIN", 0xE6A70051, false, 0x80000000, 0xFFFFFFFF, false},
      {"ssat #8, asr #32 of INT_MAX", 0xE6A70051, false, 0x7FFFFFFF, 0, false},
      {"ssat16 #16", 0xE6AF0F31, false, 0x80007FFF, 0x80007FFF, false},
      {"usat16 #0 of 0x00010000", 0xE6E00F31, false, 0x00010000, 0, true},
      {"usat16 #0 of 0", 0xE6E00F31, false, 0, 0, false},
      {"ssat.w #1 of 1", 0x0000F301, true, 1, 0, true},
      {"usat.w #31 of INT_MIN", 0x001FF381, true, 0x80000000, 0, true},
      {"ssat.w #32, asr #31 of INT_MIN", 0x70DFF321, true, 0x80000000, 0xFFFFFFFF, false},
      {"ssat16.w #16", 0x000FF321, true, 0x80007FFF, 0x80007FFF, false},
      {"usat16.w #0", 0x0000F3A1, true, 0xFFFF0001, 0, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Each row loads a fresh instruction in its stated instruction set, and r0 starts at a marker
    // so an unwritten result fails the check.
    load(row.word, row.thumb);
    r(0) = 0xDEAD, r(1) = row.in;
    run();
    EXPECT_EQ(r(0), row.out);
    EXPECT_EQ((cpsr() & CpsrQ) != 0, row.q);
  }
}

}  // namespace
}  // namespace mediatest
