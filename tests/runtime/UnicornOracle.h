// One-instruction runs on unicorn's Cortex-R5F model, the independent oracle
// for the shifter, the modified immediates and the condition tests.
#ifndef OXLE_TESTS_RUNTIME_UNICORNORACLE_H
#define OXLE_TESTS_RUNTIME_UNICORNORACLE_H

#include <unicorn/unicorn.h>

#include <cstdint>
#include <stdexcept>

namespace rttest {

class UnicornOracle {
 public:
  struct Result {
    uint32_t r0;
    uint32_t cpsr;
  };

  explicit UnicornOracle(bool thumb) : Thumb(thumb) {
    if (uc_open(UC_ARCH_ARM, thumb ? UC_MODE_THUMB : UC_MODE_ARM, &Uc) != UC_ERR_OK)
      throw std::runtime_error("uc_open");
    if (uc_ctl_set_cpu_model(Uc, UC_CPU_ARM_CORTEX_R5F) != UC_ERR_OK ||
        uc_mem_map(Uc, Base, 0x1000, UC_PROT_ALL) != UC_ERR_OK)
      throw std::runtime_error("unicorn setup");
  }
  ~UnicornOracle() { uc_close(Uc); }
  UnicornOracle(const UnicornOracle&) = delete;
  UnicornOracle& operator=(const UnicornOracle&) = delete;

  // Runs one instruction (Thumb: first halfword in bits 31:16) with r0 = 0,
  // r1 = the operand and CPSR = Supervisor mode with the given NZCV.
  Result run(uint32_t instr, uint32_t r1, uint32_t nzcv) {
    uint8_t bytes[4];
    if (Thumb) {
      const uint16_t hw[2] = {static_cast<uint16_t>(instr >> 16), static_cast<uint16_t>(instr)};
      for (int i = 0; i < 2; ++i) {
        bytes[2 * i] = static_cast<uint8_t>(hw[i]);
        bytes[2 * i + 1] = static_cast<uint8_t>(hw[i] >> 8);
      }
    } else {
      for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(instr >> (8 * i));
    }
    uc_mem_write(Uc, Base, bytes, 4);
    uint32_t zero = 0, cpsr = (nzcv << 28) | 0x1D3 | (Thumb ? 0x20 : 0);
    uc_reg_write(Uc, UC_ARM_REG_R0, &zero);
    uc_reg_write(Uc, UC_ARM_REG_R1, &r1);
    uc_reg_write(Uc, UC_ARM_REG_CPSR, &cpsr);
    if (uc_emu_start(Uc, Base | (Thumb ? 1 : 0), Base + 4, 0, 1) != UC_ERR_OK) throw std::runtime_error("unicorn run");
    Result r{};
    uc_reg_read(Uc, UC_ARM_REG_R0, &r.r0);
    uc_reg_read(Uc, UC_ARM_REG_CPSR, &r.cpsr);
    return r;
  }

 private:
  static constexpr uint64_t Base = 0x10000;
  bool Thumb;
  uc_engine* Uc = nullptr;
};

}  // namespace rttest

#endif
