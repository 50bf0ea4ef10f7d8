// Support for the data-processing and branch/system tests: the loop fixture's
// processor and recording memory, code snippets assembled and linked BE-32 by the
// arm-none-eabi toolchain (labels resolved by the assembler and the linker), and
// single instructions placed by their encodings.
#ifndef OXLE_TESTS_DP_DPSUPPORT_H
#define OXLE_TESTS_DP_DPSUPPORT_H

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/ExternalAsm.h"
#include "loop/LoopFixture.h"

namespace dptest {

using looptest::Fatal;
using looptest::LogLevel;

constexpr uint32_t CodeAt = 0x8000;
constexpr uint32_t CpsrN = 1u << 31, CpsrZ = 1u << 30, CpsrC = 1u << 29, CpsrV = 1u << 28, CpsrQ = 1u << 27;
constexpr uint32_t CpsrJ = 1u << 24, CpsrE = 1u << 9, CpsrA = 1u << 8, CpsrI = 1u << 7, CpsrF = 1u << 6,
                   CpsrT = 1u << 5;
constexpr uint32_t ModeUsr = 0x10, ModeFiq = 0x11, ModeIrq = 0x12, ModeSvc = 0x13, ModeAbt = 0x17, ModeHyp = 0x1A,
                   ModeUnd = 0x1B, ModeSys = 0x1F;

// CPSR bits of an IT state value IT[7:0].
constexpr uint32_t itBits(uint32_t it) { return ((it & 3) << 25) | ((it & 0xFC) << 8); }
constexpr uint32_t itOf(uint32_t cpsr) { return ((cpsr >> 8) & 0xFC) | ((cpsr >> 25) & 3); }

// A snippet linked at base: its bytes in target order and its symbols.
struct Snippet {
  uint32_t base = 0;
  std::vector<uint8_t> bytes;
  std::map<std::string, uint32_t> symbols;

  uint32_t at(const std::string& name) const {
    auto it = symbols.find(name);
    if (it == symbols.end()) throw std::runtime_error("no symbol " + name);
    return it->second;
  }
};

inline bool haveToolchain() { return extasm::haveGnu() && extasm::have("arm-none-eabi-nm"); }

// Assembles src (unified syntax; .arm or .thumb inside) for ARMv7-R big-endian and
// links it BE-32 with .text at base. Results are kept for the life of the program.
inline const Snippet& assemble(const std::string& src, uint32_t base = CodeAt) {
  static std::map<std::pair<std::string, uint32_t>, Snippet> cache;
  auto key = std::make_pair(src, base);
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  extasm::Linked l = extasm::gnuLink(src, base, "-march=armv7-r -mfpu=vfpv3-d16");
  Snippet s;
  s.base = base;
  s.bytes = std::move(l.text);
  s.symbols = std::move(l.symbols);
  return cache.emplace(key, std::move(s)).first->second;
}

class DpFixture : public looptest::LoopFixture {
 protected:
  uint32_t& reg(uint32_t r) { return *cpu->CurrentRegisterMap[r]; }
  uint32_t cpsr() const { return cpu->Cpsr; }
  void setCpsr(uint32_t v) { emu__arm_setCpsr(cpu, v); }
  // Sets N Z C V (bits 3:0 of nzcv), keeping the rest.
  void setFlags(uint32_t nzcv) { cpu->Cpsr = (cpu->Cpsr & 0x0FFFFFFFu) | (nzcv << 28); }
  uint32_t flags() const { return cpu->Cpsr >> 28; }
  uint32_t pc() const { return cpu->GPRs[15]; }
  bool thumbState() const { return (cpu->Cpsr & CpsrT) != 0; }
  uint32_t spsr(uint32_t mode) { return emu__arm_getSpsr(cpu, mode); }

  void poke16(uint32_t addr, uint16_t v) {
    mem.poke8(addr, static_cast<uint8_t>(v >> 8));
    mem.poke8(addr + 1, static_cast<uint8_t>(v));
  }
  uint16_t peek16(uint32_t addr) { return static_cast<uint16_t>(mem.peek8(addr) << 8 | mem.peek8(addr + 1)); }

  void load(const Snippet& s) {
    for (size_t i = 0; i < s.bytes.size(); ++i) mem.poke8(s.base + static_cast<uint32_t>(i), s.bytes[i]);
  }

  // Starts at addr in A32 or Thumb state, keeping the mode.
  void startA32(uint32_t addr) {
    setCpsr(cpsr() & ~CpsrT);
    cpu->GPRs[15] = addr;
  }
  void startThumb(uint32_t addr) {
    setCpsr(cpsr() | CpsrT);
    cpu->GPRs[15] = addr;
  }

  // Loads a snippet and starts at its base (Thumb when the snippet says .thumb first).
  const Snippet& place(const std::string& src, bool thumb, uint32_t base = CodeAt) {
    const Snippet& s = assemble((thumb ? "  .thumb\n" : "  .arm\n") + src, base);
    load(s);
    if (thumb)
      startThumb(base);
    else
      startA32(base);
    return s;
  }

  // One instruction by its encoding at CodeAt (a 32-bit Thumb word has its first
  // halfword in bits 15:0), then n steps.
  void placeA32(uint32_t word, uint32_t at = CodeAt) {
    mem.poke32(at, word);
    startA32(at);
  }
  void placeT16(uint16_t half, uint32_t at = CodeAt) {
    poke16(at, half);
    startThumb(at);
  }
  void placeT32(uint32_t word, uint32_t at = CodeAt) {
    poke16(at, static_cast<uint16_t>(word));
    poke16(at + 2, static_cast<uint16_t>(word >> 16));
    startThumb(at);
  }

  int step(uint64_t n = 1) { return emulate(static_cast<uint64_t>(steps()) + n); }

  // The fatal stop of a run, or "" when it ran to its limit.
  std::string fatalOf(uint64_t n = 1) {
    try {
      step(n);
    } catch (const Fatal& f) {
      return f.what();
    }
    return "";
  }
};

// Encodings of 32-bit Thumb words from their two halfwords.
constexpr uint32_t t32(uint16_t hw1, uint16_t hw2) { return hw1 | uint32_t{hw2} << 16; }

}  // namespace dptest

#endif
