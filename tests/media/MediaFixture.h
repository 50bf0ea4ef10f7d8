// Runs single A32 or Thumb instructions of the multiply and media family on a
// processor wired to RAM, from a chosen register and flag state.
#ifndef OXLE_TESTS_MEDIA_MEDIAFIXTURE_H
#define OXLE_TESTS_MEDIA_MEDIAFIXTURE_H

#include <cstring>
#include <string>
#include <vector>

#include "loop/LoopFixture.h"

namespace mediatest {

using looptest::Fatal;
using looptest::LogLevel;

inline constexpr uint32_t Code = 0x8000;
inline constexpr uint32_t CpsrQ = 1u << 27, CpsrGe = 0xFu << 16, CpsrT = 1u << 5;
inline constexpr uint32_t Svc = 0x1D3;  // Supervisor, IRQ and FIQ masked, A32
inline constexpr uint32_t SctlrDz = 1u << 19;

class MediaFixture : public looptest::LoopFixture {
 protected:
  // One A32 word or one Thumb instruction (a 32-bit one with its first halfword in bits 15:0).
  void load(uint32_t word, bool thumb) {
    thumb_ = thumb;
    if (!thumb) {
      mem.poke32(Code, word);
    } else {
      poke16(Code, static_cast<uint16_t>(word));
      if (isThumb32(word)) poke16(Code + 2, static_cast<uint16_t>(word >> 16));
    }
  }
  // Runs the loaded instruction once from PC = Code with the given CPSR.
  void run(uint32_t cpsr = Svc) {
    emu__arm_setCpsr(cpu, cpsr | (thumb_ ? CpsrT : 0));
    cpu->GPRs[15] = Code;
    emulate(static_cast<uint64_t>(steps()) + 1);
  }
  uint32_t& r(uint32_t n) { return *cpu->CurrentRegisterMap[n]; }
  uint32_t cpsr() const { return cpu->Cpsr; }
  uint32_t pc() const { return cpu->GPRs[15]; }
  // The length of the loaded instruction.
  uint32_t size(uint32_t word) const { return thumb_ && !isThumb32(word) ? 2 : 4; }
  // The length rule: these first halfwords start a 32-bit instruction.
  static bool isThumb32(uint32_t word) {
    const uint32_t top = word & 0xF800;
    return top == 0xE800 || top == 0xF000 || top == 0xF800;
  }

  void poke16(uint32_t addr, uint16_t v) { std::memcpy(mem.page(addr) + ((addr & 0xFFF) ^ 2), &v, 2); }

  bool thumb_ = false;
};

// IT state for one instruction under cond (firstcond:mask = cond:1000).
constexpr uint32_t itOne(uint32_t cond) { return cond << 4 | 0x8; }
// CPSR with the IT state it.
constexpr uint32_t withIt(uint32_t cpsr, uint32_t it) { return cpsr | (it & 3) << 25 | (it & 0xFC) << 8; }

}  // namespace mediatest

#endif
