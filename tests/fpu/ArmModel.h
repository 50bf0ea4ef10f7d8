// An independent ARM model for the floating-point tests: unicorn's Cortex-R5F running
// one VFP instruction at a time in A32 state.
#ifndef OXLE_TESTS_FPU_ARMMODEL_H
#define OXLE_TESTS_FPU_ARMMODEL_H

#include <cstdint>
#include <memory>
#include <stdexcept>

#include "common/Oracle.h"

namespace fputest {

class ArmModel {
 public:
  // nullptr when the CPU model is not available.
  static ArmModel* get() {
    static std::unique_ptr<ArmModel> model = load();
    return model.get();
  }

  void setS(int n, uint32_t v) { m_.setS(n, v); }
  void setD(int n, uint64_t v) { m_.setD(n, v); }
  uint32_t getS(int n) { return m_.s(n); }
  uint64_t getD(int n) { return m_.d(n); }

  // Runs insn with FPSCR = the rounding mode and the other bits given, returns FPSCR
  // afterwards.
  uint32_t run(uint32_t insn, int mode, uint32_t otherFpscrBits = 0) {
    const uint32_t code[2] = {insn, 0xEEF10A10};  // insn; vmrs r0, fpscr
    m_.writeCode(kBase, code, sizeof code);
    m_.setFpscr((uint32_t(mode) << 22) | otherFpscrBits);
    if (m_.run(kBase, kBase + sizeof code) != UC_ERR_OK) return 0xFFFFFFFF;
    return m_.r(0);
  }

 private:
  static constexpr uint64_t kBase = 0x1000;

  static std::unique_ptr<ArmModel> load() {
    try {
      auto m = std::make_unique<ArmModel>();
      m->m_.map(kBase, 0x1000);
      m->m_.enableFp();
      return m;
    } catch (const std::runtime_error&) {
      return nullptr;
    }
  }

  oracle::Machine m_;
};

// Fixed-point VCVT with 32-bit fixed values: imm = 32 - fraction bits in imm4:i.
inline uint32_t fixedInsn(uint32_t base, int fractionBits) {
  uint32_t imm = uint32_t(32 - fractionBits);
  return base | ((imm & 1) << 5) | (imm >> 1);
}

}  // namespace fputest

#endif
