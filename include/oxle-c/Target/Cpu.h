/* Processor models: the common processor header and its interfaces. */
#ifndef OXLE_TARGET_CPU_H
#define OXLE_TARGET_CPU_H

#include <setjmp.h>
#include <stdint.h>

#include "oxle-c/Memory/Memory.h"
#include "oxle-c/Models/IrqController.h"
#include "oxle-c/Models/Power.h"
#include "oxle-c/Support/Events.h"
#include "oxle-c/Support/Objsys.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef enum oxle_CpuState {
  oxCS_Nominal = 0,
  oxCS_Halted = 1,
  oxCS_Idling = 2
} oxle_CpuState;

typedef enum oxle_CpuExitReason {
  oxCER_Normal = 0,
  oxCER_Trap = 2,
  oxCER_Halt = 3,
  oxCER_Event = 4,
  oxCER_Break = 5,
  oxCER_WatchR = 6,
  oxCER_WatchW = 7,
  oxCER_Early = 8,
  oxCER_Panic = 9
} oxle_CpuExitReason;

typedef uint32_t oxle_ClockStopReason;

/* Time ceiling: a processor's cycle count stops at 2^63 - 2^42 - 1 (INT64_MAX - 2^42,
   9223367638808264703). No event fires at or past it, and the processor's own cycles
   (instructions, memory costs, exception entries) never take the count past it; a count
   written past it (the "cycles" property, the clock's setters) is held there, with a warning.
   A run (run, runUntil, step, stepUntil, and the ClockIface operations) that finds the count
   at the ceiling, at its start or at the event check after an instruction or a model's write
   brought it there, logs the warning "cycle count at its largest value: the run ends" and
   answers oxCER_Early (clock stop reason 3): the run cannot go on. A run that starts there
   runs no instruction, so a framework that runs on while its runs answer oxCER_Normal stops.
   An idle processor, or a halted one that keeps its events going, makes its one round of the
   idle or halted loop there, which dispatches the events already due, and counts that round as
   one step: the steps of those loops count their rounds, one each, whether or not the round
   moved time on. Other answers come first there: where the run's own end came in that same
   dispatch (its run-exit event fired: a runUntil or stepUntil to a cycle already past, a span
   that a write of the count jumped over), or where the step that brought the count there was
   the last its step limit allows, it answers oxCER_Normal, as at the end of any span or step
   limit (the warning logged all the same), and the next run answers oxCER_Early; a halted
   processor that keeps no events going (StickyFlags bit 0 clear) answers oxCER_Halt, as
   anywhere, and logs nothing. */

typedef struct oxle_jmp_buf_t {
  jmp_buf buf;
} oxle_jmp_buf_t;

OXLE_DECLARE_IFACE_REF(oxle_EventIface);

/* Processor header: first member of every processor model's record. */
typedef struct oxle_Cpu {
  oxle_Object Super;
  oxle_EventQueue* Queue;
  int64_t Cycles;
  int64_t Steps;
  int64_t NextEvent;
  oxle_CpuState State;
  oxle_jmp_buf_t jmpbuf;
  uint32_t Flags; /* bit 0 run-exit event fired, bit 1 early exit requested, bit 2 destroyed
                     inside a call into it (a run or another), freed as the outermost returns */
  uint64_t Freq;
  oxle_EventIfaceRef Machine;
  uint32_t CPUId;
  int32_t CPUType;
  oxle_PowerState PowerState;
  uint32_t StickyFlags;
  uint64_t EndRunEventCycles;
  int64_t ExitEventID;
  int64_t NullEventID;
  uint64_t InstrClassCounter[4];
} oxle_Cpu;

typedef struct oxle_CpuInfo {
  const char* ArchName;
  const char* ModelName;
  uint32_t Param[9];
} oxle_CpuInfo;

/* Sent with the trap-entry and error-mode notifications. */
typedef struct oxle_TrapEventInfo {
  uint32_t TrapId;
} oxle_TrapEventInfo;

/* invalidateAtc (slot 28) empties entries of the processor's page caches (oxle_Atc, see
   oxle-c/Memory/Memory.h). flags 0 empties every entry of the user and the privileged cache;
   addr and pages are ignored. Otherwise flags picks tables, and only entries in a picked
   table of a picked cache are emptied: bit 0 (1 << oxATC_Fetch) the fetch tables, bit 1
   (1 << oxATC_Read) the read tables, bit 2 (1 << oxATC_Write) the write tables, bit 3 (0x08)
   the user cache, bit 4 (0x10) the privileged cache; other bits are ignored, so flags that
   pick no cache (0x7, every kind) or no table (0x18) empty nothing. In each picked table
   an entry is emptied where it holds one of the pages addr + i * 4096, 0 <= i < pages
   (64-bit arithmetic): addr is a page address, so one with any of its low 12 bits set
   empties nothing, as do pages 0 and a range wholly above 4 GiB. The hypervisor cache (Hyp
   mode) is never emptied. 0x1F with a range empties every kind of both caches for those
   pages. */
/* A processor may be destroyed inside a call into it that calls another model: reset,
   raiseTrap, raiseTrapNoJmp, enableTraps and disableTraps may call the interrupt controller's
   updateInterrupts, and so may InvalidMemAccessIface's operations, which enter an abort. Its
   record is then freed only as the outermost call into it returns, so each call returns to
   its caller without touching freed memory; the processor calls no other model after the
   destroy, and the object must not be used after it. A destroy during a run: see
   oxle-c/Support/Additions.h.
   With several processors on one thread, a jump to one's loop (its raiseTrap, leaveEmuCore,
   enterIdleMode, or an abort its InvalidMemAccessIface enters) may pass over calls into
   others that its run made (another processor's enableTraps, or its whole run, inside this
   one's memory transaction): those calls end as the jump passes. A run passed over ends as a
   run that returned does, but for its answer, which nobody gets; each processor is freed at
   its destroy, or, destroyed inside a call passed over, as the jump passes. The abort's entry
   comes after those calls have ended (its mode change calls this processor's interrupt
   controller): a fatal handler that throws there, as a test's may, unwinds through them
   without ending any a second time. */
typedef struct oxle_CpuIface {
  void (*reset)(void* obj, int32_t kind);                                   /* 0 */
  oxle_CpuExitReason (*run)(void* obj, uint64_t cycles);                     /* 1 */
  oxle_CpuExitReason (*runUntil)(void* obj, uint64_t cycle);                 /* 2 */
  oxle_CpuExitReason (*step)(void* obj, uint64_t steps);                     /* 3 */
  oxle_CpuExitReason (*stepUntil)(void* obj, uint64_t steps, uint64_t cycle); /* 4 */
  void (*raiseTrap)(void* obj, int32_t trap);                                /* 5 */
  void (*enterIdleMode)(void* obj);                                          /* 6 */
  void (*leaveEmuCore)(void* obj, oxle_CpuExitReason reason);                /* 7 */
  uint64_t (*getFreq)(void* obj);                                            /* 8 */
  int64_t (*getCycles)(void* obj);                                           /* 9 */
  int64_t (*getSteps)(void* obj);                                            /* 10 */
  oxle_CpuState (*getState)(void* obj);                                      /* 11 */
  void (*setPc)(void* obj, uint64_t pc);                                     /* 12 */
  uint64_t (*getPc)(void* obj);                                              /* 13 */
  void (*setGpr)(void* obj, int32_t reg, uint64_t value);                    /* 14 */
  uint64_t (*getGpr)(void* obj, uint32_t reg);                               /* 15 */
  void (*setFpr32)(void* obj, uint32_t reg, uint32_t value);                 /* 16 */
  uint32_t (*getFpr32)(void* obj, uint32_t reg);                             /* 17 */
  void (*setFpr64)(void* obj, uint32_t reg, uint64_t value);                 /* 18 */
  uint64_t (*getFpr64)(void* obj, uint32_t reg);                             /* 19 */
  void (*setSpr)(void* obj, uint32_t num, uint64_t value);                   /* 20 */
  uint64_t (*getSpr)(void* obj, uint32_t num);                               /* 21 */
  int32_t (*getRegId)(void* obj, const char* name);                          /* 22 */
  const char* (*getRegName)(void* obj, int32_t num);                         /* 23 */
  uint32_t (*assemble)(void* obj, const char* text);                         /* 24 */
  char* (*disassemble)(void* obj, uint32_t word);                            /* 25 */
  void (*enableTraps)(void* obj);                                            /* 26 */
  void (*disableTraps)(void* obj);                                           /* 27 */
  void (*invalidateAtc)(void* obj, uint64_t addr, uint64_t pages, uint32_t flags); /* 28 */
  uint64_t (*translateAddress)(void* obj, uint64_t addr, uint32_t* flags);   /* 29 */
  oxle_PowerState (*getPowerState)(void* obj);                               /* 30 */
  void (*setPowerState)(void* obj, oxle_PowerState state);                   /* 31 */
  void (*enableTrapEvents)(void* obj);                                       /* 32 */
  void (*disableTrapEvents)(void* obj);                                      /* 33 */
  void (*enableErrorModeEvents)(void* obj);                                  /* 34 */
  void (*disableErrorModeEvents)(void* obj);                                 /* 35 */
  void* (*getMachine)(void* obj);                                            /* 36 */
  int32_t (*raiseTrapNoJmp)(void* obj, int32_t trap);                        /* 37 */
  const char* (*getTrapName)(void* obj, int32_t num);                        /* 38 */
  const oxle_CpuInfo* (*getCpuInfo)(void* obj);                              /* 39 */
  int (*wakeUp)(void* obj);                                                  /* 40 */
  void (*forceEarlyExit)(void* obj);                                         /* 41 */
} oxle_CpuIface;

typedef struct oxle_ClockIface {
  oxle_ClockStopReason (*clockStep)(void* obj, uint64_t steps);
  oxle_ClockStopReason (*clockStepUntil)(void* obj, uint64_t steps, uint64_t cycle);
  oxle_ClockStopReason (*advanceCycles)(void* obj, uint64_t cycles);
  oxle_ClockStopReason (*advanceToCycles)(void* obj, uint64_t cycle);
  int64_t (*clockGetSteps)(void* obj);
  int64_t (*getTicks)(void* obj);
  uint64_t (*getNanos)(void* obj);
  double (*getSecs)(void* obj);
  void (*clockSetSteps)(void* obj, uint64_t steps);
  void (*setTicks)(void* obj, uint64_t ticks);
  void (*setNanos)(void* obj, uint64_t nanos);
  void (*setSecs)(void* obj, double secs);
  double (*getFreqD)(void* obj);
  void (*setFreqD)(void* obj, double freq);
} oxle_ClockIface;

/* Record handed to oxle_setVTable by processor classes. */
typedef struct oxle_CpuVTable {
  const oxle_CpuIface* Cpu;
  const oxle_IrqCtrlIface* Irq;
  const oxle_EventIface* Event;
  const oxle_MemAccessIface* InvalidMemAccess;
  const void* End; /* null */
} oxle_CpuVTable;

/* Processor queries through the object's CpuIface. */
uint64_t oxle_cpuGetPc(void* obj);
/* Heap text of the word; the caller frees it with free(). */
char* oxle_disassemble(void* obj, uint32_t word);

#ifdef __cplusplus
}
#endif

#endif
