// The oracle: unicorn's Cortex-R5F model in big-endian mode (BE-32 code, big-endian
// data with CPSR.E = 1). It takes no exceptions: an undefined instruction ends its run
// with UC_ERR_INSN_INVALID, SVC and BKPT reach the interrupt hook, which stops it.
#include <cstring>
#include <stdexcept>

#include "Harness.h"
#include "common/Unicorn.h"

namespace diff {

struct Oracle::Impl {
  oracle::Unicorn uc{false, true};
  uc_context* pristine = nullptr;
  Result* current = nullptr;
  int intno = -1;

  static void onCode(uc_engine*, uint64_t addr, uint32_t, void* user) {
    auto* self = static_cast<Impl*>(user);
    self->current->pcs.push_back(static_cast<uint32_t>(addr));
  }
  static void onMemory(uc_engine*, uc_mem_type type, uint64_t addr, int size, int64_t, void* user) {
    auto* self = static_cast<Impl*>(user);
    self->current->accesses.push_back({type == UC_MEM_WRITE, static_cast<uint32_t>(addr), size});
  }
  static void onInterrupt(uc_engine* uc, uint32_t intno, void* user) {
    static_cast<Impl*>(user)->intno = static_cast<int>(intno);
    uc_emu_stop(uc);
  }

  // Every bank first (through the mode that shows it), then the case's own CPSR.
  void load(const State& s) {
    const uint32_t fixed = 0x1C0 | CpsrE;
    uc.set(UC_ARM_REG_CPSR, fixed | ModeSys);
    for (int r = 0; r < 13; ++r) uc.set(UC_ARM_REG_R0 + r, s.usr[r]);
    uc.set(UC_ARM_REG_R13, s.usr[13]);
    uc.set(UC_ARM_REG_R14, s.usr[14]);
    for (int i = 0; i < 5; ++i) {
      const uint32_t m = kExceptionModes[i];
      uc.set(UC_ARM_REG_CPSR, fixed | m);
      if (m == ModeFiq)
        for (int r = 8; r < 13; ++r) uc.set(UC_ARM_REG_R0 + r, s.fiq[r - 8]);
      uc.set(UC_ARM_REG_R13, s.reg(m, 13));
      uc.set(UC_ARM_REG_R14, s.reg(m, 14));
      uc.set(UC_ARM_REG_SPSR, s.spsr[i]);
    }
    uc.set(UC_ARM_REG_CPSR, s.cpsr);
    for (int i = 0; i < 16; ++i) uc.set64(UC_ARM_REG_D0 + i, s.d[i]);
    uc.set(UC_ARM_REG_FPSCR, s.fpscr);
  }
};

Oracle::Oracle() : impl_(std::make_unique<Impl>()) {
  using oracle::Unicorn;
  Impl& o = *impl_;
  o.uc.map(CodeBase, CodeSize);
  // Data does not execute: the oracle may run one instruction past a branch into
  // executable memory; a branch into data ends in a fetch fault.
  o.uc.map(DataBase, DataSize, UC_PROT_READ | UC_PROT_WRITE);
  uc_engine* e = o.uc.engine();
  uc_hook h;
  Unicorn::check(uc_hook_add(e, &h, UC_HOOK_CODE, reinterpret_cast<void*>(&Impl::onCode), &o, 1, 0), "code hook");
  Unicorn::check(uc_hook_add(e, &h, UC_HOOK_MEM_READ | UC_HOOK_MEM_WRITE, reinterpret_cast<void*>(&Impl::onMemory), &o,
                             1, 0),
                 "memory hook");
  Unicorn::check(uc_hook_add(e, &h, UC_HOOK_INTR, reinterpret_cast<void*>(&Impl::onInterrupt), &o, 1, 0), "intr hook");
  // The floating-point unit on: CPACR grants cp10 and cp11, FPEXC.EN.
  o.uc.enableFp();
  // A snapshot with a clear exclusive monitor, restored before every case.
  Unicorn::check(uc_context_alloc(e, &o.pristine), "context");
  Unicorn::check(uc_context_save(e, o.pristine), "context save");
}

Oracle::~Oracle() {
  if (impl_->pristine) uc_context_free(impl_->pristine);
}

Result Oracle::run(const Case& c, bool raw) {
  Impl& o = *impl_;
  Result res;
  o.current = &res;
  o.intno = -1;
  uc_context_restore(o.uc.engine(), o.pristine);
  o.uc.write(CodeBase, c.code.data(), c.code.size());
  o.uc.write(DataBase, c.data.data(), c.data.size());
  o.uc.forgetCode(CodeBase, CodeSize);
  o.load(c.in);

  // The run stops at the address after the case (unicorn neither stops inside an IT block
  // nor counts the instructions that an IT block skips) or after n instructions (a branch).
  const size_t n = c.insns.size();
  std::vector<uint32_t> line;
  uint32_t end = c.in.pc;
  for (auto& i : c.insns) {
    line.push_back(end);
    end += static_cast<uint32_t>(i.size());
  }
  const uint64_t begin = c.in.pc | (c.in.thumb() ? 1 : 0);
  const uc_err err = o.uc.run(begin, end, n);
  const uint32_t pcAfter = o.uc.get(UC_ARM_REG_PC);

  // A straight line: the instructions started are the case's, in order (some skipped).
  bool straight = true;
  size_t next = 0;
  for (uint32_t pc : res.pcs) {
    while (next < n && line[next] != pc) ++next;
    if (next == n) {
      straight = pc == end;  // the code hook saw the instruction after the case
      break;
    }
    ++next;
  }
  if (!res.pcs.empty() && res.pcs.back() == end) res.pcs.pop_back();
  // The last instruction started (a branch away from the case).
  const bool lastStarted = !res.pcs.empty() && res.pcs.back() == line[n - 1];

  switch (err) {
    case UC_ERR_OK:
      if (o.intno == 2)
        res.outcome = Outcome::Svc;
      else if (o.intno == 7)
        res.outcome = Outcome::Breakpoint;
      else if (o.intno == 4)
        res.outcome = Outcome::DataAbort;
      else if (o.intno == 3)
        // After the last instruction: the fetch of the next one, outside the mapped code.
        res.outcome = lastStarted ? Outcome::Normal : Outcome::PrefetchAbort;
      else if (o.intno >= 0)
        res.outcome = Outcome::OtherException;
      else
        res.outcome = pcAfter == end || lastStarted ? Outcome::Normal : Outcome::Reject;
      break;
    case UC_ERR_INSN_INVALID:
      res.outcome = Outcome::Undefined;
      break;
    case UC_ERR_FETCH_UNMAPPED:
    case UC_ERR_FETCH_PROT:
      // A branch out of the executable code as the last instruction ends the case normally.
      res.outcome = lastStarted ? Outcome::Normal : Outcome::Reject;
      break;
    case UC_ERR_EXCEPTION:
      res.outcome = Outcome::OtherException;
      break;
    default:
      res.outcome = Outcome::Reject;
      break;
  }
  if (!straight) res.outcome = Outcome::Reject;
  // A store into the case's own instructions: what runs next is UNPREDICTABLE without a
  // context synchronisation (the oracle runs what it translated before).
  for (auto& a : res.accesses)
    if (a.write && a.addr < end && a.addr + static_cast<uint32_t>(a.size) > c.in.pc) res.outcome = Outcome::Reject;
  if (res.outcome != Outcome::Normal) {
    res.text = uc_strerror(err);
    if (o.intno >= 0) res.text += " (interrupt " + std::to_string(o.intno) + ")";
  }

  for (int r = 0; r < 13; ++r) res.r[r] = o.uc.get(UC_ARM_REG_R0 + r);
  res.r[13] = o.uc.get(UC_ARM_REG_R13);
  res.r[14] = o.uc.get(UC_ARM_REG_R14);
  res.r[15] = o.uc.get(UC_ARM_REG_PC);
  res.cpsr = o.uc.get(UC_ARM_REG_CPSR);
  for (int i = 0; i < 16; ++i) res.d[i] = o.uc.get64(UC_ARM_REG_D0 + i);
  res.fpscr = o.uc.get(UC_ARM_REG_FPSCR);
  // A32 state at a halfword address: the PC write was UNPREDICTABLE, no answer to compare.
  if (!raw && res.outcome == Outcome::Normal && !(res.cpsr & CpsrT) && (res.r[15] & 2))
    res.outcome = Outcome::Reject;
  res.code.resize(CodeSize);
  res.data.resize(DataSize);
  o.uc.read(CodeBase, res.code.data(), CodeSize);
  o.uc.read(DataBase, res.data.data(), DataSize);
  o.current = nullptr;
  return res;
}

}  // namespace diff
