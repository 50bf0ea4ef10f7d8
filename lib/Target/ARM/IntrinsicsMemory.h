// Memory access through the address-translation caches.
//
// The target is big-endian: each aligned target word sits in the host page as
// a native 32-bit integer whose most significant byte is the byte at the
// lowest address. So for page offset o the byte is at o ^ 3, the halfword at
// o ^ 2, the word at o, and the double word is the native 64-bit integer at o
// (the word at o in bits 31:0).
#ifndef OXLE_LIB_TARGET_ARM_INTRINSICSMEMORY_H
#define OXLE_LIB_TARGET_ARM_INTRINSICSMEMORY_H

#include <cstdint>
#include <cstring>

#include "Target/ARM/arm.h"

extern "C" {
#pragma GCC visibility push(default)  // the contract: exported from the plug-in

// Cache number (user 0, privileged 1, hypervisor 2) for each CPSR.M value (armv7_Modes).
extern const uint32_t ModeATCMap[32];

oxle_Atc* emu__getCurrentAtc(cpu_t* cpu);

// Instruction fetch.
uint32_t emu__memory_fetch(cpu_t* cpu, oxle_Atc* atc, uint32_t addr);
uint32_t emu__memory_fetch_16(cpu_t* cpu, oxle_Atc* atc, uint32_t addr);
uint64_t xemu__memory_fetch_i64(cpu_t* cpu, oxle_Atc* atc, uint32_t addr);

// Miss paths: one memory transaction each.
uint64_t emu__memory_read(cpu_t* cpu, oxle_Atc* atc, uint32_t addr, uint8_t size);
void emu__memory_write(cpu_t* cpu, oxle_Atc* atc, uint32_t addr, uint64_t value, uint8_t size);

#pragma GCC visibility pop
}  // extern "C"

// Inline probes and host page accesses for the interpreter's own hit paths.
namespace oxle::arm {

inline constexpr uint32_t PageMask = 0xFFFFF000u;
inline constexpr uint32_t HyperRegion = 0x80100000u;

inline uint32_t hashAddress(uint64_t addr) { return static_cast<uint32_t>(addr >> 12) & 15u; }

inline oxle_Atc* currentAtc(cpu_t* cpu) { return &cpu->Atc[armv7_ModeByBits.ByBits[cpu->Cpsr & armv7_CpsrMode].Atc]; }

// Access sizes of the memory transactions.
enum : uint8_t { SizeByte = 0, SizeHalf = 1, SizeWord = 2, SizeDouble = 3 };

// An entry that holds no page: a page's tag has its low twelve bits clear.
inline constexpr oxle_AtcEntry EmptyAtcEntry = {0xFFFFFFFFu, 0, nullptr, 0};

// The slot of that kind for addr's page, and whether an entry holds that page.
[[gnu::always_inline]] inline oxle_AtcEntry* atcSlot(oxle_Atc* atc, uint32_t kind, uint32_t addr) {
  return &(*atc)[kind][hashAddress(addr)];
}
[[gnu::always_inline]] inline bool atcHolds(const oxle_AtcEntry* e, uint32_t addr) { return e->Tag == (addr & PageMask); }

// The entry of that kind that holds addr's page, or null on a miss.
[[gnu::always_inline]] inline oxle_AtcEntry* atcProbe(oxle_Atc* atc, uint32_t kind, uint32_t addr) {
  oxle_AtcEntry* e = atcSlot(atc, kind, addr);
  return __builtin_expect(atcHolds(e, addr), 1) ? e : nullptr;
}

inline uint8_t* pageAt(const oxle_AtcEntry* e, uint32_t hostOffset) {
  return static_cast<uint8_t*>(e->Page) + hostOffset;
}

// A value of T's width at addr in the host page layout: bytes at o ^ 3, halfwords at
// o ^ 2, words and double words at o.
template <typename T>
inline T pageLoad(const oxle_AtcEntry* e, uint32_t addr) {
  T v;
  std::memcpy(&v, pageAt(e, (addr & 0xFFF) ^ (sizeof(T) < 4 ? 4 - sizeof(T) : 0)), sizeof v);
  return v;
}
template <typename T>
inline void pageStore(const oxle_AtcEntry* e, uint32_t addr, T v) {
  std::memcpy(pageAt(e, (addr & 0xFFF) ^ (sizeof(T) < 4 ? 4 - sizeof(T) : 0)), &v, sizeof v);
}
inline uint8_t pageLoad8(const oxle_AtcEntry* e, uint32_t addr) { return pageLoad<uint8_t>(e, addr); }
inline uint16_t pageLoad16(const oxle_AtcEntry* e, uint32_t addr) { return pageLoad<uint16_t>(e, addr); }
inline uint32_t pageLoad32(const oxle_AtcEntry* e, uint32_t addr) { return pageLoad<uint32_t>(e, addr); }
inline uint64_t pageLoad64(const oxle_AtcEntry* e, uint32_t addr) { return pageLoad<uint64_t>(e, addr); }

// A byte, halfword or double-word store from the megabyte at 0x80100000 to
// an address below it gets the hyper region warning.
inline bool inHyperRegionWrite(uint32_t pc, uint32_t addr) {
  return (pc & 0xFFF00000u) == HyperRegion && addr < HyperRegion;
}

// The test of the narrow and double-word stores; pc is the storing
// instruction's address.
[[gnu::always_inline]] inline void checkHyperRegionWrite(cpu_t* cpu, uint32_t pc, uint32_t addr) {
  if (__builtin_expect(inHyperRegionWrite(pc, addr), 0))
    oxle_logWarning(cpu, "write to 0x%.8x hyper region @ 0x%.8x", addr, pc);
}

// ---- The pieces of the sized accesses, for the runtime operations and the loop alike: a
// probe (atcProbe), on a hit the host page (pageLoad, pageStore) and the entry's cycles, on
// a miss one transaction of SizeOf<T>. A write of a width other than a word gets the hyper
// region test first. The loop adds the cycles plainly (its count stays below INT64_MAX
// between checks and goes back to the record at most at the time ceiling), the runtime
// operations stopping at the ceiling.

// The transaction size of a width: 0 byte, 1 halfword, 2 word, 3 double word.
template <typename T>
inline constexpr uint8_t SizeOf = sizeof(T) == 1 ? SizeByte : sizeof(T) == 2 ? SizeHalf : sizeof(T) == 4 ? SizeWord : SizeDouble;

template <typename T>
[[gnu::always_inline]] inline void writeCheck(cpu_t* cpu, uint32_t pc, uint32_t addr) {
  if constexpr (sizeof(T) != 4) checkHyperRegionWrite(cpu, pc, addr);
}

}  // namespace oxle::arm

#endif
