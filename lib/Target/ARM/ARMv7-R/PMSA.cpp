/*
 * Implements a simulator object that answers CP15 coprocessor register accesses for an ARMv7-R
 * processor and filters memory transactions through its protection regions before passing them on.
 * Each coprocessor call turns the MCR/MRC word into a 14-bit key with registerKey, looks it up in
 * a sorted compile-time table, and reads or writes a record field, the entry of a region array
 * chosen by rgnr, or the processor's Sctlr or CPACR. Memory transactions are checked by
 * checkPermissions, which scans regions from highest to lowest and falls back to the background
 * rule; a denial is only logged, and the transaction is still forwarded to the memAccess
 * interface. Byte reads and writes pass straight to the memory interface. registerClass binds
 * create, dispose, the three interfaces and all properties, and the cpu property must name a
 * processor before mode and control checks can succeed.
 */
#include "Target/ARM/ARMv7-R/PMSA.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <iterator>

#include "Target/ARM/ARMv7-R/ARM.h"
#include "Target/ARM/Intrinsics.h"
#include "Target/Common/Slots.h"
#include "oxle-c/Target/ARM.h"
#include "oxle-c/Target/Cpu.h"

namespace oxle::arm::pmsa {
namespace {

arm_pmsa_cp15_t* asPmsa(void* obj) { return static_cast<arm_pmsa_cp15_t*>(obj); }

// What a register key reads and writes.
enum class Kind : uint8_t {
  Zero,       // reads 0, write ignored
  ReadOnly,   // reads a field, write ignored
  ReadWrite,  // reads and writes a field
  Region,     // reads and writes entry rgnr of a region array
  Sctlr,      // the processor's Sctlr
  Cpacr,      // the processor's CPACR
};

// One table row: the register key, how it is served, and the byte offset into the record that
// field and regionEntry use; Zero, Sctlr and Cpacr rows ignore the offset.
struct KeyEntry {
  uint16_t Key;
  Kind What;
  uint16_t Offset;  // of the field or array in the record
};

// Must equal the number of add calls below: too many overruns the array and fails constant
// evaluation, too few leaves zero-keyed rows that break the no-repeat assert.
inline constexpr size_t AcceptedKeys = 133;

// Byte offset of a record field, narrowed to fit KeyEntry::Offset.
#define FIELD(f) static_cast<uint16_t>(offsetof(arm_pmsa_cp15_t, f))

// Every accepted key, in ascending order.
constexpr std::array<KeyEntry, AcceptedKeys> buildKeyTable() {
  std::array<KeyEntry, AcceptedKeys> t{};
  size_t n = 0;
  // Offset defaults to 0 for kinds that never read it; n advances once per call so rows land in
  // call order.
  auto add = [&](uint32_t key, Kind what, uint16_t offset = 0) {
    t[n++] = {static_cast<uint16_t>(key), what, offset};
  };
  // c0: identification.
  add(0x0000, Kind::ReadOnly, FIELD(midr));
  add(0x0001, Kind::ReadOnly, FIELD(ctr));
  add(0x0002, Kind::ReadOnly, FIELD(tcmtr));
  // Keys 0x0003 and 0x0007, like 0x0000, read midr.
  add(0x0003, Kind::ReadOnly, FIELD(midr));
  add(0x0004, Kind::ReadOnly, FIELD(mpuir));
  add(0x0005, Kind::ReadOnly, FIELD(mpidr));
  add(0x0006, Kind::ReadOnly, FIELD(revidr));
  add(0x0007, Kind::ReadOnly, FIELD(midr));
  add(0x0008, Kind::ReadOnly, FIELD(id_pfr0));
  add(0x0009, Kind::ReadOnly, FIELD(id_pfr1));
  add(0x000A, Kind::ReadOnly, FIELD(id_dfr0));
  add(0x000B, Kind::ReadOnly, FIELD(id_afr0));
  add(0x000C, Kind::ReadOnly, FIELD(id_mmfr0));
  add(0x000D, Kind::ReadOnly, FIELD(id_mmfr1));
  add(0x000E, Kind::ReadOnly, FIELD(id_mmfr2));
  add(0x000F, Kind::ReadOnly, FIELD(id_mmfr3));
  add(0x0010, Kind::ReadOnly, FIELD(id_isar0));
  add(0x0011, Kind::ReadOnly, FIELD(id_isar1));
  add(0x0012, Kind::ReadOnly, FIELD(id_isar2));
  add(0x0013, Kind::ReadOnly, FIELD(id_isar3));
  add(0x0014, Kind::ReadOnly, FIELD(id_isar4));
  add(0x0015, Kind::ReadOnly, FIELD(id_isar5));
  // A block of 41 consecutive keys that read as zero.
  for (uint32_t key = 0x0016; key <= 0x003E; ++key) add(key, Kind::Zero);
  add(0x0080, Kind::ReadOnly, FIELD(ccsidr));
  add(0x0081, Kind::ReadOnly, FIELD(clidr));
  add(0x0087, Kind::ReadOnly, FIELD(aidr));
  add(0x0100, Kind::ReadWrite, FIELD(csselr));
  // c1: system control.
  add(0x0400, Kind::Sctlr);
  add(0x0401, Kind::ReadWrite, FIELD(actlr));
  add(0x0402, Kind::Cpacr);
  // c5, c6: fault status, fault address, protection regions.
  add(0x1400, Kind::ReadWrite, FIELD(dfsr));
  add(0x1401, Kind::ReadWrite, FIELD(ifsr));
  add(0x1408, Kind::ReadWrite, FIELD(adfsr));
  add(0x1409, Kind::ReadWrite, FIELD(aifsr));
  add(0x1800, Kind::ReadWrite, FIELD(dfar));
  add(0x1802, Kind::ReadWrite, FIELD(ifar));
  add(0x1808, Kind::Region, FIELD(drbar));
  add(0x1809, Kind::Region, FIELD(irbar));
  add(0x180A, Kind::Region, FIELD(drsr));
  add(0x180B, Kind::Region, FIELD(irsr));
  add(0x180C, Kind::Region, FIELD(dracr));
  add(0x180D, Kind::Region, FIELD(iracr));
  // Key 0x1810 decodes through registerKey as CRn 6, opc1 0, CRm 2, opc2 0; changing rgnr
  // retargets every Region key above.
  add(0x1810, Kind::ReadWrite, FIELD(rgnr));
  // c7: cache maintenance and barriers.
  add(0x1C04, Kind::Zero);
  add(0x1C08, Kind::ReadWrite, FIELD(icialluis));
  add(0x1C0E, Kind::ReadWrite, FIELD(bpiallis));
  add(0x1C28, Kind::ReadWrite, FIELD(iciallu));
  add(0x1C29, Kind::ReadWrite, FIELD(icimvau));
  add(0x1C2C, Kind::ReadWrite, FIELD(cp15isb));
  add(0x1C2E, Kind::ReadWrite, FIELD(bpiall));
  add(0x1C2F, Kind::ReadWrite, FIELD(bpimva));
  add(0x1C31, Kind::ReadWrite, FIELD(dcimvac));
  add(0x1C32, Kind::ReadWrite, FIELD(dcisw));
  add(0x1C51, Kind::ReadWrite, FIELD(dccmvac));
  add(0x1C52, Kind::ReadWrite, FIELD(dccsw));
  add(0x1C54, Kind::ReadWrite, FIELD(cp15dsb));
  add(0x1C55, Kind::ReadWrite, FIELD(cp15dmb));
  add(0x1C59, Kind::ReadWrite, FIELD(dccmvau));
  add(0x1C69, Kind::Zero);
  add(0x1C71, Kind::ReadWrite, FIELD(dccimvac));
  add(0x1C72, Kind::ReadWrite, FIELD(dccisw));
  // c13: context and thread identifiers.
  add(0x3401, Kind::ReadWrite, FIELD(contextidr));
  add(0x3402, Kind::ReadWrite, FIELD(tpidrurw));
  add(0x3403, Kind::ReadWrite, FIELD(tpidruro));
  add(0x3404, Kind::ReadWrite, FIELD(tpidrprw));
  // c14: generic timer.
  add(0x3800, Kind::ReadWrite, FIELD(cntfrq));
  add(0x3808, Kind::ReadWrite, FIELD(cntkctl));
  add(0x3810, Kind::ReadWrite, FIELD(cntp_tval));
  add(0x3811, Kind::ReadWrite, FIELD(cntp_ctl));
  add(0x3818, Kind::ReadWrite, FIELD(cntv_tval));
  add(0x3819, Kind::ReadWrite, FIELD(cntv_ctl));
  add(0x3870, Kind::Zero);
  add(0x38F0, Kind::Zero);
  add(0x3970, Kind::Zero);
  add(0x39F0, Kind::Zero);
  // c15: implementation defined.
  for (uint32_t key = 0x3C00; key <= 0x3C03; ++key) add(key, Kind::Zero);
  for (uint32_t key = 0x3C08; key <= 0x3C11; ++key) add(key, Kind::Zero);
  add(0x3C17, Kind::Zero);
  add(0x3C18, Kind::Zero);
  add(0x3C28, Kind::Zero);
  add(0x3C70, Kind::Zero);
  return t;
}

#undef FIELD

// Built at compile time, so the asserts below check the final table.
constexpr std::array<KeyEntry, AcceptedKeys> KeyTable = buildKeyTable();

constexpr size_t countKind(Kind what) {
  return static_cast<size_t>(std::count_if(KeyTable.begin(), KeyTable.end(),
                                           [what](const KeyEntry& e) { return e.What == what; }));
}

// findKey's binary search needs strictly ascending keys; a misplaced or repeated add fails here.
static_assert(std::is_sorted(KeyTable.begin(), KeyTable.end(),
                             [](const KeyEntry& a, const KeyEntry& b) { return a.Key < b.Key; }) &&
                  std::adjacent_find(KeyTable.begin(), KeyTable.end(),
                                     [](const KeyEntry& a, const KeyEntry& b) { return a.Key == b.Key; }) ==
                      KeyTable.end(),
              "keys ascend without repeats");
// With the two counts below these sum to 133, matching AcceptedKeys, so every row has a known
// kind.
static_assert(countKind(Kind::ReadOnly) == 25, "25 read-only keys with a field");
static_assert(countKind(Kind::ReadWrite) + countKind(Kind::Region) + countKind(Kind::Sctlr) +
                      countKind(Kind::Cpacr) ==
                  43,
              "43 writable keys");
static_assert(countKind(Kind::Zero) == 65, "65 read-as-zero keys");

// Binary search over KeyTable; answers null for any key not listed, which callers treat as "not
// accepted", a zero read, or an ignored write.
const KeyEntry* findKey(uint32_t key) {
  auto it = std::lower_bound(KeyTable.begin(), KeyTable.end(), key,
                             [](const KeyEntry& e, uint32_t k) { return e.Key < k; });
  return it != KeyTable.end() && it->Key == key ? &*it : nullptr;
}

// Reinterprets the record at a byte offset as a 32-bit word; the table only points at uint32_t
// fields and arrays.
uint32_t* field(arm_pmsa_cp15_t* obj, uint16_t offset) {
  return reinterpret_cast<uint32_t*>(reinterpret_cast<char*>(obj) + offset);
}

// Entry rgnr of a region array; null when rgnr selects no region.
uint32_t* regionEntry(arm_pmsa_cp15_t* obj, uint16_t offset) {
  // An rgnr of 16 or more selects nothing, so region reads answer 0 and writes are dropped.
  if (obj->rgnr >= static_cast<uint32_t>(RegionCount)) return nullptr;
  return field(obj, offset) + obj->rgnr;
}

// Coprocessor interface.

uint8_t coprocAccepted(void* o, uint32_t, uint32_t instr) {
  arm_pmsa_cp15_t* obj = asPmsa(o);
  // A key is accepted only when listed and the processor is valid and in a non-user mode; an unset
  // or refused cpu rejects every access.
  if (!findKey(registerKey(instr))) return 0;
  armv7_t* cpu = processorOf(obj);
  return cpu && emu__arm_currentModeIsNotUser(cpu) ? 1 : 0;
}

uint32_t coprocGetOneWord(void* o, uint32_t, uint32_t instr) {
  arm_pmsa_cp15_t* obj = asPmsa(o);
  const KeyEntry* e = findKey(registerKey(instr));
  if (!e) return 0;
  switch (e->What) {
    case Kind::Zero:
      return 0;
    case Kind::ReadOnly:
    case Kind::ReadWrite:
      // ReadWrite keys read back whatever was last sent; the cache, barrier and timer fields are
      // storage only.
      return *field(obj, e->Offset);
    case Kind::Region: {
      const uint32_t* entry = regionEntry(obj, e->Offset);
      return entry ? *entry : 0;
    }
    case Kind::Sctlr: {
      const armv7_t* cpu = processorOf(obj);
      // Without a valid processor, Sctlr and CPACR read as 0.
      return cpu ? cpu->Sctlr : 0;
    }
    case Kind::Cpacr: {
      const armv7_t* cpu = processorOf(obj);
      return cpu ? cpu->CPACR : 0;
    }
  }
  return 0;
}

uint64_t coprocGetTwoWords(void* obj, uint32_t, uint32_t) {
  oxle_logFatal(obj, "get two words not yet supported");
}

void coprocSendOneWord(void* o, uint32_t value, uint32_t, uint32_t instr) {
  arm_pmsa_cp15_t* obj = asPmsa(o);
  const KeyEntry* e = findKey(registerKey(instr));
  if (!e) return;
  switch (e->What) {
    case Kind::Zero:
    case Kind::ReadOnly:
      return;
    case Kind::ReadWrite:
      *field(obj, e->Offset) = value;
      return;
    case Kind::Region:
      if (uint32_t* entry = regionEntry(obj, e->Offset)) *entry = value;
      return;
    case Kind::Sctlr:
      // Sctlr goes through emu__arm_setSctlr while CPACR is stored directly; both writes are
      // dropped when processorOf refuses cpu.
      if (armv7_t* cpu = processorOf(obj)) emu__arm_setSctlr(cpu, value);
      return;
    case Kind::Cpacr:
      if (armv7_t* cpu = processorOf(obj)) cpu->CPACR = value;
      return;
  }
}

void coprocSendTwoWords(void* obj, uint32_t, uint32_t, uint32_t, uint32_t) {
  oxle_logFatal(obj, "send two words not yet supported");
}

const oxle_ARMCoProcessorIface CoprocIface = {
    OXLE_SLOT(coprocAccepted), OXLE_SLOT(coprocGetOneWord), OXLE_SLOT(coprocGetTwoWords),
    OXLE_SLOT(coprocSendOneWord), OXLE_SLOT(coprocSendTwoWords),
};

// Memory filter.

using MemFn = void (*)(void*, oxle_MemTransaction*);
using MemOp = MemFn oxle_MemAccessIface::*;

// Addresses are logged as their low 32 bits for the %.8x format.
uint32_t low32(uint64_t v) { return static_cast<uint32_t>(v); }

// Calls the slot of the memAccess interface chosen by the member pointer op; when the interface or
// slot is absent it logs and, for reads, sets Value to 0 so the caller does not see an unset
// result.
void forward(arm_pmsa_cp15_t* obj, oxle_MemTransaction* t, MemOp op, const char* what, bool reads) {
  const oxle_MemAccessIface* iface = obj->memAccess.Iface;
  MemFn fn = iface ? iface->*op : nullptr;
  if (!fn) {
    oxle_logError(obj, "memAccess not connected: %s of %.8x not served", what, low32(t->Pa));
    if (reads) t->Value = 0;
    return;
  }
  fn(obj->memAccess.Obj, t);
}

void fetchMem(void* o, oxle_MemTransaction* t) {
  arm_pmsa_cp15_t* obj = asPmsa(o);
  // Returns without touching the transaction when oxle::cpu::missing reports it.
  if (oxle::cpu::missing(obj, t, "fetch")) return;
  // A denied fetch is only logged; it is still forwarded below.
  if (!checkPermissions(obj, Fetch, t->Pa)) oxle_logTargetError(obj, "fetches not enabled for %.8x", low32(t->Pa));
  forward(obj, t, &oxle_MemAccessIface::fetch, "fetch", true);
}

void readMem(void* o, oxle_MemTransaction* t) {
  arm_pmsa_cp15_t* obj = asPmsa(o);
  if (oxle::cpu::missing(obj, t, "read")) return;
  if (!checkPermissions(obj, Read, t->Pa))
    oxle_logTargetError(obj, "reads not enabled for %.8x @ %.8x", low32(t->Pa), low32(oxle_cpuGetPc(obj->cpu)));
  forward(obj, t, &oxle_MemAccessIface::read, "read", true);
}

void writeMem(void* o, oxle_MemTransaction* t) {
  arm_pmsa_cp15_t* obj = asPmsa(o);
  if (oxle::cpu::missing(obj, t, "write")) return;
  if (!checkPermissions(obj, Write, t->Pa))
    oxle_logTargetError(obj, "writes not enabled for %.8x @ %.8x", low32(t->Pa), low32(oxle_cpuGetPc(obj->cpu)));
  forward(obj, t, &oxle_MemAccessIface::write, "write", false);
}

void exchangeMem(void* o, oxle_MemTransaction* t) {
  arm_pmsa_cp15_t* obj = asPmsa(o);
  if (oxle::cpu::missing(obj, t, "exchange")) return;
  // Logs only when neither writing nor reading the address is allowed.
  if (!checkPermissions(obj, Write, t->Pa) && !checkPermissions(obj, Read, t->Pa))
    oxle_logTargetError(obj, "exchanges not enabled for %.8x", low32(t->Pa));
  // Passes true so an unserved exchange reports a zero Value.
  forward(obj, t, &oxle_MemAccessIface::exchange, "exchange", true);
}

// The final slot stays null.
const oxle_MemAccessIface MemAccessIface = {OXLE_SLOT(fetchMem), OXLE_SLOT(readMem), OXLE_SLOT(writeMem),
                                            OXLE_SLOT(exchangeMem), nullptr};

int readBytes(void* o, void* dst, uint64_t addr, uint32_t size, int flags) {
  arm_pmsa_cp15_t* obj = asPmsa(o);
  // A zero-length request skips the destination check; failures answer -1, otherwise the connected
  // memory's own result is returned.
  if (size && oxle::cpu::missing(obj, dst, "readBytes")) return -1;
  const oxle_MemoryIface* iface = obj->memory.Iface;
  if (!iface || !iface->readBytes) {
    oxle_logError(obj, "memory not connected: read of %u bytes at %.8x not served", size, low32(addr));
    return -1;
  }
  return iface->readBytes(obj->memory.Obj, dst, addr, size, flags);
}

int writeBytes(void* o, uint64_t addr, uint32_t size, const void* src, int flags) {
  arm_pmsa_cp15_t* obj = asPmsa(o);
  // Same rules as readBytes, checking the source buffer.
  if (size && oxle::cpu::missing(obj, src, "writeBytes")) return -1;
  const oxle_MemoryIface* iface = obj->memory.Iface;
  if (!iface || !iface->writeBytes) {
    oxle_logError(obj, "memory not connected: write of %u bytes at %.8x not served", size, low32(addr));
    return -1;
  }
  return iface->writeBytes(obj->memory.Obj, addr, size, src, flags);
}

const oxle_MemoryIface MemoryIface = {OXLE_SLOT(readBytes), OXLE_SLOT(writeBytes)};

// Construction.

void* create(const char*, int, const oxle_CreateArg*) {
  // calloc zeroes the record, so every register not set below starts at 0, including rgnr, all
  // region entries and HasRefusedCpu.
  arm_pmsa_cp15_t* obj = static_cast<arm_pmsa_cp15_t*>(std::calloc(1, sizeof(arm_pmsa_cp15_t)));
  if (!obj) oxle_logFatal(nullptr, "out of memory");
  obj->midr = MidrAtCreate;
  obj->ctr = CtrAtCreate;
  obj->tcmtr = TcmtrAtCreate;
  obj->id_pfr0 = IdPfr0AtCreate;
  obj->id_pfr1 = IdPfr1AtCreate;
  obj->id_mmfr0 = IdMmfrAtCreate;
  obj->id_mmfr1 = IdMmfrAtCreate;
  obj->id_mmfr2 = IdMmfrAtCreate;
  obj->id_mmfr3 = IdMmfrAtCreate;
  return obj;
}

void dispose(void* obj) { std::free(obj); }

// Register properties, in record order.
struct PropDef {
  // Property name, byte offset in the record, property type, and element count.
  const char* Name;
  size_t Offset;
  int Type;
  int Count;
};

// The stringized field name becomes the property name, so each property matches its field.
#define U32(f) {#f, offsetof(arm_pmsa_cp15_t, f), oxPT_UInt32, 1}
// Region arrays are exposed as one property of RegionCount elements.
#define U32_REGIONS(f) {#f, offsetof(arm_pmsa_cp15_t, f), oxPT_UInt32, RegionCount}
#define U64(f) {#f, offsetof(arm_pmsa_cp15_t, f), oxPT_UInt64, 1}

// Ordered as the record's fields, from midr through cntv_cval.
const PropDef RegisterProps[] = {
    U32(midr),          U32(ctr),           U32(tcmtr),         U32(mpuir),       U32(mpidr),
    U32(revidr),        U32(id_pfr0),       U32(id_pfr1),       U32(id_dfr0),     U32(id_afr0),
    U32(id_mmfr0),      U32(id_mmfr1),      U32(id_mmfr2),      U32(id_mmfr3),    U32(id_isar0),
    U32(id_isar1),      U32(id_isar2),      U32(id_isar3),      U32(id_isar4),    U32(id_isar5),
    U32(ccsidr),        U32(clidr),         U32(aidr),          U32(csselr),      U32(actlr),
    U32(dfsr),          U32(ifsr),          U32(adfsr),         U32(aifsr),       U32(dfar),
    U32(ifar),          U32_REGIONS(drbar), U32_REGIONS(irbar), U32_REGIONS(drsr), U32_REGIONS(irsr),
    U32_REGIONS(dracr), U32_REGIONS(iracr), U32(rgnr),          U32(icialluis),   U32(bpiallis),
    U32(iciallu),       U32(icimvau),       U32(cp15isb),       U32(bpiall),      U32(bpimva),
    U32(dcimvac),       U32(dcisw),         U32(dccmvac),       U32(dccsw),       U32(cp15dsb),
    U32(cp15dmb),       U32(dccmvau),       U32(dccimvac),      U32(dccisw),      U32(contextidr),
    U32(tpidrurw),      U32(tpidruro),      U32(tpidrprw),      U32(cntfrq),      U32(cntkctl),
    U32(cntp_tval),     U32(cntp_ctl),      U32(cntv_tval),     U32(cntv_ctl),    U64(cntpct),
    U64(cntvct),        U64(cntp_cval),     U64(cntv_cval),
};

#undef U32
#undef U32_REGIONS
#undef U64

// One entry per register field, with the four 64-bit timer values as the last entries.
static_assert(std::size(RegisterProps) == 68, "68 register properties");

// The region fields read by the protection check.
uint32_t apOf(arm_pmsa_cp15_t* obj, int i) { return (obj->dracr[i] >> 8) & 0x7; }

}  // namespace

// Answers cpu only when isProcessor accepts it, clearing the refusal flag so a later bad value is
// reported afresh. A refused value is logged once, and again only when the value changes or after
// a valid processor was seen in between.
armv7_t* processorOf(arm_pmsa_cp15_t* obj) {
  armv7_t* cpu = obj->cpu;
  if (cpu && oxle::arm::isProcessor(cpu)) {
    obj->HasRefusedCpu = 0;
    return cpu;
  }
  if (!obj->HasRefusedCpu || obj->RefusedCpu != cpu) {
    obj->HasRefusedCpu = 1;
    obj->RefusedCpu = cpu;
    if (cpu)
      oxle_logError(obj, "cpu %p is not an ARMv7-R processor", static_cast<void*>(cpu));
    else
      oxle_logError(obj, "cpu not set");
  }
  return nullptr;
}

// SCTLR bit 0; with no valid processor the MPU counts as off.
bool isMpuEnabled(arm_pmsa_cp15_t* obj) {
  const armv7_t* cpu = processorOf(obj);
  return cpu && (cpu->Sctlr & SctlrM);
}

bool backgroundRegionCheck(arm_pmsa_cp15_t* obj) {
  armv7_t* cpu = processorOf(obj);
  // The background rule allows an access only when SCTLR bit 17 is set and the processor is in a
  // non-user mode.
  return cpu && (cpu->Sctlr & SctlrBR) && emu__arm_currentModeIsNotUser(cpu);
}

// Bit 0 of the size register enables the region.
bool dataRegionEnabled(arm_pmsa_cp15_t* obj, int i) { return obj->drsr[i] & 1; }
bool instRegionEnabled(arm_pmsa_cp15_t* obj, int i) { return obj->drsr[i] & 1; }

// Size is 2 to the power of one plus bits 5:1; for example a field of 4 gives 32 bytes and 31
// gives 4 GiB, which the 64-bit shift holds without overflow.
uint64_t dataRegionSize(arm_pmsa_cp15_t* obj, int i) { return uint64_t{1} << (((obj->drsr[i] >> 1) & 0x1F) + 1); }
uint64_t instRegionSize(arm_pmsa_cp15_t* obj, int i) { return dataRegionSize(obj, i); }

// A half-open range from the stored base; with base 0x20000000 and size 32 it covers 0x20000000 to
// 0x2000001F, and the 64-bit sum cannot wrap.
bool inDataRegion(arm_pmsa_cp15_t* obj, int i, uint64_t address) {
  const uint64_t base = obj->drbar[i];
  return base <= address && address < base + dataRegionSize(obj, i);
}

bool inInstRegion(arm_pmsa_cp15_t* obj, int i, uint64_t address) { return inDataRegion(obj, i, address); }

// Privileged reads are allowed for every AP value except 0.
bool isReadableForSuper(arm_pmsa_cp15_t* obj, int i) { return apOf(obj, i) != 0; }

// Privileged writes are allowed for AP 1, 2 and 3.
bool isWritableForSuper(arm_pmsa_cp15_t* obj, int i) {
  const uint32_t ap = apOf(obj, i);
  return ap >= 1 && ap <= 3;
}

// Unprivileged reads are allowed for AP 2, 3 and 6.
bool isReadableForUser(arm_pmsa_cp15_t* obj, int i) {
  const uint32_t ap = apOf(obj, i);
  return ap == 2 || ap == 3 || ap == 6;
}

bool isWritableForUser(arm_pmsa_cp15_t* obj, int i) { return apOf(obj, i) == 3; }

// Executable when bit 12 of the access control entry is clear.
bool isExecutable(arm_pmsa_cp15_t* obj, int i) { return !(obj->dracr[i] & (1u << 12)); }

// Execution additionally requires read permission at the same privilege.
bool isExecutableForSuper(arm_pmsa_cp15_t* obj, int i) {
  return isExecutable(obj, i) && isReadableForSuper(obj, i);
}

bool isExecutableForUser(arm_pmsa_cp15_t* obj, int i) { return isExecutable(obj, i) && isReadableForUser(obj, i); }

// With the MPU off every access is allowed. Otherwise regions are scanned from 15 down to 0 and
// the first enabled region holding the address decides, so a higher-numbered region overrides a
// lower one that overlaps it. When no region matches, the background rule decides.
bool checkPermissions(arm_pmsa_cp15_t* obj, AccessType type, uint64_t address) {
  if (!isMpuEnabled(obj)) return true;
  for (int i = RegionCount - 1; i >= 0; --i) {
    switch (type) {
      case Fetch:
        if (instRegionEnabled(obj, i) && inInstRegion(obj, i, address)) return isExecutable(obj, i);
        break;
      case Read:
        if (dataRegionEnabled(obj, i) && inDataRegion(obj, i, address))
          return emu__arm_currentModeIsNotUser(obj->cpu) ? isReadableForSuper(obj, i) : isReadableForUser(obj, i);
        break;
      case Write:
        if (dataRegionEnabled(obj, i) && inDataRegion(obj, i, address))
          return emu__arm_currentModeIsNotUser(obj->cpu) ? isWritableForSuper(obj, i) : isWritableForUser(obj, i);
        break;
    }
  }
  return backgroundRegionCheck(obj);
}

// Registers the three interfaces and the connection properties before the register properties;
// memAccess and memory must be connected to interfaces of the named kinds.
oxle_Class* registerClass(const char* name) {
  oxle_Class* cls = oxle_registerClass(name, create, dispose);
  oxle_addInterface(cls, "CoprocIface", "ARMCoProcessor", &CoprocIface, 0, "");
  oxle_addInterface(cls, "MemAccessIface", "MemAccessIface", &MemAccessIface, 0, "");
  oxle_addInterface(cls, "MemoryIface", "MemoryIface", &MemoryIface, 0, "");
  oxle_addProperty(cls, "cpu", offsetof(arm_pmsa_cp15_t, cpu), oxPT_Object, 1, 0, 0, "");
  oxle_addProperty(cls, "memAccess", offsetof(arm_pmsa_cp15_t, memAccess), oxPT_IfaceRef, 1, 0, 0, "");
  oxle_addProperty(cls, "memory", offsetof(arm_pmsa_cp15_t, memory), oxPT_IfaceRef, 1, 0, 0, "");
  oxle_requireInterface(cls, "memAccess", "MemAccessIface");
  oxle_requireInterface(cls, "memory", "MemoryIface");
  // Adds each register property with its offset, type and element count from RegisterProps.
  for (const PropDef& p : RegisterProps) oxle_addProperty(cls, p.Name, p.Offset, p.Type, p.Count, 0, 0, "");
  return cls;
}

}  // namespace oxle::arm::pmsa
