/* Optional additions of this stand-in framework, outside the framework's documented
   interface. A framework may lack them, so they are declared weak: where the support
   library does not define one, its address is null and a caller skips it. Call them only
   through that test; a plain call would make the plug-in need them to load. */
#ifndef OXLE_SUPPORT_ADDITIONS_H
#define OXLE_SUPPORT_ADDITIONS_H

#include "oxle-c/Support/Objsys.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The support library that defines them sets OXLE_OPTIONAL empty: its definitions are
   ordinary ones. */
#ifndef OXLE_OPTIONAL
#define OXLE_OPTIONAL __attribute__((weak))
#endif

/* Called before the framework changes element index of a property through its property
   interface (a value, an object or a connection), with value pointing at the new element.
   When the hook answers nonzero the framework stores the element as the hook left it (a hook
   may change it, as the processor holds a "cycles" value within its range) and the write
   succeeds; when it answers 0 nothing is stored and the write fails; a hook that refuses or
   changes a value logs why. */
typedef int (*oxle_PropertyWriteHook)(void* obj, int index, void* value);
OXLE_OPTIONAL void oxle_setPropertyWriteHook(oxle_Class* cls, const char* propertyName,
                                             oxle_PropertyWriteHook hook);

/* The same for a register of a register bank: the hook sees the register's new value (index 0),
   which a write of one field has merged into the value it had. */
OXLE_OPTIONAL void oxle_setRegisterWriteHook(oxle_Class* cls, const char* registerName,
                                             oxle_PropertyWriteHook hook);

/* The processor's hooks refuse a property or register value it cannot hold. It trusts the
   values it finds, so a framework without the hooks must refuse these writes itself:
   - "state": only 0 (oxCS_Nominal), 1 (oxCS_Halted) and 2 (oxCS_Idling). Any other value
     makes the next run log "panic!" and answer oxCER_Panic (9), executing nothing.
   - "powerState": only 0 (oxPS_Off) and 1 (oxPS_On).
   - the register "cpsr" (a whole value or its field "m") and the elements of "spsr": CPSR.M
     must be a mode of this processor, 0x10, 0x11, 0x12, 0x13, 0x17, 0x1B or 0x1F (an SPSR
     element may also be written back with the value it holds). Another mode is kept as a
     plain word: ArmIface's getMode stops the simulation ("panic! invalid mode"), and an
     exception return that restores such an SPSR stops it ("invalid ARM mode set"), or for
     Monitor (0x16) and Hyp (0x1A) runs on in a mode this processor does not have.
   - a new "memAccess" or "memory" connection: call the processor's invalidateAtc (flags 0)
     first, as for any change of memory behind its pages (oxle-c/Memory/Memory.h).
   The processor holds "cycles" itself, within 0 and its time ceiling (oxle-c/Target/Cpu.h),
   at the next run's start and after each call of its run into another model, and a
   "nextEvent" past the ceiling at the next run's start: a framework without hooks need not
   refuse those. */

/* Answers nonzero while an object of the class is in use in a way that forbids destroying
   any object (a processor inside its run); the framework then refuses the destruction.

   A framework without the busy query may destroy a processor during its run, from a model
   that the run calls (a memory transaction, the interrupt controller, a coprocessor, an
   event's handler or a callback of its queue's dispatch). The processor then calls no other
   model and takes no interrupt: its run ends as the destroying call returns to its loop, and
   the run operation answers oxCER_Early; the processor's events are descheduled at once, its
   record and queue are freed once the run has returned, and the object must not be used
   after the destroy. Where the destroy comes inside a call into the processor that a model
   made (enableTraps, disableTraps, reset or raiseTrapNoJmp from a device's store or an
   event's handler, whose updateInterrupts destroys it), that call returns to the model, which
   returns as usual, and the run ends once control is back in the loop; raiseTrap, leaveEmuCore
   and enterIdleMode leave by their jump as ever. A destroy inside such a call between runs is
   safe too (oxle-c/Target/Cpu.h). A dispatch that the destroy interrupted goes on as the
   framework's queue does it (with this framework's stand-in, events of other objects due at
   that cycle and posted after the destroying one still run), and nothing more is dispatched
   for the processor. Another object destroyed during a run must be unknown to the processor first,
   as between runs: its references to it cleared, and its page caches emptied
   (invalidateAtc) where the object served memory. */
typedef int (*oxle_BusyQuery)(const void* obj);
OXLE_OPTIONAL void oxle_setBusyQuery(oxle_Class* cls, oxle_BusyQuery query);

#ifdef __cplusplus
}
#endif

#endif
