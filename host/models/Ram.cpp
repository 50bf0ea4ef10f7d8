// RAM in the target memory image: 4 KiB host pages in which each aligned target word is a
// native host word whose most significant byte is the target byte at the lowest address.
// So the byte at A lies at page offset (A & 0xFFF) ^ 3, the halfword at ^ 2, the word at the
// offset, and the double word is the native 64-bit value at the offset (word at A in bits 31:0).
#include <sys/mman.h>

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
constexpr uint64_t BlockSize = 512 * PageSize;

// A page takes host memory when it is first written: the next page of the last block of
// host memory, in the order of first writes. A page never written has none; it reads as
// zeros.
struct RamState {
  std::vector<std::pair<uint64_t, uint64_t>> ranges;  // [base, end), whole pages
  std::unordered_map<uint64_t, uint8_t*> pages;       // the pages written, by page address
  std::vector<void*> blocks;                          // BlockSize bytes each, zero-filled
  uint64_t used = BlockSize;                          // bytes of the last block handed out
  void* reserve = std::malloc(16 * PageSize);  // room to report running out of host memory

  ~RamState() {
    for (void* block : blocks) munmap(block, BlockSize);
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

// The host page of addr, or null when the page has not been written.
uint8_t* writtenPage(const RamState& s, uint64_t addr) {
  auto it = s.pages.find(addr & ~PageMask);
  return it == s.pages.end() ? nullptr : it->second;
}

const uint8_t ZeroPage[PageSize] = {};

// What addr reads from: its host page, or a page of zeros.
const uint8_t* readablePage(const RamState& s, uint64_t addr) {
  const uint8_t* p = writtenPage(s, addr);
  return p ? p : ZeroPage;
}

// The host page of addr (covered) for a write, given on the first one; null when the host
// cannot allocate it.
uint8_t* writablePage(RamState& s, uint64_t addr) {
  const uint64_t base = addr & ~PageMask;
  if (uint8_t* p = writtenPage(s, base)) return p;
  try {
    if (s.used == BlockSize) {
      s.blocks.reserve(s.blocks.size() + 1);
      void* block = mmap(nullptr, BlockSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      if (block == MAP_FAILED) throw std::bad_alloc();
      s.blocks.push_back(block);
      s.used = 0;
    }
    uint8_t* page = static_cast<uint8_t*>(s.blocks.back()) + s.used;
    s.pages.emplace(base, page);
    s.used += PageSize;
    return page;
  } catch (const std::bad_alloc&) {
    // Out of host memory: the reserve goes, so that the caller can still report it.
    std::free(s.reserve);
    s.reserve = nullptr;
    return nullptr;
  }
}

// Gives host pages to [addr, addr + size) for writing; false, with the first page the host
// cannot allocate in *failed when asked, when it runs out of memory.
bool writable(RamState& s, uint64_t addr, uint64_t size, uint64_t* failed = nullptr) {
  for (uint64_t page = addr & ~PageMask; page < addr + size; page += PageSize) {
    if (!writablePage(s, page)) {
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

uint64_t readValue(const RamState& s, uint64_t addr, unsigned sizeCode) {
  const uint8_t* p = readablePage(s, addr);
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
  for (unsigned i = 0; i < (1u << sizeCode); ++i) v = v << 8 | readValue(s, addr + i, 0);
  return v;
}

// The pages of [addr, addr + 2^sizeCode) are writable.
void writeValue(RamState& s, uint64_t addr, unsigned sizeCode, uint64_t value) {
  uint8_t* p = writablePage(s, addr);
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
    for (unsigned i = 0; i < n; ++i) writeValue(s, addr + i, 0, value >> (8 * (n - 1 - i)));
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
  const uint64_t size = uint64_t{1} << t->Size;
  if (t->Size > 3 || !covered(s, addr, size)) return invalidAccess(ram, t, kind);
  t->Cycles = ram->Cycles;
  if (kind == Fetch || kind == Read) {
    // A page never written reads as zeros and goes without a host page in the reply: the
    // initiator keeps no page that a first write would leave behind.
    t->Value = readValue(s, addr, t->Size);
    t->Page = writtenPage(s, addr);
    return;
  }
  // The simulation cannot go on without the page.
  if (uint64_t failed; !writable(s, addr, size, &failed)) oxle_logFatal(ram, "%s", noHostMemory(failed).c_str());
  const uint64_t old = kind == Exchange ? readValue(s, addr, t->Size) : 0;
  writeValue(s, addr, t->Size, t->Value);
  if (kind == Exchange) t->Value = old;
  t->Page = writtenPage(s, addr);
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
    uint8_t* p = writablePage(s, addr + i);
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
    const uint8_t* p = readablePage(s, addr + i);
    const size_t o = (addr + i) & PageMask, n = std::min<size_t>(size - i, PageSize - o);
    for (size_t k = 0; k < n; ++k) to[i + k] = p[(o + k) ^ 3];
    i += n;
  }
  return true;
}

uint32_t read32(void* obj, uint64_t addr) {
  RamState& s = *self(obj)->State;
  return covered(s, addr, 4) ? static_cast<uint32_t>(readValue(s, addr, 2)) : 0;
}

bool write32(void* obj, uint64_t addr, uint32_t value) {
  RamState& s = *self(obj)->State;
  if (!covered(s, addr, 4) || !writable(s, addr, 4)) return false;
  writeValue(s, addr, 2, value);
  return true;
}

uint8_t* page(void* obj, uint64_t addr) { return writtenPage(*self(obj)->State, addr); }

}  // namespace ram
}  // namespace oxle::host
