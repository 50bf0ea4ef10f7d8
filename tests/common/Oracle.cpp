/*
 * Implements the oracle machine on top of a unicorn engine. Machine owns the engine handle, a
 * heap-held Hooks record whose address unicorn keeps as user data, and a context made on the first
 * save. Each kind of hook is registered with unicorn only once; later calls just replace the
 * std::function that the static trampoline forwards to. differences turns two States into readable
 * text, and OneInstruction wraps a Machine with one page so it can run single instructions from a
 * fixed starting state.
 */
#include "common/Oracle.h"

#include <sstream>
#include <stdexcept>

namespace oracle {

// All sixteen registers are always compared, CPSR only under the mask what.cpsr, and FPSCR and
// D0-D15 only when what.fp is set. Each index is printed in decimal and each value in hex, so r10
// with 0x1f against 0x20 gives "r10: ours 1f, oracle 20".
std::string differences(const State& ours, const State& oracle, const Compared& what) {
  std::ostringstream d;
  d << std::hex;
  for (int i = 0; i < 16; ++i)
    if (ours.r[i] != oracle.r[i]) d << "r" << std::dec << i << std::hex << ": ours " << ours.r[i] << ", oracle " << oracle.r[i] << "\n";
  if ((ours.cpsr & what.cpsr) != (oracle.cpsr & what.cpsr))
    d << "cpsr: ours " << ours.cpsr << ", oracle " << oracle.cpsr << "\n";
  if (what.fp) {
    if (ours.fpscr != oracle.fpscr) d << "fpscr: ours " << ours.fpscr << ", oracle " << oracle.fpscr << "\n";
    for (int i = 0; i < 16; ++i)
      if (ours.d[i] != oracle.d[i]) d << "d" << std::dec << i << std::hex << ": ours " << ours.d[i] << ", oracle " << oracle.d[i] << "\n";
  }
  int shown = 0;
  // Only the overlap of the two windows is walked, and at most eight bytes are listed. A
  // difference in length is reported on its own line below.
  for (size_t i = 0; i < ours.data.size() && i < oracle.data.size() && shown < 8; ++i)
    if (ours.data[i] != oracle.data[i]) {
      // int{} makes a byte print as a number rather than as a character. The address what.dataAt +
      // i is printed in hex.
      d << "mem " << what.dataAt + i << ": ours " << int{ours.data[i]} << ", oracle " << int{oracle.data[i]} << "\n";
      ++shown;
    }
  if (ours.data.size() != oracle.data.size()) d << "data windows of different sizes\n";
  return d.str();
}

// Unicorn calls the static members with self pointing at this record, which lives on the heap so
// that address stays fixed for the engine's whole life.
struct Machine::Hooks {
  std::function<void(uint32_t)> instruction;
  std::function<void(bool, uint32_t, int)> access;
  std::function<void(uint32_t)> exception;
  // Unicorn keeps the address of each element as the user data of its device window. The vector
  // must therefore never reallocate.
  std::vector<std::function<void(uint64_t, uint64_t)>> devices;
  bool codeHooked = false, accessHooked = false, exceptionHooked = false;

  static void code(uc_engine*, uint64_t addr, uint32_t, void* self) {
    static_cast<Hooks*>(self)->instruction(static_cast<uint32_t>(addr));
  }
  static void memory(uc_engine*, uc_mem_type type, uint64_t addr, int size, int64_t, void* self) {
    static_cast<Hooks*>(self)->access(type == UC_MEM_WRITE, static_cast<uint32_t>(addr), size);
  }
  static void interrupt(uc_engine*, uint32_t intno, void* self) { static_cast<Hooks*>(self)->exception(intno); }
  // Every read of a device window answers 0.
  static uint64_t deviceRead(uc_engine*, uint64_t, unsigned, void*) { return 0; }
  static void deviceWrite(uc_engine*, uint64_t offset, unsigned, uint64_t value, void* f) {
    (*static_cast<std::function<void(uint64_t, uint64_t)>*>(f))(offset, value);
  }
};

Machine::Machine(bool bigEndian) : hooks_(std::make_unique<Hooks>()) {
  const int mode = UC_MODE_ARM | (bigEndian ? UC_MODE_BIG_ENDIAN : 0);
  check(uc_open(UC_ARCH_ARM, static_cast<uc_mode>(mode), &uc_), "open");
  check(uc_ctl_set_cpu_model(uc_, UC_CPU_ARM_CORTEX_R5F), "cpu model");
  // Capacity is fixed at four so that the element addresses already handed to unicorn stay valid.
  hooks_->devices.reserve(4);  // their addresses go to unicorn
}

Machine::~Machine() {
  if (saved_) uc_context_free(saved_);
  uc_close(uc_);
}

void Machine::check(uc_err e, const char* what) {
  if (e != UC_ERR_OK) throw std::runtime_error(std::string("unicorn ") + what + ": " + uc_strerror(e));
}

void Machine::map(uint64_t at, size_t size, uint32_t prot) { check(uc_mem_map(uc_, at, size, prot), "map"); }

void Machine::mapDevice(uint64_t at, size_t size, std::function<void(uint64_t, uint64_t)> onWrite) {
  // Once four windows exist, a fifth push_back could reallocate, so it is refused instead.
  if (hooks_->devices.size() == hooks_->devices.capacity()) throw std::runtime_error("oracle: too many devices");
  hooks_->devices.push_back(std::move(onWrite));
  check(uc_mmio_map(uc_, at, size, &Hooks::deviceRead, nullptr, &Hooks::deviceWrite, &hooks_->devices.back()),
        "device window");
}

void Machine::write(uint64_t at, const void* bytes, size_t n) { check(uc_mem_write(uc_, at, bytes, n), "write"); }
void Machine::read(uint64_t at, void* bytes, size_t n) { check(uc_mem_read(uc_, at, bytes, n), "read"); }
std::vector<uint8_t> Machine::read(uint64_t at, size_t n) {
  std::vector<uint8_t> bytes(n);
  read(at, bytes.data(), n);
  return bytes;
}
void Machine::writeCode(uint64_t at, const void* bytes, size_t n) {
  write(at, bytes, n);
  // Unicorn may still hold translated code for this range. Dropping that range makes the next run
  // decode the new bytes.
  uc_ctl_remove_cache(uc_, at, at + n);
}

namespace {
// r13-r15 have their own ids, and r0-r12 are reached by offset from UC_ARM_REG_R0, so 5 maps to
// UC_ARM_REG_R0 + 5.
int gpr(int n) { return n == 13 ? UC_ARM_REG_SP : n == 14 ? UC_ARM_REG_LR : n == 15 ? UC_ARM_REG_PC : UC_ARM_REG_R0 + n; }
}  // namespace

uint32_t Machine::r(int n) { return get(gpr(n)); }
void Machine::setR(int n, uint32_t v) { set(gpr(n), v); }

void Machine::set(int reg, uint32_t v) { check(uc_reg_write(uc_, reg, &v), "register write"); }
void Machine::set64(int reg, uint64_t v) { check(uc_reg_write(uc_, reg, &v), "register write"); }
uint32_t Machine::get(int reg) {
  uint32_t v = 0;
  check(uc_reg_read(uc_, reg, &v), "register read");
  return v;
}
uint64_t Machine::get64(int reg) {
  uint64_t v = 0;
  check(uc_reg_read(uc_, reg, &v), "register read");
  return v;
}

void Machine::enableFp() {
  set(UC_ARM_REG_C1_C0_2, 0x00F00000);
  set(UC_ARM_REG_FPEXC, 0x40000000);
}

uc_err Machine::run(uint64_t begin, uint64_t until, size_t count) { return uc_emu_start(uc_, begin, until, 0, count); }

// All four bytes are always written, least significant first, so 0x11223344 lands as 44 33 22 11.
// The run is bounded both by at + size and by a count of one.
uc_err Machine::runOne(uint64_t at, uint32_t word, unsigned size, bool thumb) {
  uint8_t b[4];
  for (int i = 0; i < 4; ++i) b[i] = static_cast<uint8_t>(word >> (8 * i));
  writeCode(at, b, 4);
  return run(at | (thumb ? 1 : 0), at + size, 1);
}

void Machine::stop() { uc_emu_stop(uc_); }

void Machine::onInstruction(std::function<void(uint32_t)> f) {
  hooks_->instruction = std::move(f);
  if (hooks_->codeHooked) return;
  uc_hook h;
  // A begin of 1 and an end of 0 ask unicorn to hook every address.
  check(uc_hook_add(uc_, &h, UC_HOOK_CODE, reinterpret_cast<void*>(&Hooks::code), hooks_.get(), 1, 0), "code hook");
  hooks_->codeHooked = true;
}

void Machine::onAccess(std::function<void(bool, uint32_t, int)> f) {
  hooks_->access = std::move(f);
  if (hooks_->accessHooked) return;
  uc_hook h;
  check(uc_hook_add(uc_, &h, UC_HOOK_MEM_READ | UC_HOOK_MEM_WRITE, reinterpret_cast<void*>(&Hooks::memory),
                    hooks_.get(), 1, 0),
        "memory hook");
  hooks_->accessHooked = true;
}

void Machine::onException(std::function<void(uint32_t)> f) {
  hooks_->exception = std::move(f);
  if (hooks_->exceptionHooked) return;
  uc_hook h;
  check(uc_hook_add(uc_, &h, UC_HOOK_INTR, reinterpret_cast<void*>(&Hooks::interrupt), hooks_.get(), 1, 0),
        "interrupt hook");
  hooks_->exceptionHooked = true;
}

void Machine::save() {
  // The context is allocated on the first save and reused afterwards; the destructor frees it.
  if (!saved_) check(uc_context_alloc(uc_, &saved_), "context");
  check(uc_context_save(uc_, saved_), "context save");
}

void Machine::restore() { check(uc_context_restore(uc_, saved_), "context restore"); }

State Machine::state(uint32_t at, size_t size) {
  State s;
  for (int i = 0; i < 16; ++i) s.r[i] = r(i);
  s.cpsr = cpsr();
  s.fpscr = fpscr();
  for (int i = 0; i < 16; ++i) s.d[i] = d(i);
  s.data = read(at, size);
  return s;
}

OneInstruction::OneInstruction(bool thumb) : thumb_(thumb) { m_.map(Base, 0x1000); }

OneInstruction::Out OneInstruction::run(uint32_t word, unsigned size, const std::array<uint32_t, 4>& r, uint32_t nzcv) {
  m_.setCpsr((nzcv << 28) | 0x1C0 | ModeSvc | (thumb_ ? CpsrT : 0));
  for (int i = 0; i < 4; ++i) m_.setR(i, r[i]);
  // A failed run throws here rather than returning unicorn's error code.
  Machine::check(m_.runOne(Base, word, size, thumb_), "run");
  return {m_.r(0), m_.cpsr()};
}

}  // namespace oracle
