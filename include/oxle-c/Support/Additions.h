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

/* Answers nonzero while an object of the class is in use in a way that forbids destroying
   any object (a processor inside its run); the framework then refuses the destruction. */
typedef int (*oxle_BusyQuery)(const void* obj);
OXLE_OPTIONAL void oxle_setBusyQuery(oxle_Class* cls, oxle_BusyQuery query);

#ifdef __cplusplus
}
#endif

#endif
