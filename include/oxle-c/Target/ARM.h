/* ARM processors: modes, instruction-set states and coprocessors. */
#ifndef OXLE_TARGET_ARM_H
#define OXLE_TARGET_ARM_H

#include <stdint.h>

#include "oxle-c/Support/Objsys.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Modes are numbered densely from 0 to 8, so they can serve as indices; oxARM_ModeCount is one
   past oxARM_Sys. */
typedef enum oxle_ARMMode {
  oxARM_Usr = 0,
  oxARM_Fiq = 1,
  oxARM_Irq = 2,
  oxARM_Svc = 3,
  oxARM_Mon = 4,
  oxARM_Abt = 5,
  oxARM_Hyp = 6,
  oxARM_Und = 7,
  oxARM_Sys = 8
} oxle_ARMMode;

enum { oxARM_ModeCount = 9 };

/* Instruction-set states are numbered 0 to 3; getExecMode answers these values and setExecMode
   takes them. */
typedef enum oxle_ARMExecMode {
  oxARM_A32 = 0,
  oxARM_Thumb = 1,
  oxARM_Jazelle = 2,
  oxARM_ThumbEE = 3
} oxle_ARMExecMode;

/* Interface type "ARMCpu". */
typedef struct oxle_ARMCpuIface {
  /* Every entry takes the implementing object as its first argument, which is the Obj half of an
     interface reference. */
  uint32_t (*getBankedRegister)(void* obj, oxle_ARMMode mode, uint32_t reg);
  oxle_ARMMode (*getMode)(void* obj);
  oxle_ARMExecMode (*getExecMode)(void* obj);
  void (*setExecMode)(void* obj, oxle_ARMExecMode mode);
  uint32_t (*getAPSR)(void* obj);
  void (*setAPSR)(void* obj, uint32_t value);
  uint32_t (*getFpscr)(void* obj);
  void (*setFpscr)(void* obj, uint32_t value);
  uint32_t (*getFpexc)(void* obj);
  void (*setFpexc)(void* obj, uint32_t value);
  uint32_t (*getFpinst)(void* obj, int32_t index);
  void (*setFpinst)(void* obj, int32_t index, uint32_t value);
} oxle_ARMCpuIface;

/* Interface type "ARMCoProcessor". */
typedef struct oxle_ARMCoProcessorIface {
  uint8_t (*accepts)(void* obj, uint32_t cp, uint32_t instr);
  uint32_t (*getOneWord)(void* obj, uint32_t cp, uint32_t instr);
  /* getTwoWords answers both words packed into one 64-bit value, while sendTwoWords takes them as
     two separate 32-bit arguments. */
  uint64_t (*getTwoWords)(void* obj, uint32_t cp, uint32_t instr);
  void (*sendOneWord)(void* obj, uint32_t value, uint32_t cp, uint32_t instr);
  void (*sendTwoWords)(void* obj, uint32_t value0, uint32_t value1, uint32_t cp, uint32_t instr);
} oxle_ARMCoProcessorIface;

/* Expands to oxle_ARMCoProcessorIfaceRef, an Obj pointer plus a typed Iface pointer, laid out like
   oxle_IfaceRef. */
OXLE_DECLARE_IFACE_REF(oxle_ARMCoProcessorIface);

#ifdef __cplusplus
}
#endif

#endif
