// Exception entry, interrupts taken, trap notifications and the
// system-control views.
#include "Target/ARM/IntrinsicsExceptions.h"

#include <iterator>

#include "Target/ARM/IntrinsicsContract.h"
#include "Target/Common/Cpu.h"

using namespace oxle::arm;
using namespace oxle::arm::rt;

namespace {

// Bit positions within Sctlr, read through sctlrBit: V picks the vector base, VE only draws an
// error log on a physical IRQ, and EE and TE give the E and T bits on entry to modes other than
// Hyp.
enum : unsigned {
  SctlrV = 13,
  SctlrVE = 24,
  SctlrEE = 25,
  SctlrTE = 30,
};

// Each bit makes setEntryState set one CPSR mask flag; entry only ever sets these flags, and a
// flag left out of an entry keeps its old value.
enum Masks : unsigned { MaskI = 1, MaskF = 2, MaskA = 4 };

// One exception taken to a mode other than Hyp and Monitor.
struct Entry {
  uint32_t Mode;
  uint32_t LinkA32;    // link value minus the faulting address, A32 state
  uint32_t LinkThumb;  // the same in Thumb state
  uint32_t Vector;     // offset from the vector base
  // A combination of the Masks bits; Svc and Undef set only I.
  unsigned Masks;
};

// For example, a data abort in A32 state with GPRs[15] at 0x1000 leaves r14 of Abort mode at
// 0x1008 and jumps to 0x10, or to 0xFFFF0010 when SCTLR.V is set.
constexpr Entry DataAbort = {ModeAbt, 8, 8, 0x10, MaskI | MaskA};
constexpr Entry PrefetchAbort = {ModeAbt, 4, 4, 0x0C, MaskI | MaskA};
constexpr Entry Fiq = {ModeFiq, 4, 4, 0x1C, MaskI | MaskF | MaskA};
constexpr Entry Irq = {ModeIrq, 4, 4, 0x18, MaskI | MaskA};
// Thumb state gives a smaller link: with GPRs[15] at 0x2000, r14 becomes 0x2002 rather than 0x2004
// in A32.
constexpr Entry Svc = {ModeSvc, 4, 2, 0x08, MaskI};
constexpr Entry Undef = {ModeUnd, 4, 2, 0x04, MaskI};

// Masks in the order I, F, A, then the state bits of every entry.
void setEntryState(cpu_t* cpu, unsigned masks) {
  if (masks & MaskI) emu__arm_setCpsr_i(cpu, 1);
  if (masks & MaskF) emu__arm_setCpsr_f(cpu, 1);
  if (masks & MaskA) emu__arm_setCpsr_a(cpu, 1);
  // IT and J are always cleared, and T and E come from SCTLR, so the old CPSR state bits never
  // survive entry.
  emu__arm_setCpsr_it(cpu, 0);
  emu__arm_setCpsr_j(cpu, 0);
  emu__arm_setCpsr_t(cpu, sctlrBit(cpu, SctlrTE));
  emu__arm_setCpsr_e(cpu, sctlrBit(cpu, SctlrEE));
}

// GPRs[15] and Cpsr are read before the mode change, because the link offset depends on the old T
// bit and the SPSR of the new mode must receive the pre-entry CPSR.
void enter(cpu_t* cpu, const Entry& e) {
  uint32_t a = cpu->GPRs[15];
  uint32_t oldCpsr = cpu->Cpsr;
  uint32_t link = a + ((oldCpsr & CpsrT) ? e.LinkThumb : e.LinkA32);
  emu__arm_setCpsr_mode(cpu, e.Mode);
  emu__arm_setSpsr(cpu, e.Mode, oldCpsr);
  // Written after the mode change, so the r14 that receives the link is the one seen in e.Mode.
  emu__setReg(cpu, 14, link);
  setEntryState(cpu, e.Masks);
  // Last step, after all CPSR bits are final.
  emu__setPc(cpu, emu__arm_getExcVectorBase(cpu) + e.Vector);
}

using EntryRoutine = void (*)(cpu_t*);

// The entry routine of each trap number (OXLE_TRAPS).
#define OXLE_TRAP_ENTRY(number, exported, entry) entry,
// Indexed by trap number; the static_assert below checks that the table has exactly TrapCount
// entries, one for each Trap value.
const EntryRoutine EntryRoutines[] = {OXLE_TRAPS(OXLE_TRAP_ENTRY)};
#undef OXLE_TRAP_ENTRY
static_assert(std::size(EntryRoutines) == TrapCount);

// An id of 0 means no subscriber, so nothing is sent; the info carries only the trap number.
void notify(int64_t id, uint32_t trap) {
  if (!id) return;
  oxle_TrapEventInfo info = {trap};
  oxle_notify(id, &info);
}

// The interrupt controller hears of every interrupt taken.
void acknowledge(cpu_t* cpu, uint8_t line) {
  // With no interrupt controller client attached, the acknowledgement is skipped.
  if (!cpu->IrqClient.Iface) return;
  oxle::cpu::callModel(&cpu->Super, [&] { cpu->IrqClient.Iface->ackInterrupt(cpu->IrqClient.Obj, line); });
}

// Taking an interrupt ends idling; any other run state is left as it is.
void wake(cpu_t* cpu) {
  if (cpu->Super.State == oxCS_Idling) cpu->Super.State = oxCS_Nominal;
}

}  // namespace

extern "C" {

// The exported trap numbers (OXLE_TRAPS).
#define OXLE_TRAP_EXPORT(number, exported, entry) uint32_t emu_trap_##exported asm("emu.trap." #exported) = number;
// One exported variable per trap, holding its number: emu.trap.data_abort holds 0, because
// TrapDataAbort comes first in OXLE_TRAPS.
OXLE_TRAPS(OXLE_TRAP_EXPORT)
#undef OXLE_TRAP_EXPORT

// ---- Trap entry.

int32_t emu__raiseTrap_nojmp(cpu_t* cpu, uint32_t trapid) {
  // Numbers from TrapCount up are logged as fatal before the table lookup.
  if (trapid >= TrapCount) oxle_logFatal(cpu, "invalid trapid %u", trapid);
  EntryRoutines[trapid](cpu);
  // Also called outside a run, where the count may stand anywhere.
  cpu->Super.Cycles = oxle::cpu::addCycles(cpu->Super.Cycles, TrapPenaltyCycles);
  return 0;
}

// After the entry routine and its cycle penalty, this counts one step (saturating) and longjmps
// with ReenterState. It needs a live emu__setjmp point and never returns.
void emu__raiseTrap(cpu_t* cpu, uint32_t trapid) {
  emu__raiseTrap_nojmp(cpu, trapid);
  cpu->Super.Steps = oxle::cpu::saturatingAdd(cpu->Super.Steps, 1);
  emu__longjmp(&cpu->Super.jmpbuf, ReenterState);
}

// The trap number is read through the pointer, so a caller can pass the address of an exported
// variable such as emu_trap_svc_exception.
void emu__raiseTrap_ptr(cpu_t* cpu, const uint32_t* trap) { emu__raiseTrap(cpu, *trap); }

void emu__raiseTrap_ptr_nojmp(cpu_t* cpu, const uint32_t* trap) {
  emu__raiseTrap_nojmp(cpu, *trap);
}

// A failed fetch becomes a prefetch abort and leaves through the longjmp.
void emu__invalidFetch(cpu_t* cpu) { emu__raiseTrap(cpu, TrapPrefetchAbort); }

void emu__invalidData(cpu_t* cpu) { emu__raiseTrap(cpu, TrapDataAbort); }

// ---- Entry routines.

void emu__arm_raiseDataAbort(cpu_t* cpu) { enter(cpu, DataAbort); }

// Uses the same entry as a physical data abort.
void emu__arm_raiseVirtualAbort(cpu_t* cpu) { enter(cpu, DataAbort); }

void emu__arm_raisePrefetchAbort(cpu_t* cpu) { enter(cpu, PrefetchAbort); }

void emu__arm_raisePhysicalFiq(cpu_t* cpu) { enter(cpu, Fiq); }

void emu__arm_raiseVirtualFiq(cpu_t* cpu) { enter(cpu, Fiq); }

void emu__arm_raisePhysicalIrq(cpu_t* cpu) {
  // With SCTLR.VE set, only the log differs; entry still uses the usual IRQ vector at base + 0x18.
  if (sctlrBit(cpu, SctlrVE)) oxle_logError(cpu, "custom irq vectors not yet supported");
  enter(cpu, Irq);
}

void emu__arm_raiseVirtualIrq(cpu_t* cpu) { enter(cpu, Irq); }

void emu__arm_raiseSVCException(cpu_t* cpu) {
  // The saved status holds the IT state after the SVC.
  emu__thumb_itAdvance(cpu);
  enter(cpu, Svc);
}

void emu__arm_raiseUndefInstrException(cpu_t* cpu) { enter(cpu, Undef); }

// Unlike enter, reset writes neither an SPSR nor r14; it masks I, F and A and starts at the vector
// base itself.
void emu__arm_raiseReset(cpu_t* cpu) {
  emu__arm_setCpsr_mode(cpu, ModeSvc);
  setEntryState(cpu, MaskI | MaskF | MaskA);
  emu__setPc(cpu, emu__arm_getExcVectorBase(cpu));
}

void emu__arm_raiseHVCException(cpu_t* cpu) {
  emu__thumb_itAdvance(cpu);
  // Taken from Hyp mode, the vector offset is 0x08; from any other mode it is 0x14. In both cases
  // the return address is GPRs[15] + 4.
  int32_t offset = emu__arm_currentModeIsHyp(cpu) ? 0x08 : 0x14;
  emu__arm_enterHypMode(cpu, cpu->Cpsr, cpu->GPRs[15] + 4, offset);
}

void emu__arm_raiseHypTrap(cpu_t* cpu) {
  // The return address is GPRs[15] unchanged, not + 4 as for HVC.
  emu__arm_enterHypMode(cpu, cpu->Cpsr, cpu->GPRs[15], 0x14);
}

void emu__arm_raiseSMCException(cpu_t* cpu) {
  emu__thumb_itAdvance(cpu);
  emu__arm_enterMonitorMode(cpu, cpu->Cpsr, cpu->GPRs[15] + 4, 0x08);
}

// The return address goes to ELR_hyp and not r14, T and E come from HSCTLR, and the vector is
// HVBAR plus the offset.
void emu__arm_enterHypMode(cpu_t* cpu, uint32_t new_spsr_value, uint32_t preferred_exceptn_return,
                           int32_t vect_offset) {
  emu__arm_setCpsr_mode(cpu, ModeHyp);
  emu__arm_setSpsr(cpu, ModeHyp, new_spsr_value);
  emu__arm_setELR_hyp(cpu, preferred_exceptn_return);
  emu__arm_setCpsr_j(cpu, 0);
  emu__arm_setCpsr_t(cpu, emu__arm_getHsctlr_TE(cpu));
  emu__arm_setCpsr_e(cpu, emu__arm_getHsctlr_EE(cpu));
  emu__arm_setCpsr_a(cpu, 1);
  emu__arm_setCpsr_f(cpu, 1);
  emu__arm_setCpsr_i(cpu, 1);
  emu__arm_setCpsr_it(cpu, 0);
  emu__setPc(cpu, cpu->HVBAR + static_cast<uint32_t>(vect_offset));
}

void emu__arm_enterMonitorMode(cpu_t* cpu, uint32_t spsr, uint32_t lr, uint32_t vect_offset) {
  emu__arm_setCpsr_mode(cpu, ModeMon);
  emu__arm_setSpsr(cpu, ModeMon, spsr);
  emu__setReg(cpu, 14, lr);
  emu__arm_setCpsr_j(cpu, 0);
  emu__arm_setCpsr_t(cpu, sctlrBit(cpu, SctlrTE));
  emu__arm_setCpsr_e(cpu, sctlrBit(cpu, SctlrEE));
  emu__arm_setCpsr_a(cpu, 1);
  emu__arm_setCpsr_f(cpu, 1);
  emu__arm_setCpsr_i(cpu, 1);
  emu__arm_setCpsr_it(cpu, 0);
  // getMvbar always returns 0, so an SMC lands at 0x08.
  emu__setPc(cpu, emu__arm_getMvbar(cpu) + vect_offset);
}

uint32_t emu__arm_getExcVectorBase(cpu_t* cpu) {
  // Bit 13 set selects high vectors: an IRQ then enters at 0xFFFF0018 instead of 0x18.
  return sctlrBit(cpu, SctlrV) ? 0xFFFF0000u : 0;
}

void emu__arm_hyperCall(cpu_t* cpu, uint32_t imm16) {
  // writeHsr drops its second argument, so HSR receives only imm16.
  emu__arm_writeHsr(cpu, 0x12, imm16);
  emu__arm_raiseHVCException(cpu);
}

// ---- Interrupts taken: FIQ before IRQ, one per call, no step or cycle.

void emu__raiseIrq(cpu_t* cpu) {
  uint32_t cpsr = cpu->Cpsr;
  if ((cpu->Irq & 2) && !(cpsr & 0x40)) {
    emu__arm_raisePhysicalFiq(cpu);
    wake(cpu);
    cpu->Irq &= static_cast<uint8_t>(~2u);
    acknowledge(cpu, 1);
  } else if ((cpu->Irq & 1) && !(cpsr & 0x80)) {
    emu__arm_raisePhysicalIrq(cpu);
    wake(cpu);
    cpu->Irq &= static_cast<uint8_t>(~1u);
    acknowledge(cpu, 0);
  }
}

// Events slots 0, 1 and 2 are the trap, error-mode and trap-exit subscribers; the exit
// notification carries no info.
void emu__callTrapNotifyer(cpu_t* cpu, uint32_t Trap) { notify(cpu->Events[0], Trap); }

void emu__callErrorModeNotifyer(cpu_t* cpu, uint32_t Trap) { notify(cpu->Events[1], Trap); }

void emu__callTrapExitNotifyer(cpu_t* cpu) {
  if (cpu->Events[2]) oxle_notify(cpu->Events[2], nullptr);
}

// ---- System-control state.

void emu__arm_setSctlr(cpu_t* cpu, uint32_t value) { cpu->Sctlr = value; }
uint32_t emu__arm_getSctlr(cpu_t* cpu) { return cpu->Sctlr; }
uint32_t emu__arm_getELR_hyp(cpu_t* cpu) { return cpu->ELR_hyp; }
void emu__arm_writeHsr(cpu_t* cpu, uint8_t, uint32_t hsrval) { cpu->HSR = hsrval; }
uint32_t emu__arm_getScr(cpu_t* cpu) { return cpu->SCR; }

// Each use defines a getter for one bit. HA and BR both read bit 17, and WXN and DZ both read bit
// 19.
#define SCTLR_FIELD(name, bit) \
  bool emu__arm_getSctlr_##name(cpu_t* cpu) { return sctlrBit(cpu, bit); }
SCTLR_FIELD(M, 0)
SCTLR_FIELD(A, 1)
SCTLR_FIELD(C, 2)
SCTLR_FIELD(CP15BEN, 5)
SCTLR_FIELD(B, 7)
SCTLR_FIELD(SW, 10)
SCTLR_FIELD(Z, 11)
SCTLR_FIELD(I, 12)
SCTLR_FIELD(V, 13)
SCTLR_FIELD(RR, 14)
SCTLR_FIELD(HA, 17)
SCTLR_FIELD(BR, 17)
SCTLR_FIELD(WXN, 19)
SCTLR_FIELD(DZ, 19)
SCTLR_FIELD(UWXN, 20)
SCTLR_FIELD(FI, 21)
SCTLR_FIELD(U, 22)
SCTLR_FIELD(VE, 24)
SCTLR_FIELD(EE, 25)
SCTLR_FIELD(NMFI, 27)
SCTLR_FIELD(TRE, 28)
SCTLR_FIELD(AFE, 29)
SCTLR_FIELD(TE, 30)
SCTLR_FIELD(IE, 31)
#undef SCTLR_FIELD

#define HSCTLR_FIELD(name, bit) \
  bool emu__arm_getHsctlr_##name(cpu_t* cpu) { return (cpu->HSCTLR >> (bit)) & 1; }
HSCTLR_FIELD(M, 0)
HSCTLR_FIELD(A, 1)
HSCTLR_FIELD(C, 2)
HSCTLR_FIELD(CP15BEN, 5)
HSCTLR_FIELD(I, 12)
HSCTLR_FIELD(WXN, 19)
HSCTLR_FIELD(FI, 21)
#undef HSCTLR_FIELD

// ---- Constant views.

#define FALSE_VIEW(name) \
  bool name(cpu_t*) { return false; }
FALSE_VIEW(emu__arm_haveSecurityExt)
FALSE_VIEW(emu__arm_isSecure)
FALSE_VIEW(emu__arm_haveVirtExt)
FALSE_VIEW(emu__arm_haveAdvSIMDorVFP)
FALSE_VIEW(emu__arm_haveThumbEE)
FALSE_VIEW(emu__arm_haveJazelle)
FALSE_VIEW(emu__arm_getScr_ns)
FALSE_VIEW(emu__arm_getScr_aw)
FALSE_VIEW(emu__arm_getScr_fw)
FALSE_VIEW(emu__arm_getScr_hce)
FALSE_VIEW(emu__arm_getScr_scd)
FALSE_VIEW(emu__arm_getNsacr_rfr)
FALSE_VIEW(emu__arm_getHcr_va)
FALSE_VIEW(emu__arm_getHcr_vm)
FALSE_VIEW(emu__arm_getHcr_swio)
FALSE_VIEW(emu__arm_getHcr_ptw)
FALSE_VIEW(emu__arm_getHcr_fmo)
FALSE_VIEW(emu__arm_getHcr_imo)
FALSE_VIEW(emu__arm_getHcr_amo)
FALSE_VIEW(emu__arm_getHcr_vf)
FALSE_VIEW(emu__arm_getHcr_vi)
FALSE_VIEW(emu__arm_getHcr_fb)
FALSE_VIEW(emu__arm_getHcr_dc)
FALSE_VIEW(emu__arm_getHcr_twi)
FALSE_VIEW(emu__arm_getHcr_twe)
FALSE_VIEW(emu__arm_getHcr_tid0)
FALSE_VIEW(emu__arm_getHcr_tid1)
FALSE_VIEW(emu__arm_getHcr_tid2)
FALSE_VIEW(emu__arm_getHcr_tid3)
FALSE_VIEW(emu__arm_getHcr_tsc)
FALSE_VIEW(emu__arm_getHcr_tidcp)
FALSE_VIEW(emu__arm_getHcr_tac)
FALSE_VIEW(emu__arm_getHcr_tsw)
FALSE_VIEW(emu__arm_getHcr_tpc)
FALSE_VIEW(emu__arm_getHcr_tpu)
FALSE_VIEW(emu__arm_getHcr_ttlb)
FALSE_VIEW(emu__arm_getHcr_tvm)
FALSE_VIEW(emu__arm_getHcr_tge)
#undef FALSE_VIEW

uint8_t emu__arm_getHcr_bsu(cpu_t*) { return 0; }
// Both bases are constant 0; a Vbar written elsewhere does not affect these views.
uint32_t emu__arm_getVbar(cpu_t*) { return 0; }
uint32_t emu__arm_getMvbar(cpu_t*) { return 0; }

// The generated setters discard their value, so the fields they name keep their constant views
// above.
#define EMPTY_SETTER(name) \
  void name(cpu_t*, bool) {}
EMPTY_SETTER(emu__arm_setScr_ns)
EMPTY_SETTER(emu__arm_setScr_ea)
EMPTY_SETTER(emu__arm_setScr_fiq)
EMPTY_SETTER(emu__arm_setScr_irq)
EMPTY_SETTER(emu__arm_setScr_aw)
EMPTY_SETTER(emu__arm_setScr_fw)
EMPTY_SETTER(emu__arm_setHcr_Va)
EMPTY_SETTER(emu__arm_setTeecr_xed)
EMPTY_SETTER(emu__arm_setJmcr_je)
#undef EMPTY_SETTER

void emu__armResetCtrlRegs(cpu_t*) {}
void emu__arm_setJazelleReset(cpu_t*) {}

}  // extern "C"
