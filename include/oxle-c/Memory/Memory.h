/* Memory transactions, address-translation caches and memory interfaces. */
#ifndef OXLE_MEMORY_MEMORY_H
#define OXLE_MEMORY_MEMORY_H

#include <stdint.h>

#include "oxle-c/Support/Objsys.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef enum oxle_InitiatorType {
  oxIT_Cpu = 0,
  oxIT_Device = 1,
  oxIT_Unknown = 2
} oxle_InitiatorType;

typedef struct oxle_MemTransaction {
  uint64_t Va;
  uint64_t Pa;
  uint64_t Value;
  uint8_t Size; /* log2 of the byte count */
  uint64_t Offset;
  oxle_InitiatorType InitiatorType;
  void* Initiator;
  void* Page; /* host page holding the address, or null; set by memory */
  uint64_t Cycles; /* cost; set by memory */
  uint32_t Flags;
} oxle_MemTransaction;

/* One direct-mapped entry of an address-translation cache. */
typedef struct oxle_AtcEntry {
  uint32_t Tag; /* page address; 0xFFFFFFFF when empty */
  uint64_t Pa;
  void* Page;
  uint64_t Cycles;
} oxle_AtcEntry;

enum { oxATC_Fetch = 0, oxATC_Read = 1, oxATC_Write = 2 };
enum { oxATC_Kinds = 3, oxATC_Slots = 16, oxATC_PageBits = 12 };

/* Indexed by access kind, then by address bits 15:12. */
typedef oxle_AtcEntry oxle_Atc[oxATC_Kinds][oxATC_Slots];

/* A processor keeps the host pages that replies hand it (Page) and reads and writes them
   directly until it is told otherwise: a framework that remaps, frees or changes the pages
   behind a memory model, or destroys the model, must first call the processor's
   invalidateAtc (CpuIface). Connecting a new memAccess or memory reference empties them. */
typedef struct oxle_MemAccessIface {
  void (*fetch)(void* obj, oxle_MemTransaction* t);
  void (*read)(void* obj, oxle_MemTransaction* t);
  void (*write)(void* obj, oxle_MemTransaction* t);
  void (*exchange)(void* obj, oxle_MemTransaction* t);
  int (*mapped)(void* obj, uint64_t addr, uint64_t size);
} oxle_MemAccessIface;

typedef struct oxle_MemoryIface {
  int (*readBytes)(void* obj, void* dst, uint64_t addr, uint32_t size, int flags);
  int (*writeBytes)(void* obj, uint64_t addr, uint32_t size, const void* src, int flags);
} oxle_MemoryIface;

OXLE_DECLARE_IFACE_REF(oxle_MemAccessIface);
OXLE_DECLARE_IFACE_REF(oxle_MemoryIface);

#ifdef __cplusplus
}
#endif

#endif
