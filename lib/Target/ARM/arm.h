// State record of one ARMv7-R processor.
#ifndef OXLE_LIB_TARGET_ARM_ARM_H
#define OXLE_LIB_TARGET_ARM_ARM_H

#include <cstddef>
#include <cstdint>

#include "oxle-c/Memory/Memory.h"
#include "oxle-c/Models/IrqController.h"
#include "oxle-c/Target/ARM.h"
#include "oxle-c/Target/Cpu.h"

extern "C" {

enum { armv7_AtcUser = 0, armv7_AtcPriv = 1, armv7_AtcHyp = 2 };

// SPSR slots, in the order of the record.
enum {
  armv7_SpsrFiq = 0,
  armv7_SpsrIrq = 1,
  armv7_SpsrSvc = 2,
  armv7_SpsrMon = 3,
  armv7_SpsrAbt = 4,
  armv7_SpsrHyp = 5,
  armv7_SpsrUnd = 6
};

typedef struct armv7_t {
  oxle_Cpu Super;
  uint8_t Irq;  // bit 0 IRQ pending, bit 1 FIQ pending
  uint32_t GPRs[16];
  uint32_t SVCRegs[2];
  uint32_t ABTRegs[2];
  uint32_t UNDRegs[2];
  uint32_t IRQRegs[2];
  uint32_t FIQRegs[7];
  uint32_t MONRegs[2];
  uint32_t FPRegs[64];
  uint32_t SP_hyp;
  uint32_t Sctlr;
  uint32_t SctlrRst;
  uint32_t Cpsr;
  uint32_t SPSR[7];
  uint32_t Fpexc;
  uint32_t Fpscr;
  uint32_t Fpsid;
  uint32_t Fpinst;
  uint32_t Fpinst2;
  uint32_t Mvfr0;
  uint32_t Mvfr1;
  uint32_t** CurrentRegisterMap;
  uint32_t* RegisterMap[oxARM_ModeCount][16];
  int64_t Events[8];  // [0] trap entry, [1] error mode, [2] trap exit; 0 while disabled
  oxle_MemAccessIfaceRef memaccess;
  oxle_MemoryIfaceRef memory;
  oxle_IrqClientIfaceRef IrqClient;
  oxle_Atc Atc[3];  // user, privileged, hypervisor
  oxle_ARMCoProcessorIfaceRef CP[16];
  uint32_t ELR_hyp;
  uint32_t HVBAR;
  uint32_t HSCTLR;
  uint32_t HSR;
  uint32_t SCR;
  uint32_t CPACR;
  int64_t Published[3];  // the notifications of Events as published, once each
  // Local exclusive monitor: the address and size marked by the last load-exclusive.
  uint32_t ExclusiveAddr;
  uint32_t ExclusiveSize;
  uint8_t ExclusiveValid;
  uint8_t CostClamped;  // a memory transaction's cost was clamped (reported once)
  uint32_t Entries;     // calls into the processor under way that may call other models
} armv7_t;

typedef armv7_t cpu_t;

}  // extern "C"

static_assert(offsetof(armv7_t, Super) == 0, "the processor header comes first");
static_assert(offsetof(oxle_Cpu, Super) == 0, "the object header comes first");
static_assert(sizeof(oxle_Atc) == 3 * 16 * sizeof(oxle_AtcEntry), "three kinds of sixteen entries");
static_assert(sizeof(oxle_IfaceRef) == sizeof(oxle_MemAccessIfaceRef), "references share one layout");

// The processor modes, one line each: CPSR.M value, register-map row, SPSR slot (-1: none),
// cache, and the registers the mode banks: BankCount of them from r[BankFirst] on, stored
// from offset Bank of the record (the others are User mode's). The mode values (rt::Mode*),
// the table by CPSR.M below, the register map, the caches by mode (ModeATCMap) and getMode
// derive from this table.
struct armv7_Mode {
  uint8_t Bits;
  int8_t Row;
  int8_t Spsr;
  uint8_t Atc;
  uint8_t BankFirst;
  uint8_t BankCount;
  uint16_t Bank;
};
constexpr armv7_Mode armv7_Modes[oxARM_ModeCount] = {
    {0x10, oxARM_Usr, -1, armv7_AtcUser, 0, 0, 0},
    {0x11, oxARM_Fiq, armv7_SpsrFiq, armv7_AtcPriv, 8, 7, offsetof(armv7_t, FIQRegs)},
    {0x12, oxARM_Irq, armv7_SpsrIrq, armv7_AtcPriv, 13, 2, offsetof(armv7_t, IRQRegs)},
    {0x13, oxARM_Svc, armv7_SpsrSvc, armv7_AtcPriv, 13, 2, offsetof(armv7_t, SVCRegs)},
    {0x16, oxARM_Mon, armv7_SpsrMon, armv7_AtcPriv, 13, 2, offsetof(armv7_t, MONRegs)},
    {0x17, oxARM_Abt, armv7_SpsrAbt, armv7_AtcPriv, 13, 2, offsetof(armv7_t, ABTRegs)},
    {0x1A, oxARM_Hyp, armv7_SpsrHyp, armv7_AtcHyp, 13, 1, offsetof(armv7_t, SP_hyp)},
    {0x1B, oxARM_Und, armv7_SpsrUnd, armv7_AtcPriv, 13, 2, offsetof(armv7_t, UNDRegs)},
    {0x1F, oxARM_Sys, -1, armv7_AtcPriv, 0, 0, 0}};

constexpr bool armv7_modesInRowOrder() {
  for (int row = 0; row < oxARM_ModeCount; ++row)
    if (armv7_Modes[row].Row != row) return false;
  return true;
}
static_assert(armv7_modesInRowOrder(), "armv7_Modes[row] is the mode of that register-map row");

// The same by CPSR.M (the bits under armv7_CpsrMode); a value that names no mode has row and
// slot -1 and the user cache.
constexpr uint32_t armv7_CpsrMode = 0x1F;
struct armv7_ModeTable {
  armv7_Mode ByBits[armv7_CpsrMode + 1];
};
constexpr armv7_ModeTable armv7_makeModeTable() {
  armv7_ModeTable t{};
  for (uint32_t m = 0; m <= armv7_CpsrMode; ++m)
    t.ByBits[m] = {static_cast<uint8_t>(m), -1, -1, armv7_AtcUser, 0, 0, 0};
  for (const armv7_Mode& m : armv7_Modes) t.ByBits[m.Bits] = m;
  return t;
}
constexpr armv7_ModeTable armv7_ModeByBits = armv7_makeModeTable();

#endif
