// The oracle: unicorn's Cortex-R5F model in big-endian mode (BE-32 code, big-endian
// data with CPSR.E = 1). It takes no exceptions: an undefined instruction ends its run
// with UC_ERR_INSN_INVALID, SVC and BKPT reach the interrupt hook, which stops it.
#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "Harness.h"
#include "common/Oracle.h"

namespace diff {

struct Oracle::Impl {
  oracle::Machine uc{true};
  Result* current = nullptr;
  int intno = -1;

  // Every bank first (through the mode that shows it), then the case's own CPSR.
  void load(const State& s) {
    const uint32_t fixed = 0x1C0 | CpsrE;
    uc.setCpsr(fixed | ModeSys);
    for (int r = 0; r < 15; ++r) uc.setR(r, s.usr[r]);
    for (int i = 0; i < 5; ++i) {
      const uint32_t m = kExceptionModes[i];
      uc.setCpsr(fixed | m);
      for (int r = m == ModeFiq ? 8 : 13; r < 15; ++r) uc.setR(r, s.reg(m, r));
      uc.setSpsr(s.spsr[i]);
    }
    uc.setCpsr(s.cpsr);
    for (int i = 0; i < 16; ++i) uc.setD(i, s.d[i]);
    uc.setFpscr(s.fpscr);
  }
};

Oracle::Oracle() : impl_(std::make_unique<Impl>()) {
  Impl& o = *impl_;
  o.uc.map(CodeBase, CodeSize);
  // Data does not execute: the oracle may run one instruction past a branch into
  // executable memory; a branch into data ends in a fetch fault.
  o.uc.map(DataBase, DataSize, UC_PROT_READ | UC_PROT_WRITE);
  o.uc.onInstruction([&o](uint32_t pc) { o.current->pcs.push_back(pc); });
  o.uc.onAccess([&o](bool write, uint32_t addr, int size) { o.current->accesses.push_back({write, addr, size}); });
  o.uc.onException([&o](uint32_t intno) {
    o.intno = static_cast<int>(intno);
    o.uc.stop();
  });
  // The floating-point unit on: CPACR grants cp10 and cp11, FPEXC.EN.
  o.uc.enableFp();
  // A snapshot with a clear exclusive monitor, restored before every case.
  o.uc.save();
}

Oracle::~Oracle() = default;

Result Oracle::run(const Case& c, bool raw) {
  Impl& o = *impl_;
  Result res;
  o.current = &res;
  o.intno = -1;
  o.uc.restore();
  o.uc.write(DataBase, c.data.data(), c.data.size());
  o.uc.writeCode(CodeBase, c.code.data(), c.code.size());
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
  const uint32_t pcAfter = o.uc.r(15);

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
      // The last instruction branched into the random fill, where the oracle decodes the
      // next instruction before its count stops it: the case cannot be judged.
      if (lastStarted && (pcAfter < c.in.pc || pcAfter > end))
        res.outcome = Outcome::Reject;
      else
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

  const oracle::State after = o.uc.state(DataBase, DataSize);
  std::copy(after.r.begin(), after.r.end(), res.r);
  res.cpsr = after.cpsr;
  std::copy(after.d.begin(), after.d.end(), res.d);
  res.fpscr = after.fpscr;
  // A32 state at a halfword address: the PC write was UNPREDICTABLE, no answer to compare.
  if (!raw && res.outcome == Outcome::Normal && !(res.cpsr & CpsrT) && (res.r[15] & 2))
    res.outcome = Outcome::Reject;
  res.code = o.uc.read(CodeBase, CodeSize);
  res.data = after.data;
  o.current = nullptr;
  return res;
}

}  // namespace diff
