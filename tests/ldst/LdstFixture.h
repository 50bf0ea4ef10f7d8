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
#include "common/Unicorn.h"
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

class Unicorn {
 public:
  Unicorn() : uc_(false, true) {
    uc_.map(CodeAt, 0x1000);
    uc_.map(DataAt, DataSize);
  }

  void code(const std::vector<Insn>& insns) {
    const std::vector<uint8_t> bytes = be32Code(insns, thumb_);
    uc_.write(CodeAt, bytes.data(), bytes.size());
    uc_.forgetCode(CodeAt, bytes.size());
  }
  void data(const std::vector<uint8_t>& bytes) { uc_.write(DataAt, bytes.data(), bytes.size()); }
  std::vector<uint8_t> data() {
    std::vector<uint8_t> bytes(DataSize);
    uc_.read(DataAt, bytes.data(), bytes.size());
    return bytes;
  }
  // cpsr with CPSR.E set; r0 to r14 of that mode.
  void state(uint32_t cpsr, const std::array<uint32_t, 15>& r) {
    thumb_ = cpsr & CpsrT;
    uc_.set(UC_ARM_REG_CPSR, cpsr | CpsrE);
    for (int i = 0; i < 15; ++i) uc_.set(oracle::Unicorn::gpr(i), r[static_cast<size_t>(i)]);
  }
  // Runs n instructions from CodeAt; false when unicorn stops with an error.
  bool run(size_t n) { return uc_.run(CodeAt | (thumb_ ? 1 : 0), 0xFFFFFFFE, n) == UC_ERR_OK; }
  uint32_t reg(int r) { return uc_.get(oracle::Unicorn::gpr(r)); }
  uint32_t cpsr() { return uc_.get(UC_ARM_REG_CPSR); }

 private:
  oracle::Unicorn uc_;
  bool thumb_ = false;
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

  // Runs the instructions from the same registers (r0 to r14 of the mode of cpsr),
  // CPSR (with E set) and data on both sides; answers the differences, "" when none.
  std::string againstOracle(Unicorn& uc, const std::vector<Insn>& insns, uint32_t cpsr,
                            const std::array<uint32_t, 15>& regs, uint32_t seed = 0) {
    fill(seed);
    for (uint32_t a = CodeAt; a < CodeAt + 0x1000; a += 4) mem.poke32(a, 0);
    start(cpsr | CpsrE);
    for (uint32_t i = 0; i < 15; ++i) r(i) = regs[i];
    place(insns);
    mem.calls.clear();
    const std::string fatal = run(insns.size());
    uc.state(cpsr, regs);
    uc.code(insns);
    uc.data(pattern);
    const bool ok = uc.run(insns.size());
    std::ostringstream d;
    d << std::hex;
    if (!fatal.empty()) d << "ours stopped: " << fatal << "\n";
    if (!ok) d << "the oracle stopped\n";
    for (int i = 0; i < 16; ++i) {
      const uint32_t ours = i == 15 ? pc() : r(static_cast<uint32_t>(i));
      if (ours != uc.reg(i)) d << "r" << std::dec << i << std::hex << ": ours " << ours << ", oracle " << uc.reg(i) << "\n";
    }
    const uint32_t compared = 0xFE0FFE3F;  // flags, IT, GE, E, T, mode
    if ((cpu->Cpsr & compared) != (uc.cpsr() & compared))
      d << "cpsr: ours " << cpu->Cpsr << ", oracle " << uc.cpsr() << "\n";
    const std::vector<uint8_t> ours = dataBytes(), theirs = uc.data();
    int shown = 0;
    for (uint32_t i = 0; i < DataSize && shown < 8; ++i)
      if (ours[i] != theirs[i]) {
        d << "mem " << DataAt + i << ": ours " << int{ours[i]} << ", oracle " << int{theirs[i]} << "\n";
        ++shown;
      }
    return d.str();
  }

  std::vector<uint8_t> pattern;
};

}  // namespace ldsttest

#endif
