// CPSR and SPSR writes, the register-map switch and the interrupt-controller notification.
#include "Target/ARM/IntrinsicsContract.h"

using namespace oxle::arm::rt;

namespace {

// Selects the register-map row of a mode value; an invalid mode stops the simulation.
void switchRegisterMap(cpu_t* cpu, uint32_t mode) {
  // A negative row marks a mode value that has no register map.
  const int row = modeRow(mode & CpsrMode);
  if (row < 0) oxle_logFatal(cpu, "invalid ARM mode set (%x)", mode & CpsrMode);
  cpu->CurrentRegisterMap = cpu->RegisterMap[row];
}

// The SPSR word of a mode value, or null when the mode has none (logged).
uint32_t* spsrOf(cpu_t* cpu, uint32_t mode) {
  const int slot = spsrSlot(mode);
  if (slot < 0) {
    oxle_logError(cpu, "no spsr in mode 0x%x", mode);
    return nullptr;
  }
  return &cpu->SPSR[slot];
}

}  // namespace

uint32_t oxle::arm::setCpsrUntold(cpu_t* cpu, uint32_t value) {
  const uint32_t old = cpu->Cpsr;
  cpu->Cpsr = value;
  switchRegisterMap(cpu, value);
  // The XOR of the old and new values marks every changed bit; for example, 0x1D3 to 0x153 gives
  // 0x080. No interrupt controller is told about the change.
  return old ^ value;
}

extern "C" {

void emu__irqControlChanged(cpu_t* cpu) {
  const oxle_IrqClientIfaceRef& client = cpu->IrqClient;
  if (client.Iface && client.Iface->updateInterrupts)
    oxle::cpu::callModel(&cpu->Super, [&] { client.Iface->updateInterrupts(client.Obj); });
}

void emu__arm_setCpsr(cpu_t* cpu, uint32_t value) {
  if (oxle::arm::setCpsrUntold(cpu, value) & (CpsrI | CpsrF)) emu__irqControlChanged(cpu);
}

void emu__arm_setCpsr_mask(cpu_t* cpu, uint32_t value, uint32_t mask) {
  const uint32_t bytes = psrByteMask(mask);
  // The bits that psrByteMask(mask) selects come from value, and the rest keep their current CPSR
  // value. The write then goes through the full setter, so the map switch and the notification
  // still happen.
  emu__arm_setCpsr(cpu, (cpu->Cpsr & ~bytes) | (value & bytes));
}

void emu__arm_setCpsr_mode(cpu_t* cpu, uint32_t mode) {
  // Only the mode bits change. The register map follows, but the interrupt controller is not
  // notified.
  cpu->Cpsr = (cpu->Cpsr & ~CpsrMode) | (mode & CpsrMode);
  switchRegisterMap(cpu, mode);
}

void emu__arm_setCpsr_i(cpu_t* cpu, uint32_t i) {
  cpu->Cpsr = (cpu->Cpsr & ~CpsrI) | ((i & 1) << 7);
  emu__irqControlChanged(cpu);
}

void emu__arm_setCpsr_f(cpu_t* cpu, uint32_t f) {
  cpu->Cpsr = (cpu->Cpsr & ~CpsrF) | ((f & 1) << 6);
  emu__irqControlChanged(cpu);
}

uint32_t emu__arm_getSpsr(cpu_t* cpu, uint32_t mode) {
  const uint32_t* spsr = spsrOf(cpu, mode);
  // A mode with no SPSR logs an error and reads back the current CPSR.
  return spsr ? *spsr : cpu->Cpsr;
}

void emu__arm_setSpsr(cpu_t* cpu, uint32_t mode, uint32_t value) {
  // A write in a mode with no SPSR is logged and otherwise dropped.
  if (uint32_t* spsr = spsrOf(cpu, mode)) *spsr = value;
}

void emu__arm_setSpsr_mask(cpu_t* cpu, uint32_t mode, uint32_t value, uint32_t mask) {
  const uint32_t bytes = psrByteMask(mask);
  if (uint32_t* spsr = spsrOf(cpu, mode)) *spsr = (*spsr & ~bytes) | (value & bytes);
}

}  // extern "C"
