// Trap numbers, trap and interrupt entry, and the system-control state that the
// interpreter and the coprocessor class use. IntrinsicsContract.h declares the other
// exception, notification and system-control operations.
#ifndef OXLE_LIB_TARGET_ARM_INTRINSICSEXCEPTIONS_H
#define OXLE_LIB_TARGET_ARM_INTRINSICSEXCEPTIONS_H

#include <cstdint>

#include "Target/ARM/arm.h"

// The trap numbers in their order, each with the exported variable that carries it under a
// dotted name (TrapDataAbort in emu.trap.data_abort) and its entry routine: the one list of
// them, from which oxle::arm::Trap, the values of the variables declared below and the entry
// routine of each number come.
#define OXLE_TRAPS(X)                                                                   \
  X(TrapDataAbort, data_abort, emu__arm_raiseDataAbort)                                 \
  X(TrapHvcException, hvc_exception, emu__arm_raiseHVCException)                        \
  X(TrapHypTrap, hyp_trap, emu__arm_raiseHypTrap)                                       \
  X(TrapPhysicalFiq, physical_fiq, emu__arm_raisePhysicalFiq)                           \
  X(TrapPhysicalIrq, physical_irq, emu__arm_raisePhysicalIrq)                           \
  X(TrapPrefetchAbort, prefetch_abort, emu__arm_raisePrefetchAbort)                     \
  X(TrapReset, reset, emu__arm_raiseReset)                                              \
  X(TrapSmcException, smc_exception, emu__arm_raiseSMCException)                        \
  X(TrapSvcException, svc_exception, emu__arm_raiseSVCException)                        \
  X(TrapUndefinedInstruction, undefined_instruction, emu__arm_raiseUndefInstrException) \
  X(TrapVirtualAbort, virtual_abort, emu__arm_raiseVirtualAbort)                        \
  X(TrapVirtualFiq, virtual_fiq, emu__arm_raiseVirtualFiq)                              \
  X(TrapVirtualIrq, virtual_irq, emu__arm_raiseVirtualIrq)

extern "C" {
#pragma GCC visibility push(default)  // the contract: exported from the plug-in

// Trap numbers, exported under dotted names.
extern uint32_t emu_trap_data_abort asm("emu.trap.data_abort");
extern uint32_t emu_trap_hvc_exception asm("emu.trap.hvc_exception");
extern uint32_t emu_trap_hyp_trap asm("emu.trap.hyp_trap");
extern uint32_t emu_trap_physical_fiq asm("emu.trap.physical_fiq");
extern uint32_t emu_trap_physical_irq asm("emu.trap.physical_irq");
extern uint32_t emu_trap_prefetch_abort asm("emu.trap.prefetch_abort");
extern uint32_t emu_trap_reset asm("emu.trap.reset");
extern uint32_t emu_trap_smc_exception asm("emu.trap.smc_exception");
extern uint32_t emu_trap_svc_exception asm("emu.trap.svc_exception");
extern uint32_t emu_trap_undefined_instruction asm("emu.trap.undefined_instruction");
extern uint32_t emu_trap_virtual_abort asm("emu.trap.virtual_abort");
extern uint32_t emu_trap_virtual_fiq asm("emu.trap.virtual_fiq");
extern uint32_t emu_trap_virtual_irq asm("emu.trap.virtual_irq");

// Trap entry.
int32_t emu__raiseTrap_nojmp(cpu_t* cpu, uint32_t trapid);
[[noreturn]] void emu__raiseTrap(cpu_t* cpu, uint32_t trapid);

void emu__arm_raisePhysicalFiq(cpu_t* cpu);
void emu__arm_raisePhysicalIrq(cpu_t* cpu);

// System-control state.
void emu__arm_setSctlr(cpu_t* cpu, uint32_t value);
uint32_t emu__arm_getELR_hyp(cpu_t* cpu);

bool emu__arm_getSctlr_A(cpu_t* cpu);
bool emu__arm_getSctlr_DZ(cpu_t* cpu);

#pragma GCC visibility pop
}  // extern "C"

namespace oxle::arm {

// The trap numbers (OXLE_TRAPS).
#define OXLE_TRAP_NUMBER(number, exported, entry) number,
enum Trap : uint32_t { OXLE_TRAPS(OXLE_TRAP_NUMBER) TrapCount };
#undef OXLE_TRAP_NUMBER
inline constexpr int64_t TrapPenaltyCycles = 4;

inline bool sctlrBit(const cpu_t* cpu, unsigned bit) { return (cpu->Sctlr >> bit) & 1; }

}  // namespace oxle::arm

#endif
