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

/* Value carries the data of a read, write or exchange: a byte, halfword or word in its low
   bits as a number; a doubleword (Size 3) as two words, the word at the lower address in bits
   31:0 and the word at the higher address in bits 63:32.

   A host page (Page) holds the target's 4096 bytes as big-endian words: each aligned target
   word is the host's native 32-bit integer at its offset o, its most significant byte the
   byte at the lowest address, so that the byte at o sits at o ^ 3 and the halfword at
   o ^ 2. The processor reads and writes host pages in this layout. */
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
   behind a memory model, destroys the model, or connects a new memAccess or memory
   reference to the processor, must first call the processor's invalidateAtc (CpuIface).
   invalidateAtc empties the user and privileged caches only, never the hypervisor cache
   that Hyp mode uses. Where the framework offers property write hooks
   (oxle-c/Support/Additions.h), connecting a new memAccess or memory reference empties all
   three caches by itself. */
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
