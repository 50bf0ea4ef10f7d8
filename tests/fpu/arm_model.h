// An independent ARM model for the floating-point tests: unicorn's Cortex-R5F, loaded at
// run time, running one VFP instruction at a time in A32 state.
#ifndef OXLE_TESTS_FPU_ARM_MODEL_H
#define OXLE_TESTS_FPU_ARM_MODEL_H

#include <dlfcn.h>
#include <unicorn/unicorn.h>

#include <cstdint>

namespace fputest {

class ArmModel {
 public:
  // nullptr when the library or the CPU model is not available.
  static ArmModel* get() {
    static ArmModel* model = load();
    return model;
  }

  void setS(int n, uint32_t v) { regWrite_(uc_, UC_ARM_REG_S0 + n, &v); }
  void setD(int n, uint64_t v) { regWrite_(uc_, UC_ARM_REG_D0 + n, &v); }
  uint32_t getS(int n) {
    uint32_t v = 0;
    regRead_(uc_, UC_ARM_REG_S0 + n, &v);
    return v;
  }
  uint64_t getD(int n) {
    uint64_t v = 0;
    regRead_(uc_, UC_ARM_REG_D0 + n, &v);
    return v;
  }

  // Runs insn with FPSCR = the rounding mode and the other bits given, returns FPSCR
  // afterwards.
  uint32_t run(uint32_t insn, int mode, uint32_t otherFpscrBits = 0) {
    const uint32_t code[2] = {insn, 0xEEF10A10};  // insn; vmrs r0, fpscr
    memWrite_(uc_, kBase, code, sizeof code);
    uint32_t fpscr = (uint32_t(mode) << 22) | otherFpscrBits;
    regWrite_(uc_, UC_ARM_REG_FPSCR, &fpscr);
    if (emuStart_(uc_, kBase, kBase + sizeof code, 0, 0) != UC_ERR_OK) return 0xFFFFFFFF;
    uint32_t r0 = 0;
    regRead_(uc_, UC_ARM_REG_R0, &r0);
    return r0;
  }

 private:
  static constexpr uint64_t kBase = 0x1000;

  static ArmModel* load() {
    void* lib = dlopen("libunicorn.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!lib) return nullptr;
    auto* m = new ArmModel;
    auto open = reinterpret_cast<decltype(&uc_open)>(dlsym(lib, "uc_open"));
    auto ctl = reinterpret_cast<decltype(&uc_ctl)>(dlsym(lib, "uc_ctl"));
    auto map = reinterpret_cast<decltype(&uc_mem_map)>(dlsym(lib, "uc_mem_map"));
    m->memWrite_ = reinterpret_cast<decltype(&uc_mem_write)>(dlsym(lib, "uc_mem_write"));
    m->regWrite_ = reinterpret_cast<decltype(&uc_reg_write)>(dlsym(lib, "uc_reg_write"));
    m->regRead_ = reinterpret_cast<decltype(&uc_reg_read)>(dlsym(lib, "uc_reg_read"));
    m->emuStart_ = reinterpret_cast<decltype(&uc_emu_start)>(dlsym(lib, "uc_emu_start"));
    if (!open || !ctl || !map || !m->memWrite_ || !m->regWrite_ || !m->regRead_ || !m->emuStart_ ||
        open(UC_ARCH_ARM, UC_MODE_ARM, &m->uc_) != UC_ERR_OK ||
        ctl(m->uc_, UC_CTL_WRITE(UC_CTL_CPU_MODEL, 1), UC_CPU_ARM_CORTEX_R5F) != UC_ERR_OK ||
        map(m->uc_, kBase, 0x1000, UC_PROT_ALL) != UC_ERR_OK) {
      delete m;
      return nullptr;
    }
    uint32_t cpacr = 0x00F00000, fpexc = 0x40000000;  // cp10 and cp11 on, FPEXC.EN
    m->regWrite_(m->uc_, UC_ARM_REG_C1_C0_2, &cpacr);
    m->regWrite_(m->uc_, UC_ARM_REG_FPEXC, &fpexc);
    return m;
  }

  uc_engine* uc_ = nullptr;
  decltype(&uc_mem_write) memWrite_ = nullptr;
  decltype(&uc_reg_write) regWrite_ = nullptr;
  decltype(&uc_reg_read) regRead_ = nullptr;
  decltype(&uc_emu_start) emuStart_ = nullptr;
};

// Fixed-point VCVT with 32-bit fixed values: imm = 32 - fraction bits in imm4:i.
inline uint32_t fixedInsn(uint32_t base, int fractionBits) {
  uint32_t imm = uint32_t(32 - fractionBits);
  return base | ((imm & 1) << 5) | (imm >> 1);
}

}  // namespace fputest

#endif
