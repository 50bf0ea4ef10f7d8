// The ARMv7-R processor class: registration and the class glue.
#ifndef OXLE_LIB_TARGET_ARM_ARMV7R_ARM_H
#define OXLE_LIB_TARGET_ARM_ARMV7R_ARM_H

#include <cstdint>

#include "Target/ARM/arm.h"
#include "oxle-c/Support/Objsys.h"

extern "C" {
#pragma GCC visibility push(default)  // exported from the plug-in
// The plug-in's entry: registers ARMv7-R, then PMSA-cp15, and answers the latter.
oxle_Class* oxle_pluginInit(void);
#pragma GCC visibility pop
}

namespace oxle::arm {

// Registers the processor class under the given name.
oxle_Class* registerClass(const char* name);

// True for a processor that this class created and has not yet disposed.
bool isProcessor(const void* obj);

// Construction values.
inline constexpr uint32_t CpsrAtConstruction = 0x3D3;
inline constexpr uint32_t SctlrAtConstruction = 0x82250878;
inline constexpr uint32_t FpsidValue = 0x41040000;
inline constexpr uint32_t Mvfr0Value = 0x10111220;
inline constexpr uint32_t Mvfr1Value = 0x10000011;
inline constexpr uint32_t CpacrAtConstruction = 0x10F00000;
inline constexpr uint64_t DefaultFreq = 50000000;

}  // namespace oxle::arm

#endif
