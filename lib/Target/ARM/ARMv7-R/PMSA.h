// The CP15 system-control coprocessor of the ARMv7-R processor and its PMSA
// memory-protection unit.
#ifndef OXLE_LIB_TARGET_ARM_ARMV7R_PMSA_H
#define OXLE_LIB_TARGET_ARM_ARMV7R_PMSA_H

#include <cstddef>
#include <cstdint>

#include "Target/ARM/arm.h"
#include "oxle-c/Memory/Memory.h"
#include "oxle-c/Support/Objsys.h"

extern "C" {

// One PMSA-cp15 object. Every field from cpu to cntv_cval is a property of the same name.
typedef struct arm_pmsa_cp15_t {
  oxle_Object Super;
  armv7_t* cpu;
  oxle_MemAccessIfaceRef memAccess;
  oxle_MemoryIfaceRef memory;

  // Identification (read-only for the program).
  uint32_t midr;
  uint32_t ctr;
  uint32_t tcmtr;
  uint32_t mpuir;
  uint32_t mpidr;
  uint32_t revidr;
  uint32_t id_pfr0;
  uint32_t id_pfr1;
  uint32_t id_dfr0;
  uint32_t id_afr0;
  uint32_t id_mmfr0;
  uint32_t id_mmfr1;
  uint32_t id_mmfr2;
  uint32_t id_mmfr3;
  uint32_t id_isar0;
  uint32_t id_isar1;
  uint32_t id_isar2;
  uint32_t id_isar3;
  uint32_t id_isar4;
  uint32_t id_isar5;
  uint32_t ccsidr;
  uint32_t clidr;
  uint32_t aidr;

  uint32_t csselr;
  uint32_t actlr;

  // Fault status and address.
  uint32_t dfsr;
  uint32_t ifsr;
  uint32_t adfsr;
  uint32_t aifsr;
  uint32_t dfar;
  uint32_t ifar;

  // Protection regions, selected by rgnr.
  uint32_t drbar[16];
  uint32_t irbar[16];
  uint32_t drsr[16];
  uint32_t irsr[16];
  uint32_t dracr[16];
  uint32_t iracr[16];
  uint32_t rgnr;

  // Cache maintenance and barriers: storage only.
  uint32_t icialluis;
  uint32_t bpiallis;
  uint32_t iciallu;
  uint32_t icimvau;
  uint32_t cp15isb;
  uint32_t bpiall;
  uint32_t bpimva;
  uint32_t dcimvac;
  uint32_t dcisw;
  uint32_t dccmvac;
  uint32_t dccsw;
  uint32_t cp15dsb;
  uint32_t cp15dmb;
  uint32_t dccmvau;
  uint32_t dccimvac;
  uint32_t dccisw;

  // Context and thread identifiers.
  uint32_t contextidr;
  uint32_t tpidrurw;
  uint32_t tpidruro;
  uint32_t tpidrprw;

  // Generic timer: storage only.
  uint32_t cntfrq;
  uint32_t cntkctl;
  uint32_t cntp_tval;
  uint32_t cntp_ctl;
  uint32_t cntv_tval;
  uint32_t cntv_ctl;
  uint64_t cntpct;
  uint64_t cntvct;
  uint64_t cntp_cval;
  uint64_t cntv_cval;

  // Not properties: the cpu value last refused, so that a bad value is reported once.
  const void* RefusedCpu;
  uint8_t HasRefusedCpu;
} arm_pmsa_cp15_t;

}  // extern "C"

static_assert(offsetof(arm_pmsa_cp15_t, Super) == 0, "the object header comes first");

namespace oxle::arm::pmsa {

// Registers the class under the given name and answers its handle.
[[gnu::visibility("default")]] oxle_Class* registerClass(const char* name);

// Construction values.
inline constexpr uint32_t MidrAtCreate = 0x415FC150;
inline constexpr uint32_t CtrAtCreate = 0x8003C003;
inline constexpr uint32_t TcmtrAtCreate = 0x00010001;
inline constexpr uint32_t IdPfr0AtCreate = 0x00000131;
inline constexpr uint32_t IdPfr1AtCreate = 0x00000001;
inline constexpr uint32_t IdMmfrAtCreate = 0x00210030;

inline constexpr int RegionCount = 16;

// SCTLR bits read by the protection check.
inline constexpr uint32_t SctlrM = 1u << 0;
inline constexpr uint32_t SctlrBR = 1u << 17;

// The 14-bit register key of an MCR/MRC word: CRn, opc1, CRm, opc2.
constexpr uint32_t registerKey(uint32_t instr) {
  return ((instr >> 16) & 0xF) << 10 | ((instr >> 21) & 0x7) << 7 | (instr & 0xF) << 3 | ((instr >> 5) & 0x7);
}

enum AccessType { Fetch = 0, Read = 1, Write = 2 };

// The processor named by cpu, or null (reported once) when cpu names no processor of this library.
armv7_t* processorOf(arm_pmsa_cp15_t* obj);

// True when the access is allowed.
bool checkPermissions(arm_pmsa_cp15_t* obj, AccessType type, uint64_t address);

bool isMpuEnabled(arm_pmsa_cp15_t* obj);
bool backgroundRegionCheck(arm_pmsa_cp15_t* obj);
bool dataRegionEnabled(arm_pmsa_cp15_t* obj, int i);
bool instRegionEnabled(arm_pmsa_cp15_t* obj, int i);
uint64_t dataRegionSize(arm_pmsa_cp15_t* obj, int i);
uint64_t instRegionSize(arm_pmsa_cp15_t* obj, int i);
bool inDataRegion(arm_pmsa_cp15_t* obj, int i, uint64_t address);
bool inInstRegion(arm_pmsa_cp15_t* obj, int i, uint64_t address);
bool isReadableForSuper(arm_pmsa_cp15_t* obj, int i);
bool isWritableForSuper(arm_pmsa_cp15_t* obj, int i);
bool isReadableForUser(arm_pmsa_cp15_t* obj, int i);
bool isWritableForUser(arm_pmsa_cp15_t* obj, int i);
bool isExecutable(arm_pmsa_cp15_t* obj, int i);
bool isExecutableForSuper(arm_pmsa_cp15_t* obj, int i);
bool isExecutableForUser(arm_pmsa_cp15_t* obj, int i);

}  // namespace oxle::arm::pmsa

#endif
