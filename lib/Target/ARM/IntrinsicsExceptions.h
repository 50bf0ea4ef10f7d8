// Exception entry, interrupts taken, trap notifications and the
// system-control views (SCTLR, HSCTLR, HSR and the constant views of the
// security and virtualization extensions this processor lacks).
#ifndef OXLE_LIB_TARGET_ARM_INTRINSICSEXCEPTIONS_H
#define OXLE_LIB_TARGET_ARM_INTRINSICSEXCEPTIONS_H

#include <cstdint>

#include "Target/ARM/arm.h"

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
[[noreturn]] void emu__raiseTrap_ptr(cpu_t* cpu, const uint32_t* trap);
void emu__raiseTrap_ptr_nojmp(cpu_t* cpu, const uint32_t* trap);
[[noreturn]] void emu__invalidFetch(cpu_t* cpu);
[[noreturn]] void emu__invalidData(cpu_t* cpu);

void emu__arm_raiseDataAbort(cpu_t* cpu);
void emu__arm_raiseHVCException(cpu_t* cpu);
void emu__arm_raiseHypTrap(cpu_t* cpu);
void emu__arm_raisePhysicalFiq(cpu_t* cpu);
void emu__arm_raisePhysicalIrq(cpu_t* cpu);
void emu__arm_raisePrefetchAbort(cpu_t* cpu);
void emu__arm_raiseReset(cpu_t* cpu);
void emu__arm_raiseSMCException(cpu_t* cpu);
void emu__arm_raiseSVCException(cpu_t* cpu);
void emu__arm_raiseUndefInstrException(cpu_t* cpu);
void emu__arm_raiseVirtualAbort(cpu_t* cpu);
void emu__arm_raiseVirtualFiq(cpu_t* cpu);
void emu__arm_raiseVirtualIrq(cpu_t* cpu);

void emu__arm_enterHypMode(cpu_t* cpu, uint32_t new_spsr_value, uint32_t preferred_exceptn_return,
                           int32_t vect_offset);
void emu__arm_enterMonitorMode(cpu_t* cpu, uint32_t spsr, uint32_t lr, uint32_t vect_offset);
uint32_t emu__arm_getExcVectorBase(cpu_t* cpu);
void emu__arm_hyperCall(cpu_t* cpu, uint32_t imm16);

// Interrupts taken and notifications.
void emu__raiseIrq(cpu_t* cpu);
void emu__callTrapNotifyer(cpu_t* cpu, uint32_t Trap);
void emu__callErrorModeNotifyer(cpu_t* cpu, uint32_t Trap);
void emu__callTrapExitNotifyer(cpu_t* cpu);

// System-control state.
void emu__arm_setSctlr(cpu_t* cpu, uint32_t value);
uint32_t emu__arm_getSctlr(cpu_t* cpu);
uint32_t emu__arm_getELR_hyp(cpu_t* cpu);
void emu__arm_writeHsr(cpu_t* cpu, uint8_t ec, uint32_t hsrval);
uint32_t emu__arm_getScr(cpu_t* cpu);

bool emu__arm_getSctlr_M(cpu_t* cpu);
bool emu__arm_getSctlr_A(cpu_t* cpu);
bool emu__arm_getSctlr_C(cpu_t* cpu);
bool emu__arm_getSctlr_CP15BEN(cpu_t* cpu);
bool emu__arm_getSctlr_B(cpu_t* cpu);
bool emu__arm_getSctlr_SW(cpu_t* cpu);
bool emu__arm_getSctlr_Z(cpu_t* cpu);
bool emu__arm_getSctlr_I(cpu_t* cpu);
bool emu__arm_getSctlr_V(cpu_t* cpu);
bool emu__arm_getSctlr_RR(cpu_t* cpu);
bool emu__arm_getSctlr_HA(cpu_t* cpu);
bool emu__arm_getSctlr_BR(cpu_t* cpu);
bool emu__arm_getSctlr_WXN(cpu_t* cpu);
bool emu__arm_getSctlr_DZ(cpu_t* cpu);
bool emu__arm_getSctlr_UWXN(cpu_t* cpu);
bool emu__arm_getSctlr_FI(cpu_t* cpu);
bool emu__arm_getSctlr_U(cpu_t* cpu);
bool emu__arm_getSctlr_VE(cpu_t* cpu);
bool emu__arm_getSctlr_EE(cpu_t* cpu);
bool emu__arm_getSctlr_NMFI(cpu_t* cpu);
bool emu__arm_getSctlr_TRE(cpu_t* cpu);
bool emu__arm_getSctlr_AFE(cpu_t* cpu);
bool emu__arm_getSctlr_TE(cpu_t* cpu);
bool emu__arm_getSctlr_IE(cpu_t* cpu);

bool emu__arm_getHsctlr_M(cpu_t* cpu);
bool emu__arm_getHsctlr_A(cpu_t* cpu);
bool emu__arm_getHsctlr_C(cpu_t* cpu);
bool emu__arm_getHsctlr_CP15BEN(cpu_t* cpu);
bool emu__arm_getHsctlr_I(cpu_t* cpu);
bool emu__arm_getHsctlr_WXN(cpu_t* cpu);
bool emu__arm_getHsctlr_FI(cpu_t* cpu);

// Features this processor does not have.
bool emu__arm_haveSecurityExt(cpu_t* cpu);
bool emu__arm_isSecure(cpu_t* cpu);
bool emu__arm_haveVirtExt(cpu_t* cpu);
bool emu__arm_haveAdvSIMDorVFP(cpu_t* cpu);
bool emu__arm_haveThumbEE(cpu_t* cpu);
bool emu__arm_haveJazelle(cpu_t* cpu);

bool emu__arm_getScr_ns(cpu_t* cpu);
bool emu__arm_getScr_aw(cpu_t* cpu);
bool emu__arm_getScr_fw(cpu_t* cpu);
bool emu__arm_getScr_hce(cpu_t* cpu);
bool emu__arm_getScr_scd(cpu_t* cpu);
bool emu__arm_getNsacr_rfr(cpu_t* cpu);

bool emu__arm_getHcr_va(cpu_t* cpu);
bool emu__arm_getHcr_vm(cpu_t* cpu);
bool emu__arm_getHcr_swio(cpu_t* cpu);
bool emu__arm_getHcr_ptw(cpu_t* cpu);
bool emu__arm_getHcr_fmo(cpu_t* cpu);
bool emu__arm_getHcr_imo(cpu_t* cpu);
bool emu__arm_getHcr_amo(cpu_t* cpu);
bool emu__arm_getHcr_vf(cpu_t* cpu);
bool emu__arm_getHcr_vi(cpu_t* cpu);
bool emu__arm_getHcr_fb(cpu_t* cpu);
bool emu__arm_getHcr_dc(cpu_t* cpu);
bool emu__arm_getHcr_twi(cpu_t* cpu);
bool emu__arm_getHcr_twe(cpu_t* cpu);
bool emu__arm_getHcr_tid0(cpu_t* cpu);
bool emu__arm_getHcr_tid1(cpu_t* cpu);
bool emu__arm_getHcr_tid2(cpu_t* cpu);
bool emu__arm_getHcr_tid3(cpu_t* cpu);
bool emu__arm_getHcr_tsc(cpu_t* cpu);
bool emu__arm_getHcr_tidcp(cpu_t* cpu);
bool emu__arm_getHcr_tac(cpu_t* cpu);
bool emu__arm_getHcr_tsw(cpu_t* cpu);
bool emu__arm_getHcr_tpc(cpu_t* cpu);
bool emu__arm_getHcr_tpu(cpu_t* cpu);
bool emu__arm_getHcr_ttlb(cpu_t* cpu);
bool emu__arm_getHcr_tvm(cpu_t* cpu);
bool emu__arm_getHcr_tge(cpu_t* cpu);
uint8_t emu__arm_getHcr_bsu(cpu_t* cpu);
uint32_t emu__arm_getVbar(cpu_t* cpu);
uint32_t emu__arm_getMvbar(cpu_t* cpu);

void emu__arm_setScr_ns(cpu_t* cpu, bool value);
void emu__arm_setScr_ea(cpu_t* cpu, bool value);
void emu__arm_setScr_fiq(cpu_t* cpu, bool value);
void emu__arm_setScr_irq(cpu_t* cpu, bool value);
void emu__arm_setScr_aw(cpu_t* cpu, bool value);
void emu__arm_setScr_fw(cpu_t* cpu, bool value);
void emu__arm_setHcr_Va(cpu_t* cpu, bool value);
void emu__arm_setTeecr_xed(cpu_t* cpu, bool value);
void emu__arm_setJmcr_je(cpu_t* cpu, bool value);
void emu__armResetCtrlRegs(cpu_t* cpu);
void emu__arm_setJazelleReset(cpu_t* cpu);

#pragma GCC visibility pop
}  // extern "C"

namespace oxle::arm {

inline constexpr uint32_t TrapCount = 13;
inline constexpr int64_t TrapPenaltyCycles = 4;

inline bool sctlrBit(const cpu_t* cpu, unsigned bit) { return (cpu->Sctlr >> bit) & 1; }

}  // namespace oxle::arm

#endif
