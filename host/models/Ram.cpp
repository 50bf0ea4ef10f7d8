// RAM in the target memory image: 4 KiB host pages in which each aligned target word is a
// native host word whose most significant byte is the target byte at the lowest address.
// So the byte at A lies at page offset (A & 0xFFF) ^ 3, the halfword at ^ 2, the word at the
// offset, and the double word is the native 64-bit value at the offset (word at A in bits 31:0).
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Classes.h"
#include "oxle-c/Memory/Memory.h"
#include "oxle-host/Host.h"
#include "oxle-host/Models.h"

namespace oxle::host {
namespace {

constexpr uint64_t PageSize = 4096;
constexpr uint64_t PageMask = PageSize - 1;

struct RamState {
  std::vector<std::pair<uint64_t, uint64_t>> ranges;  // [base, end), whole pages
  std::unordered_map<uint64_t, uint8_t*> pages;       // by page address
  void* reserve = std::malloc(16 * PageSize);  // room to report running out of host memory

  ~RamState() {
    for (auto& entry : pages) std::free(entry.second);
    std::free(reserve);
  }
};

struct RamObject {
  oxle_Object Header;
  uint64_t Cycles;                // cost of a transaction
  oxle_MemAccessIfaceRef Devices;  // receives the device page
  RamState* State;
};

enum Kind { Fetch, Read, Write, Exchange };

RamObject* self(void* obj) { return static_cast<RamObject*>(obj); }

bool covered(const RamState& s, uint64_t addr, uint64_t size) {
  uint64_t end = addr + size;
  if (end < addr) return false;
  while (addr < end) {
    const std::pair<uint64_t, uint64_t>* hit = nullptr;
    for (auto& r : s.ranges)
      if (addr >= r.first && addr < r.second) hit = &r;
    if (!hit) return false;
    addr = hit->second;
  }
  return true;
}

// The page of addr, allocated zero-filled on first touch (addr must be covered); null when
// the host cannot allocate it.
uint8_t* pageOf(RamState& s, uint64_t addr) {
  const uint64_t base = addr & ~PageMask;
  if (auto it = s.pages.find(base); it != s.pages.end()) return it->second;
  if (auto* page = static_cast<uint8_t*>(std::aligned_alloc(PageSize, PageSize))) {
    try {
      s.pages.emplace(base, page);
      std::memset(page, 0, PageSize);
      return page;
    } catch (const std::bad_alloc&) {
      std::free(page);
    }
  }
  // Out of host memory: the reserve goes, so that the caller can still report it.
  std::free(s.reserve);
  s.reserve = nullptr;
  return nullptr;
}

// Allocates the pages of [addr, addr + size); false, with the first page the host cannot
// allocate in *failed when asked, when it runs out of memory.
bool allocated(RamState& s, uint64_t addr, uint64_t size, uint64_t* failed = nullptr) {
  for (uint64_t page = addr & ~PageMask; page < addr + size; page += PageSize) {
    if (!pageOf(s, page)) {
      if (failed) *failed = page;
      return false;
    }
  }
  return true;
}

std::string noHostMemory(uint64_t page) {
  char text[64];
  std::snprintf(text, sizeof text, "cannot allocate host memory for RAM at 0x%.8llx",
                static_cast<unsigned long long>(page));
  return text;
}

uint8_t& byteAt(RamState& s, uint64_t addr) { return pageOf(s, addr)[(addr & PageMask) ^ 3]; }

uint64_t readValue(RamState& s, uint64_t addr, unsigned sizeCode) {
  uint8_t* p = pageOf(s, addr);
  uint64_t o = addr & PageMask;
  if (sizeCode == 0) return p[o ^ 3];
  if (sizeCode == 1 && (o & 1) == 0) {
    uint16_t v;
    std::memcpy(&v, p + (o ^ 2), 2);
    return v;
  }
  if (sizeCode == 2 && (o & 3) == 0) {
    uint32_t v;
    std::memcpy(&v, p + o, 4);
    return v;
  }
  if (sizeCode == 3 && (o & 3) == 0 && o <= PageSize - 8) {
    uint64_t v;
    std::memcpy(&v, p + o, 8);
    return v;
  }
  // Misaligned or crossing a page: the double word as two words, the rest from bytes.
  if (sizeCode == 3) return readValue(s, addr, 2) | readValue(s, addr + 4, 2) << 32;
  uint64_t v = 0;
  for (unsigned i = 0; i < (1u << sizeCode); ++i) v = v << 8 | byteAt(s, addr + i);
  return v;
}

void writeValue(RamState& s, uint64_t addr, unsigned sizeCode, uint64_t value) {
  uint8_t* p = pageOf(s, addr);
  uint64_t o = addr & PageMask;
  if (sizeCode == 0) {
    p[o ^ 3] = static_cast<uint8_t>(value);
  } else if (sizeCode == 1 && (o & 1) == 0) {
    uint16_t v = static_cast<uint16_t>(value);
    std::memcpy(p + (o ^ 2), &v, 2);
  } else if (sizeCode == 2 && (o & 3) == 0) {
    uint32_t v = static_cast<uint32_t>(value);
    std::memcpy(p + o, &v, 4);
  } else if (sizeCode == 3 && (o & 3) == 0 && o <= PageSize - 8) {
    std::memcpy(p + o, &value, 8);
  } else if (sizeCode == 3) {
    writeValue(s, addr, 2, value);
    writeValue(s, addr + 4, 2, value >> 32);
  } else {
    unsigned n = 1u << sizeCode;
    for (unsigned i = 0; i < n; ++i) byteAt(s, addr + i) = static_cast<uint8_t>(value >> (8 * (n - 1 - i)));
  }
}

using Slot = void (*)(void*, oxle_MemTransaction*);

Slot slotOf(const oxle_MemAccessIface* iface, Kind kind) {
  if (!iface) return nullptr;
  switch (kind) {
    case Fetch: return iface->fetch;
    case Read: return iface->read;
    case Write: return iface->write;
    case Exchange: return iface->exchange;
  }
  return nullptr;
}

// Hands an access that no range covers to the initiator's InvalidMemAccessIface. In a run
// that call leaves by a non-local jump; when it returns the answer is 0 and no page.
void invalidAccess(RamObject* ram, oxle_MemTransaction* t, Kind kind) {
  t->Value = 0;
  t->Page = nullptr;
  Slot slot = slotOf(getInterfaceAs<oxle_MemAccessIface>(t->Initiator, "InvalidMemAccessIface"), kind);
  if (!slot) {
    oxle_logError(ram, "access to unmapped address 0x%.8llx", static_cast<unsigned long long>(t->Pa));
    return;
  }
  slot(t->Initiator, t);
  t->Value = 0;
  t->Page = nullptr;
}

void access(void* obj, oxle_MemTransaction* t, Kind kind) {
  RamObject* ram = self(obj);
  uint64_t addr = t->Pa;
  if ((addr & ~PageMask) == DevicePage && ram->Devices.Iface) {
    if (Slot slot = slotOf(ram->Devices.Iface, kind)) return slot(ram->Devices.Obj, t);
  }
  RamState& s = *ram->State;
  if (t->Size > 3 || !covered(s, addr, uint64_t{1} << t->Size)) return invalidAccess(ram, t, kind);
  // The simulation cannot go on without the page: readValue and writeValue find it allocated.
  if (uint64_t failed; !allocated(s, addr, uint64_t{1} << t->Size, &failed))
    oxle_logFatal(ram, "%s", noHostMemory(failed).c_str());
  switch (kind) {
    case Fetch:
    case Read: t->Value = readValue(s, addr, t->Size); break;
    case Write: writeValue(s, addr, t->Size, t->Value); break;
    case Exchange: {
      uint64_t old = readValue(s, addr, t->Size);
      writeValue(s, addr, t->Size, t->Value);
      t->Value = old;
      break;
    }
  }
  t->Page = pageOf(s, addr);
  t->Cycles = ram->Cycles;
}

void fetch(void* obj, oxle_MemTransaction* t) { access(obj, t, Fetch); }
void read(void* obj, oxle_MemTransaction* t) { access(obj, t, Read); }
void write(void* obj, oxle_MemTransaction* t) { access(obj, t, Write); }
void exchange(void* obj, oxle_MemTransaction* t) { access(obj, t, Exchange); }
int mappedSlot(void* obj, uint64_t addr, uint64_t size) { return ram::mapped(obj, addr, size); }

int readBytesSlot(void* obj, void* dst, uint64_t addr, uint32_t size, int) {
  return ram::readBytes(obj, addr, dst, size) ? 0 : -1;
}

int writeBytesSlot(void* obj, uint64_t addr, uint32_t size, const void* src, int) {
  return ram::writeBytes(obj, addr, src, size) ? 0 : -1;
}

const oxle_MemAccessIface RamAccess = {fetch, read, write, exchange, mappedSlot};
const oxle_MemoryIface RamMemory = {readBytesSlot, writeBytesSlot};

void* create(const char*, int, const oxle_CreateArg*) {
  auto* ram = new RamObject{};
  ram->State = new RamState;
  return ram;
}

void dispose(void* obj) {
  delete self(obj)->State;
  delete self(obj);
}

}  // namespace

void registerRamClass() {
  oxle_Class* c = oxle_registerClass("RAM", create, dispose);
  oxle_addInterface(c, "MemAccessIface", "MemAccessIface", &RamAccess, 0, "");
  oxle_addInterface(c, "MemoryIface", "MemoryIface", &RamMemory, 0, "");
  oxle_addProperty(c, "cycles", offsetof(RamObject, Cycles), oxPT_UInt64, 1, 0, 0, "cycles per transaction");
  oxle_addProperty(c, "devices", offsetof(RamObject, Devices), oxPT_IfaceRef, 1, 0, 0, "device page");
  oxle_requireInterface(c, "devices", "MemAccessIface");
}

namespace ram {

void addRange(void* obj, uint64_t base, uint64_t size) {
  if (size == 0) return;
  uint64_t end = base + size < base ? ~PageMask : (base + size + PageMask) & ~PageMask;
  self(obj)->State->ranges.emplace_back(base & ~PageMask, end);
}

bool mapped(void* obj, uint64_t addr, uint64_t size) { return covered(*self(obj)->State, addr, size); }

uint64_t size(void* obj) {
  uint64_t total = 0;
  for (auto& r : self(obj)->State->ranges) total += r.second - r.first;
  return total;
}

bool writeBytes(void* obj, uint64_t addr, const void* src, size_t size, std::string* err) {
  RamState& s = *self(obj)->State;
  if (!covered(s, addr, size)) return false;
  auto* from = static_cast<const uint8_t*>(src);
  // A page at a time: one lookup per page, bytes in target order.
  for (size_t i = 0; i < size;) {
    uint8_t* p = pageOf(s, addr + i);
    if (!p) {
      if (err) *err = noHostMemory((addr + i) & ~PageMask);
      return false;
    }
    const size_t o = (addr + i) & PageMask, n = std::min<size_t>(size - i, PageSize - o);
    for (size_t k = 0; k < n; ++k) p[(o + k) ^ 3] = from[i + k];
    i += n;
  }
  return true;
}

bool readBytes(void* obj, uint64_t addr, void* dst, size_t size) {
  RamState& s = *self(obj)->State;
  if (!covered(s, addr, size)) return false;
  auto* to = static_cast<uint8_t*>(dst);
  for (size_t i = 0; i < size;) {
    const uint8_t* p = pageOf(s, addr + i);
    if (!p) return false;
    const size_t o = (addr + i) & PageMask, n = std::min<size_t>(size - i, PageSize - o);
    for (size_t k = 0; k < n; ++k) to[i + k] = p[(o + k) ^ 3];
    i += n;
  }
  return true;
}

uint32_t read32(void* obj, uint64_t addr) {
  RamState& s = *self(obj)->State;
  return covered(s, addr, 4) && allocated(s, addr, 4) ? static_cast<uint32_t>(readValue(s, addr, 2)) : 0;
}

void write32(void* obj, uint64_t addr, uint32_t value) {
  RamState& s = *self(obj)->State;
  if (covered(s, addr, 4) && allocated(s, addr, 4)) writeValue(s, addr, 2, value);
}

uint8_t* page(void* obj, uint64_t addr) {
  auto& pages = self(obj)->State->pages;
  auto it = pages.find(addr & ~PageMask);
  return it == pages.end() ? nullptr : it->second;
}

}  // namespace ram
}  // namespace oxle::host
