// One-instruction runs on unicorn's Cortex-R5F model, the independent oracle
// for the shifter, the modified immediates and the condition tests.
#ifndef OXLE_TESTS_RUNTIME_UNICORNORACLE_H
#define OXLE_TESTS_RUNTIME_UNICORNORACLE_H

#include <cstdint>
#include <stdexcept>

#include "common/Unicorn.h"

namespace rttest {

class UnicornOracle {
 public:
  struct Result {
    uint32_t r0;
    uint32_t cpsr;
  };

  explicit UnicornOracle(bool thumb) : Uc(thumb), Thumb(thumb) { Uc.map(Base, 0x1000); }

  // Runs one instruction (Thumb: first halfword in bits 31:16) with r0 = 0,
  // r1 = the operand and CPSR = Supervisor mode with the given NZCV.
  Result run(uint32_t instr, uint32_t r1, uint32_t nzcv) {
    Uc.set(UC_ARM_REG_R0, 0);
    Uc.set(UC_ARM_REG_R1, r1);
    Uc.set(UC_ARM_REG_CPSR, (nzcv << 28) | 0x1D3 | (Thumb ? 0x20 : 0));
    const uint32_t word = Thumb ? (instr >> 16 | instr << 16) : instr;
    if (Uc.runOne(Base, word, 4, Thumb) != UC_ERR_OK) throw std::runtime_error("unicorn run");
    return {Uc.get(UC_ARM_REG_R0), Uc.get(UC_ARM_REG_CPSR)};
  }

 private:
  static constexpr uint64_t Base = 0x10000;
  oracle::Unicorn Uc;
  bool Thumb;
};

}  // namespace rttest

#endif
