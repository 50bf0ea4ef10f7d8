// unicorn's Cortex-R5F as the tests' one oracle machine: memory and device windows, the
// registers by architectural name (banked ones through the mode that shows them), runs of one
// instruction, of a sequence or of a whole program, hooks on instructions, memory accesses and
// exceptions, and the state a run ends in, compared with this processor's. Set-up errors
// throw; a run answers unicorn's error code.
#ifndef OXLE_TESTS_COMMON_ORACLE_H
#define OXLE_TESTS_COMMON_ORACLE_H

#include <unicorn/unicorn.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace oracle {

inline constexpr uint32_t CpsrT = 1u << 5, CpsrE = 1u << 9;
inline constexpr uint32_t ModeSvc = 0x13, ModeSys = 0x1F;

// The state a run ends in, as this processor and the oracle report it.
struct State {
  std::array<uint32_t, 16> r{};  // r0-r15 of the current mode
  uint32_t cpsr = 0;
  uint32_t fpscr = 0;
  std::array<uint64_t, 16> d{};
  std::vector<uint8_t> data;  // one memory window
};

// What to compare of two States.
struct Compared {
  uint32_t cpsr = 0xFE0FFE3F;  // flags, IT, GE, E, T, mode
  bool fp = false;             // FPSCR and D0-D15
  uint32_t dataAt = 0;         // the address of the window's first byte
};

// One line per difference ("r3: ours 1, oracle 2", hexadecimal), at most eight for the data;
// "" when the two agree.
std::string differences(const State& ours, const State& oracle, const Compared& what);

class Machine {
 public:
  // Big-endian: BE-32 code, and data big-endian once CPSR.E is set.
  explicit Machine(bool bigEndian = false);
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  // ---- Memory.
  void map(uint64_t at, size_t size, uint32_t prot = UC_PROT_ALL);
  // A device window: reads answer 0, each write goes to onWrite (offset, value).
  void mapDevice(uint64_t at, size_t size, std::function<void(uint64_t offset, uint64_t value)> onWrite);
  void write(uint64_t at, const void* bytes, size_t n);
  void read(uint64_t at, void* bytes, size_t n);
  std::vector<uint8_t> read(uint64_t at, size_t n);
  // Code written where code ran before.
  void writeCode(uint64_t at, const void* bytes, size_t n);

  // ---- Registers.
  uint32_t r(int n);  // r0-r15 of the current mode
  void setR(int n, uint32_t v);
  uint32_t cpsr() { return get(UC_ARM_REG_CPSR); }
  void setCpsr(uint32_t v) { set(UC_ARM_REG_CPSR, v); }
  void setSpsr(uint32_t v) { set(UC_ARM_REG_SPSR, v); }
  uint32_t fpscr() { return get(UC_ARM_REG_FPSCR); }
  void setFpscr(uint32_t v) { set(UC_ARM_REG_FPSCR, v); }
  uint32_t s(int n) { return get(UC_ARM_REG_S0 + n); }
  void setS(int n, uint32_t v) { set(UC_ARM_REG_S0 + n, v); }
  uint64_t d(int n) { return get64(UC_ARM_REG_D0 + n); }
  void setD(int n, uint64_t v) { set64(UC_ARM_REG_D0 + n, v); }
  // SPSR and the banked registers of an exception mode are those of the mode CPSR shows.
  // Any register by unicorn's id.
  void set(int reg, uint32_t v);
  void set64(int reg, uint64_t v);
  uint32_t get(int reg);
  uint64_t get64(int reg);
  // cp10 and cp11 accessible, FPEXC.EN set.
  void enableFp();

  // ---- Runs.
  // From begin (Thumb: begin | 1) until the address until or count instructions (0: no limit).
  uc_err run(uint64_t begin, uint64_t until, size_t count = 0);
  // One instruction at at; a 32-bit Thumb word has its first halfword in bits 15:0 (little-endian
  // machines only).
  uc_err runOne(uint64_t at, uint32_t word, unsigned size, bool thumb);
  // Stops the run in progress (from a hook).
  void stop();
  // Hooks, called during runs: every instruction started (its address), every data access,
  // every exception that unicorn hands out (its number).
  void onInstruction(std::function<void(uint32_t pc)> f);
  void onAccess(std::function<void(bool write, uint32_t addr, int size)> f);
  void onException(std::function<void(uint32_t intno)> f);
  // The machine as it stands now, to restore before another run (the exclusive monitor too).
  void save();
  void restore();

  // r0-r15, CPSR, FPSCR, D0-D15 and the window [at, at + size).
  State state(uint32_t at, size_t size);

  static void check(uc_err e, const char* what);

 private:
  struct Hooks;
  uc_engine* uc_ = nullptr;
  std::unique_ptr<Hooks> hooks_;
  uc_context* saved_ = nullptr;
};

// One instruction at a time on a scratch page, little-endian: from Supervisor mode with IRQ
// and FIQ masked, the flags nzcv and r0-r3 given.
class OneInstruction {
 public:
  struct Out {
    uint32_t r0, cpsr;
  };
  explicit OneInstruction(bool thumb);
  // word: a 32-bit Thumb instruction has its first halfword in bits 15:0.
  Out run(uint32_t word, unsigned size, const std::array<uint32_t, 4>& r, uint32_t nzcv);

 private:
  static constexpr uint64_t Base = 0x10000;
  Machine m_;
  bool thumb_;
};

}  // namespace oracle

#endif
