// unicorn's Cortex-R5F, the tests' independent oracle: one engine with its memory windows
// and registers. Set-up errors throw; a run answers unicorn's error code.
#ifndef OXLE_TESTS_COMMON_UNICORN_H
#define OXLE_TESTS_COMMON_UNICORN_H

#include <unicorn/unicorn.h>

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace oracle {

class Unicorn {
 public:
  // A32 or Thumb state; big-endian: BE-32 code and data.
  explicit Unicorn(bool thumb = false, bool bigEndian = false) {
    int mode = thumb ? UC_MODE_THUMB : UC_MODE_ARM;
    if (bigEndian) mode |= UC_MODE_BIG_ENDIAN;
    check(uc_open(UC_ARCH_ARM, static_cast<uc_mode>(mode), &uc_), "open");
    check(uc_ctl_set_cpu_model(uc_, UC_CPU_ARM_CORTEX_R5F), "cpu model");
  }
  ~Unicorn() { uc_close(uc_); }
  Unicorn(const Unicorn&) = delete;
  Unicorn& operator=(const Unicorn&) = delete;

  void map(uint64_t at, size_t size, uint32_t prot = UC_PROT_ALL) { check(uc_mem_map(uc_, at, size, prot), "map"); }
  void write(uint64_t at, const void* bytes, size_t n) { check(uc_mem_write(uc_, at, bytes, n), "write"); }
  void read(uint64_t at, void* bytes, size_t n) { check(uc_mem_read(uc_, at, bytes, n), "read"); }
  // Code written over code that ran before.
  void forgetCode(uint64_t at, size_t n) { uc_ctl_remove_cache(uc_, at, at + n); }

  void set(int reg, uint32_t v) { check(uc_reg_write(uc_, reg, &v), "register write"); }
  void set64(int reg, uint64_t v) { check(uc_reg_write(uc_, reg, &v), "register write"); }
  uint32_t get(int reg) {
    uint32_t v = 0;
    check(uc_reg_read(uc_, reg, &v), "register read");
    return v;
  }
  uint64_t get64(int reg) {
    uint64_t v = 0;
    check(uc_reg_read(uc_, reg, &v), "register read");
    return v;
  }

  // cp10 and cp11 accessible, FPEXC.EN set.
  void enableFp() {
    set(UC_ARM_REG_C1_C0_2, 0x00F00000);
    set(UC_ARM_REG_FPEXC, 0x40000000);
  }

  // Runs from begin (Thumb: begin | 1) until the address until or count instructions (0: no
  // limit).
  uc_err run(uint64_t begin, uint64_t until, size_t count = 0) { return uc_emu_start(uc_, begin, until, 0, count); }

  // One instruction at at, little-endian: a 32-bit Thumb word has its first halfword in
  // bits 15:0. Runs it and answers unicorn's error code.
  uc_err runOne(uint64_t at, uint32_t word, unsigned size, bool thumb) {
    uint8_t b[4];
    for (int i = 0; i < 4; ++i) b[i] = static_cast<uint8_t>(word >> (8 * i));
    write(at, b, 4);
    forgetCode(at, 4);
    return run(at | (thumb ? 1 : 0), at + size, 1);
  }

  // Register id of r0-r15.
  static int gpr(int r) {
    return r == 13 ? UC_ARM_REG_SP : r == 14 ? UC_ARM_REG_LR : r == 15 ? UC_ARM_REG_PC : UC_ARM_REG_R0 + r;
  }

  uc_engine* engine() const { return uc_; }

  static void check(uc_err e, const char* what) {
    if (e != UC_ERR_OK) throw std::runtime_error(std::string("unicorn ") + what + ": " + uc_strerror(e));
  }

 private:
  uc_engine* uc_ = nullptr;
};

}  // namespace oracle

#endif
