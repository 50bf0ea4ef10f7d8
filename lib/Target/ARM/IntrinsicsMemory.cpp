// Memory access through the address-translation caches: probes, hit paths on
// the host pages, miss paths through memory transactions, byte-wise splitters
// and atomic swaps.
#include "Target/ARM/IntrinsicsMemory.h"

#include <algorithm>
#include <cstring>

#include "Target/ARM/IntrinsicsContract.h"
#include "Target/Common/Cpu.h"

using namespace oxle::arm;

namespace {

using MemOp = void (*oxle_MemAccessIface::*)(void*, oxle_MemTransaction*);

// The attributes keep this fatal path out of line and off the hot access paths. Callers rely on it
// not returning.
[[noreturn, gnu::cold, gnu::noinline]] void notConnected(cpu_t* cpu, uint32_t addr) {
  oxle_logFatal(cpu, "memAccess not connected: no memory to access 0x%.8x", addr);
}

// A reply's cost, clamped to the largest a memory may charge; the first clamp of a
// processor is reported.
uint64_t replyCost(cpu_t* cpu, uint64_t cycles) {
  // The usual case returns the reply's cost unchanged. Only a cost above MaxAccessCost reaches the
  // clamp.
  if (__builtin_expect(cycles <= oxle::cpu::MaxAccessCost, 1)) return cycles;
  // CostClamped is a per-processor latch, so the warning is logged once and later clamps are
  // silent.
  if (!cpu->CostClamped) {
    cpu->CostClamped = 1;
    oxle_logWarning(cpu, "memory transaction cost of %llu cycles clamped to %llu", static_cast<unsigned long long>(cycles),
                    static_cast<unsigned long long>(oxle::cpu::MaxAccessCost));
  }
  return oxle::cpu::MaxAccessCost;
}

// One memory transaction for a miss; the reply's page goes into the given
// tables of the cache. Answers the reply's value.
uint64_t transact(cpu_t* cpu, oxle_Atc* atc, MemOp slot, uint32_t addr, uint64_t value, uint8_t size,
                  uint32_t kind, uint32_t secondKind) {
  const oxle_MemAccessIface* iface = cpu->memaccess.Iface;
  // Both a missing interface and an interface whose slot for this operation is null end in
  // notConnected.
  const auto op = iface ? iface->*slot : nullptr;
  if (!op) notConnected(cpu, addr);
  oxle_MemTransaction t;
  // Zeroing the whole transaction means a model that leaves Cycles or Page untouched costs nothing
  // and inserts no page.
  std::memset(&t, 0, sizeof t);
  t.Va = addr;
  // Pa starts equal to Va. The cache is filled from the reply's Va and Pa, so a model may rewrite
  // either.
  t.Pa = addr;
  t.Value = value;
  t.Size = size;
  t.InitiatorType = oxIT_Cpu;
  t.Initiator = cpu;
  oxle::cpu::callModel(&cpu->Super, [&] { op(cpu->memaccess.Obj, &t); });
  const uint64_t cost = replyCost(cpu, t.Cycles);
  // The clamped cost, not the raw reply, is added to the cycle count and also stored in the cache
  // entry below.
  cpu->Super.Cycles = oxle::cpu::addCycles(cpu->Super.Cycles, static_cast<int64_t>(cost));
  if (t.Page) {
    uint8_t* page = static_cast<uint8_t*>(t.Page);
    emu__atcInsert(atc, static_cast<uint32_t>(t.Va), t.Pa, page, cost, kind);
    // An exchange passes two kinds and fills both the read and the write table. Equal kinds would
    // otherwise insert the same entry twice.
    if (secondKind != kind) emu__atcInsert(atc, static_cast<uint32_t>(t.Va), t.Pa, page, cost, secondKind);
  }
  // For writes, the callers ignore the returned value.
  return t.Value;
}

// Outside the loop, where the count may stand anywhere.
inline void countHit(cpu_t* cpu, const oxle_AtcEntry* e) {
  // e->Cycles was clamped at insertion, so each hit adds at most MaxAccessCost.
  cpu->Super.Cycles = oxle::cpu::addCycles(cpu->Super.Cycles, static_cast<int64_t>(e->Cycles));
}

// A data read or write: on a hit the host page, else one transaction.
template <typename T>
inline T readThrough(cpu_t* cpu, oxle_Atc* atc, uint32_t addr) {
  if (const oxle_AtcEntry* e = atcProbe(atc, oxATC_Read, addr)) {
    countHit(cpu, e);
    return pageLoad<T>(e, addr);
  }
  // A miss charges the transaction's cost and may fill the read slot for the page, so the next
  // access to it can hit.
  return static_cast<T>(emu__memory_read(cpu, atc, addr, SizeOf<T>));
}

template <typename T>
inline void writeThrough(cpu_t* cpu, oxle_Atc* atc, uint32_t addr, T value) {
  // The hyper-region test uses the current GPRs[15] as the storing instruction's address. It runs
  // before the probe, so hits and misses are both checked.
  writeCheck<T>(cpu, cpu->GPRs[15], addr);
  if (const oxle_AtcEntry* e = atcProbe(atc, oxATC_Write, addr)) {
    countHit(cpu, e);
    return pageStore<T>(e, addr, value);
  }
  emu__memory_write(cpu, atc, addr, value, SizeOf<T>);
}

}  // namespace

extern "C" {

// This gives ModeATCMap[m] == armv7_ModeByBits.ByBits[m].Atc for each of the 32 mode values; for
// example, entry 19 takes ByBits[19].Atc.
#define OXLE_ATC(m) armv7_ModeByBits.ByBits[m].Atc
#define OXLE_ATC4(m) OXLE_ATC(m), OXLE_ATC(m + 1), OXLE_ATC(m + 2), OXLE_ATC(m + 3)
const uint32_t ModeATCMap[32] = {OXLE_ATC4(0),  OXLE_ATC4(4),  OXLE_ATC4(8),  OXLE_ATC4(12),
                                 OXLE_ATC4(16), OXLE_ATC4(20), OXLE_ATC4(24), OXLE_ATC4(28)};
#undef OXLE_ATC4
#undef OXLE_ATC

oxle_Atc* emu__getCurrentAtc(cpu_t* cpu) { return currentAtc(cpu); }

// The slot is returned whether or not it holds addr's page, so callers must compare the tag
// themselves.
oxle_AtcEntry* emu__atcLookup(oxle_Atc* atc, uint32_t addr, uint32_t kind) { return atcSlot(atc, kind, addr); }

void emu__atcInsert(oxle_Atc* atc, uint32_t addr, uint64_t pa, uint8_t* page, uint64_t cycles,
                    uint32_t kind) {
  oxle_AtcEntry* e = atcSlot(atc, kind, addr);
  // Each kind is direct-mapped with 16 slots chosen by address bits 15:12. For example, 0x00003000
  // and 0x00013000 both land in slot 3 and evict each other. The page-aligned tag never equals
  // EmptyAtcEntry's 0xFFFFFFFF.
  e->Tag = addr & PageMask;
  e->Pa = pa;
  e->Page = page;
  // The loop adds entry costs without an overflow test (see MaxAccessCost).
  e->Cycles = std::min(cycles, oxle::cpu::MaxAccessCost);
}

// Switching caches needs no work here, because each mode's cache is picked by index from the CPSR.
void emu__switchAtc(cpu_t*, uint32_t, uint32_t) {}

// ---- Instruction fetch. Fetches read at the address aligned to their size,
// so a misaligned program counter never reads across the host page.

uint64_t xemu__memory_fetch_i64(cpu_t* cpu, oxle_Atc* atc, uint32_t addr) {
  // An address of 0x1003 fetches the word at 0x1000. Only SizeWord is requested, even though the
  // result type is 64 bits wide.
  return transact(cpu, atc, &oxle_MemAccessIface::fetch, addr & ~3u, 0, SizeWord, oxATC_Fetch,
                  oxATC_Fetch);
}

uint32_t xemu__memory_fetch_i32(cpu_t* cpu, oxle_Atc* atc, uint32_t addr) {
  return static_cast<uint32_t>(xemu__memory_fetch_i64(cpu, atc, addr));
}

uint16_t xemu__memory_fetch_i16(cpu_t* cpu, oxle_Atc* atc, uint32_t addr) {
  return static_cast<uint16_t>(transact(cpu, atc, &oxle_MemAccessIface::fetch, addr & ~1u, 0,
                                        SizeHalf, oxATC_Fetch, oxATC_Fetch));
}

uint32_t emu__memory_fetch(cpu_t* cpu, oxle_Atc* atc, uint32_t addr) {
  return emu__memory_fetch_i32(cpu, atc, addr);
}

uint32_t emu__memory_fetch_i32(cpu_t* cpu, oxle_Atc* atc, uint32_t addr) {
  addr &= ~3u;
  // Aligning before the probe means a misaligned program counter hits the same entry as the
  // aligned word.
  if (const oxle_AtcEntry* e = atcProbe(atc, oxATC_Fetch, addr)) {
    countHit(cpu, e);
    return pageLoad<uint32_t>(e, addr);
  }
  return xemu__memory_fetch_i32(cpu, atc, addr);
}

uint16_t emu__memory_fetch_i16(cpu_t* cpu, oxle_Atc* atc, uint32_t addr) {
  addr &= ~1u;
  if (const oxle_AtcEntry* e = atcProbe(atc, oxATC_Fetch, addr)) {
    countHit(cpu, e);
    return pageLoad<uint16_t>(e, addr);
  }
  return xemu__memory_fetch_i16(cpu, atc, addr);
}

// The halfword is zero-extended into the 32-bit result.
uint32_t emu__memory_fetch_16(cpu_t* cpu, oxle_Atc* atc, uint32_t addr) {
  return emu__memory_fetch_i16(cpu, atc, addr);
}

// This lookup takes no processor: a hit counts no cycles, and a miss answers 0xFFFFFFFF without
// any transaction.
uint32_t emu__memory_atcfetch(oxle_Atc* atc, uint32_t addr) {
  addr &= ~3u;
  if (oxle_AtcEntry* e = atcProbe(atc, oxATC_Fetch, addr)) return pageLoad32(e, addr);
  return 0xFFFFFFFFu;
}

// ---- Miss paths of data accesses.

uint64_t emu__memory_read(cpu_t* cpu, oxle_Atc* atc, uint32_t addr, uint8_t size) {
  return transact(cpu, atc, &oxle_MemAccessIface::read, addr, 0, size, oxATC_Read, oxATC_Read);
}

void emu__memory_write(cpu_t* cpu, oxle_Atc* atc, uint32_t addr, uint64_t value, uint8_t size) {
  transact(cpu, atc, &oxle_MemAccessIface::write, addr, value, size, oxATC_Write, oxATC_Write);
}

uint64_t emu__memory_exchange(cpu_t* cpu, oxle_Atc* atc, uint32_t addr, uint64_t value,
                              uint8_t size) {
  // The reply's page goes into both the read and the write table, which is what lets a later swap
  // at the same page take the hit path.
  return transact(cpu, atc, &oxle_MemAccessIface::exchange, addr, value, size, oxATC_Read,
                  oxATC_Write);
}

// ---- Sized reads and writes.

uint8_t emu__memory_read_i8(cpu_t* cpu, oxle_Atc* atc, uint32_t addr) {
  return readThrough<uint8_t>(cpu, atc, addr);
}

uint16_t emu__memory_read_i16(cpu_t* cpu, oxle_Atc* atc, uint32_t addr) {
  // Misalignment is fatal here. Unaligned accesses must use the byte-wise splitters below.
  if (addr & 1) oxle_logFatal(cpu, "missaligned half word read");
  return readThrough<uint16_t>(cpu, atc, addr);
}

uint32_t emu__memory_read_i32(cpu_t* cpu, oxle_Atc* atc, uint32_t addr) {
  if (addr & 3) oxle_logFatal(cpu, "missaligned word read");
  return readThrough<uint32_t>(cpu, atc, addr);
}

uint64_t emu__memory_read_i64(cpu_t* cpu, oxle_Atc* atc, uint32_t addr) {
  if (addr & 7) oxle_logFatal(cpu, "missaligned double-word read");
  // A miss's reply carries the double word in the host page layout.
  return readThrough<uint64_t>(cpu, atc, addr);
}

void emu__memory_write_i8(cpu_t* cpu, oxle_Atc* atc, uint32_t addr, uint8_t value) {
  writeThrough<uint8_t>(cpu, atc, addr, value);
}

void emu__memory_write_i16(cpu_t* cpu, oxle_Atc* atc, uint32_t addr, uint16_t value) {
  // An odd address would straddle two target halfwords.
  if (addr & 1) oxle_logFatal(cpu, "missaligned half word write");
  writeThrough<uint16_t>(cpu, atc, addr, value);
}

void emu__memory_write_i32(cpu_t* cpu, oxle_Atc* atc, uint32_t addr, uint32_t value) {
  if (addr & 3) oxle_logFatal(cpu, "missaligned word write");
  writeThrough<uint32_t>(cpu, atc, addr, value);
}

void emu__memory_write_i64(cpu_t* cpu, oxle_Atc* atc, uint32_t addr, uint64_t value) {
  if (addr & 7) oxle_logFatal(cpu, "missaligned double-word write");
  writeThrough<uint64_t>(cpu, atc, addr, value);
}

// ---- Byte-wise splitters, big-endian whatever CPSR.E says.

uint16_t emu__memory_read_i16_missaligned(cpu_t* cpu, oxle_Atc* atc, uint32_t addr) {
  // Each byte is probed separately, so the halfword may straddle two pages. Bytes 0x12 at addr and
  // 0x34 at addr+1 give 0x1234.
  uint16_t hi = emu__memory_read_i8(cpu, atc, addr);
  uint16_t lo = emu__memory_read_i8(cpu, atc, addr + 1);
  return static_cast<uint16_t>(hi << 8 | lo);
}

uint32_t emu__memory_read_i32_missaligned(cpu_t* cpu, oxle_Atc* atc, uint32_t addr) {
  uint32_t v = 0;
  // Each pass shifts the value up a byte and appends the next address's byte, so bytes 11 22 33 44
  // give 0x11223344.
  for (uint32_t i = 0; i < 4; ++i) v = v << 8 | emu__memory_read_i8(cpu, atc, addr + i);
  return v;
}

uint64_t emu__memory_read_i64_missaligned(cpu_t* cpu, oxle_Atc* atc, uint32_t addr) {
  uint64_t v = 0;
  for (uint32_t i = 0; i < 8; ++i) v = v << 8 | emu__memory_read_i8(cpu, atc, addr + i);
  return v;
}

void emu__memory_write_i16_missaligned(cpu_t* cpu, oxle_Atc* atc, uint32_t addr, uint16_t value) {
  // The low byte is written first at addr+1, then the high byte at addr. Writing 0x1234 puts 0x34
  // at addr+1 and 0x12 at addr.
  emu__memory_write_i8(cpu, atc, addr + 1, static_cast<uint8_t>(value));
  emu__memory_write_i8(cpu, atc, addr, static_cast<uint8_t>(value >> 8));
}

void emu__memory_write_i32_missaligned(cpu_t* cpu, oxle_Atc* atc, uint32_t addr, uint32_t value) {
  // The loop counts i from 3 down to 0 and shifts value after each byte. For 0x11223344, 0x44 goes
  // to addr+3 and finally 0x11 goes to addr.
  for (uint32_t i = 4; i-- > 0; value >>= 8)
    emu__memory_write_i8(cpu, atc, addr + i, static_cast<uint8_t>(value));
}

void emu__memory_write_i64_missaligned(cpu_t* cpu, oxle_Atc* atc, uint32_t addr, uint64_t value) {
  for (uint32_t i = 8; i-- > 0; value >>= 8)
    emu__memory_write_i8(cpu, atc, addr + i, static_cast<uint8_t>(value));
}

// ---- Atomic swaps: a hit needs the page in both the read and the write table.

uint8_t emu__memory_exchange_i8(cpu_t* cpu, oxle_Atc* atc, uint32_t addr, uint8_t value) {
  oxle_AtcEntry* r = atcProbe(atc, oxATC_Read, addr);
  oxle_AtcEntry* w = atcProbe(atc, oxATC_Write, addr);
  // A swap that misses either table becomes one byte exchange transaction, which fills both
  // tables.
  if (!r || !w) return static_cast<uint8_t>(emu__memory_exchange(cpu, atc, addr, value, SizeByte));
  // The XOR gives the byte's host offset under the big-endian layout. For a page offset of 0x001,
  // the byte is at host offset 0x002: byte 2 of the native word at 0x000.
  uint32_t offset = (addr & 0xFFF) ^ 3;
  uint32_t* word = reinterpret_cast<uint32_t*>(pageAt(r, offset & ~3u));
  // The word is read and written through the read entry's page.
  uint32_t old = __atomic_load_n(word, __ATOMIC_SEQ_CST);
  uint8_t replaced;
  for (;;) {
    uint8_t bytes[4];
    std::memcpy(bytes, &old, 4);
    replaced = bytes[offset & 3];
    bytes[offset & 3] = value;
    uint32_t desired;
    std::memcpy(&desired, bytes, 4);
    // On failure, the compare-exchange reloads old with the word's current value. The loop then
    // rebuilds the new word from it, so the other three bytes are never overwritten with stale
    // data.
    if (__atomic_compare_exchange_n(word, &old, desired, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST))
      break;
  }
  // A hit is charged twice, once for the read entry's cycles and once for the write entry's.
  countHit(cpu, r);
  countHit(cpu, w);
  return replaced;
}

uint32_t emu__memory_exchange_i32(cpu_t* cpu, oxle_Atc* atc, uint32_t addr, uint32_t value) {
  if (addr & 3) oxle_logFatal(cpu, "missaligned word exchange");
  oxle_AtcEntry* r = atcProbe(atc, oxATC_Read, addr);
  oxle_AtcEntry* w = atcProbe(atc, oxATC_Write, addr);
  if (!r || !w) return static_cast<uint32_t>(emu__memory_exchange(cpu, atc, addr, value, SizeWord));
  // Aligned words sit at their own page offset in the host layout, so no XOR is needed.
  uint32_t* word = reinterpret_cast<uint32_t*>(pageAt(r, addr & 0xFFF));
  uint32_t old = __atomic_exchange_n(word, value, __ATOMIC_SEQ_CST);
  countHit(cpu, r);
  countHit(cpu, w);
  return old;
}

}  // extern "C"
