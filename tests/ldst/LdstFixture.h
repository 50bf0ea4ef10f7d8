// Short A32 and Thumb sequences, assembled with llvm-mc, run on the processor
// (the loop fixture's recording memory) and, where the architecture defines the
// result, on unicorn's Cortex-R5F model in big-endian mode.
#ifndef OXLE_TESTS_LDST_LDSTFIXTURE_H
#define OXLE_TESTS_LDST_LDSTFIXTURE_H

#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/ExternalAsm.h"
#include "common/Oracle.h"
#include "loop/LoopFixture.h"

namespace ldsttest {

using looptest::Fatal;
using looptest::FakeMemory;
using looptest::LogLevel;

constexpr uint32_t CodeAt = 0x8000;
constexpr uint32_t DataAt = 0x10000, DataSize = 0x2000;
constexpr uint32_t CpsrT = 1u << 5, CpsrE = 1u << 9;
constexpr uint32_t ModeUsr = 0x10, ModeFiq = 0x11, ModeIrq = 0x12, ModeSvc = 0x13, ModeAbt = 0x17, ModeUnd = 0x1B,
                   ModeSys = 0x1F;

// One instruction as the loop sees it: a 32-bit Thumb instruction has its first
// halfword in bits 15:0.
struct Insn {
  uint32_t word = 0;
  unsigned size = 4;
};

inline bool haveLlvmMc() { return extasm::have("llvm-mc"); }

// Assembles one instruction per line. A line "word 0x..." (A32, 32-bit Thumb with the
// first halfword in bits 31:16) or "half 0x..." (16-bit Thumb) is taken as it stands.
inline std::vector<Insn> assemble(const std::vector<std::string>& lines, bool thumb) {
  std::vector<Insn> out;
  std::string text;
  std::vector<size_t> slot;  // index into out of each assembled line
  for (const std::string& l : lines) {
    if (l.rfind("word ", 0) == 0 || l.rfind("half ", 0) == 0) {
      const uint32_t v = static_cast<uint32_t>(std::stoul(l.substr(5), nullptr, 0));
      if (l[0] == 'h')
        out.push_back({v & 0xFFFF, 2});
      else
        out.push_back({thumb ? (v >> 16 | v << 16) : v, 4});
      continue;
    }
    slot.push_back(out.size());
    out.push_back({});
    text += l + "\n";
  }
  if (slot.empty()) return out;
  const auto encoded = extasm::llvmEncode(text, thumb, "+vfp3,+hwdiv-arm");
  if (encoded.size() != slot.size()) throw std::runtime_error("llvm-mc did not assemble:\n" + text);
  for (size_t k = 0; k < slot.size(); ++k) {
    const std::vector<uint8_t>& b = encoded[k];
    uint32_t w = 0;
    for (size_t i = b.size(); i-- > 0;) w = w << 8 | b[i];
    if (b.size() == 2 || b.size() == 4)
      out[slot[k]] = {w, static_cast<unsigned>(b.size())};
    else
      throw std::runtime_error("unexpected encoding in:\n" + text);
  }
  return out;
}

// ---- unicorn, big-endian (BE-32 code, big-endian data with CPSR.E = 1).

// The code page as a BE-32 target holds it: the instructions, then zeros.
inline std::vector<uint8_t> be32Code(const std::vector<Insn>& insns, bool thumb) {
  std::vector<uint8_t> bytes;
  auto half = [&](uint32_t h) {
    bytes.push_back(static_cast<uint8_t>(h >> 8));
    bytes.push_back(static_cast<uint8_t>(h));
  };
  for (const Insn& i : insns) {
    if (i.size == 2) {
      half(i.word);
    } else if (thumb) {
      half(i.word & 0xFFFF);
      half(i.word >> 16);
    } else {
      half(i.word >> 16);
      half(i.word & 0xFFFF);
    }
  }
  bytes.resize(0x1000);
  return bytes;
}

// The oracle with these tests' memory: the code page at CodeAt, the data window at DataAt;
// with fp, the floating-point unit on.
class Oracle : public oracle::Machine {
 public:
  explicit Oracle(bool fp = false) : Machine(true) {
    map(CodeAt, 0x1000);
    map(DataAt, DataSize);
    if (fp) enableFp();
  }
};

// ---- The processor side.

class LdstTest : public looptest::LoopFixture {
 protected:
  void SetUp() override {
    LoopFixture::SetUp();
    fill(0);
  }

  // Fills the data window with a pattern that differs for every byte.
  void fill(uint32_t seed) {
    pattern.resize(DataSize);
    for (uint32_t i = 0; i < DataSize; ++i) pattern[i] = static_cast<uint8_t>(i * 37 + 11 + seed * 101 + (i >> 8));
    for (uint32_t i = 0; i < DataSize; ++i) mem.poke8(DataAt + i, pattern[i]);
  }
  std::vector<uint8_t> dataBytes() {
    std::vector<uint8_t> out(DataSize);
    for (uint32_t i = 0; i < DataSize; ++i) out[i] = mem.peek8(DataAt + i);
    return out;
  }

  void poke16(uint32_t addr, uint16_t v) { std::memcpy(mem.page(addr) + ((addr & 0xFFF) ^ 2), &v, 2); }
  uint16_t peek16(uint32_t addr) {
    uint16_t v;
    std::memcpy(&v, mem.page(addr) + ((addr & 0xFFF) ^ 2), 2);
    return v;
  }

  // Places the instructions at addr, in the instruction set of CPSR.T.
  void place(const std::vector<Insn>& insns, uint32_t addr = CodeAt) {
    for (const Insn& i : insns) {
      if (i.size == 2) {
        poke16(addr, static_cast<uint16_t>(i.word));
      } else if (cpu->Cpsr & CpsrT) {
        poke16(addr, static_cast<uint16_t>(i.word));
        poke16(addr + 2, static_cast<uint16_t>(i.word >> 16));
      } else {
        mem.poke32(addr, i.word);
      }
      addr += i.size;
    }
  }

  // A whole CPSR write (mode, T, E, flags) and the PC.
  void start(uint32_t cpsr, uint32_t pc = CodeAt) {
    emu__arm_setCpsr(cpu, cpsr);
    cpu->GPRs[15] = pc;
  }
  void a32(uint32_t mode = ModeSvc, bool e = true, uint32_t flags = 0) {
    start(flags | 0x1C0 | mode | (e ? CpsrE : 0));
  }
  void thumb(uint32_t mode = ModeSvc, uint32_t flags = 0) { start(flags | 0x1C0 | mode | CpsrT); }

  uint32_t& r(uint32_t n) { return *cpu->CurrentRegisterMap[n]; }
  uint32_t pc() const { return cpu->GPRs[15]; }
  bool isThumb() const { return cpu->Cpsr & CpsrT; }

  // Runs n instructions; the fatal message, or "" when the run ends normally.
  std::string run(uint64_t n) {
    try {
      emulate(static_cast<uint64_t>(steps()) + n);
    } catch (const Fatal& f) {
      return f.what();
    }
    return "";
  }

  // Assembles, places and runs the lines in the current instruction set.
  std::string exec(const std::vector<std::string>& lines) {
    const auto insns = assemble(lines, isThumb());
    place(insns);
    return run(insns.size());
  }

  void setAlignmentCheck(bool on) { cpu->Sctlr = on ? (cpu->Sctlr | 2u) : (cpu->Sctlr & ~2u); }

  std::vector<uint32_t> accesses(FakeMemory::Op op) const {
    std::vector<uint32_t> out;
    for (auto& c : mem.calls)
      if (c.op == op) out.push_back(c.addr);
    return out;
  }

  size_t countLogs(LogLevel level, const std::string& text) const {
    size_t n = 0;
    for (auto& rec : oxle::host::logRecords())
      if (rec.level == level && rec.text.find(text) != std::string::npos) ++n;
    return n;
  }

  // r0-r15, CPSR, FPSCR, D0-D15 and the data window.
  oracle::State ourState() {
    oracle::State st;
    for (uint32_t i = 0; i < 15; ++i) st.r[i] = *cpu->CurrentRegisterMap[i];
    st.r[15] = pc();
    st.cpsr = cpu->Cpsr;
    st.fpscr = cpu->Fpscr;
    for (uint32_t i = 0; i < 16; ++i) st.d[i] = uint64_t{cpu->FPRegs[2 * i + 1]} << 32 | cpu->FPRegs[2 * i];
    st.data = dataBytes();
    return st;
  }

  // Runs the instructions from the same registers (r0 to r14 of the mode of cpsr), CPSR
  // (with E set), data and, with fp, D0-D15 and FPSCR on both sides; answers the
  // differences, "" when none.
  std::string againstOracle(Oracle& uc, const std::vector<Insn>& insns, uint32_t cpsr,
                            const std::array<uint32_t, 15>& regs, uint32_t seed = 0, bool fp = false) {
    fill(seed);
    for (uint32_t a = CodeAt; a < CodeAt + 0x1000; a += 4) mem.poke32(a, 0);
    start(cpsr | CpsrE);
    for (uint32_t i = 0; i < 15; ++i) r(i) = regs[i];
    place(insns);
    mem.calls.clear();
    const oracle::State before = ourState();
    const std::string fatal = run(insns.size());

    const bool thumb = cpsr & CpsrT;
    uc.setCpsr(cpsr | CpsrE);
    for (int i = 0; i < 15; ++i) uc.setR(i, regs[static_cast<size_t>(i)]);
    if (fp) {
      for (int i = 0; i < 16; ++i) uc.setD(i, before.d[static_cast<size_t>(i)]);
      uc.setFpscr(before.fpscr);
    }
    const std::vector<uint8_t> code = be32Code(insns, thumb);
    uc.writeCode(CodeAt, code.data(), code.size());
    uc.write(DataAt, pattern.data(), pattern.size());
    const bool ok = uc.run(CodeAt | (thumb ? 1 : 0), 0xFFFFFFFE, insns.size()) == UC_ERR_OK;

    std::string d;
    if (!fatal.empty()) d += "ours stopped: " + fatal + "\n";
    if (!ok) d += "the oracle stopped\n";
    return d + oracle::differences(ourState(), uc.state(DataAt, DataSize), {.fp = fp, .dataAt = DataAt});
  }

  std::vector<uint8_t> pattern;
};

}  // namespace ldsttest

#endif
