// Host models of the stand-in framework (RAM, devices, interrupt-controller double)
// and the program loaders.
//
// The models are framework classes, created with createObject and wired with connect:
//   "RAM"       interfaces "MemAccessIface", "MemoryIface"; properties "cycles" (cost of a
//               transaction, type 8) and "devices" (reference, requires "MemAccessIface"),
//               which receives every transaction on the device page. A write to a page
//               that the host cannot allocate is a fatal error; a read needs no memory.
//   "Devices"   interface "MemAccessIface": console and exit registers.
//   "IrqDouble" interface "IrqClientIface"; reference "cpuIrq" (requires "IrqCtrlIface"). A
//               raised line stays asserted until the processor acknowledges it and is raised
//               again on each updateInterrupts (the processor drops a masked request).
#ifndef OXLE_HOST_MODELS_H
#define OXLE_HOST_MODELS_H

#include <cstdint>
#include <string>
#include <vector>

namespace oxle::host {

// The processor fires no event at or past this cycle (its time ceiling). The plug-in keeps
// the value to itself, the framework's headers carry none: this is a copy, and the host
// model tests check that the two agree.
inline constexpr int64_t TimeCeiling = INT64_MAX - (int64_t{1} << 42);

// The processor's 32-bit address space, in bytes.
inline constexpr uint64_t AddressSpace = uint64_t{1} << 32;

inline constexpr uint64_t DevicePage = 0xFFF00000;
inline constexpr uint64_t DevicePageSize = 0x1000;
inline constexpr uint64_t ConsoleRegister = 0xFFF00000;  // a byte written goes to stdout
inline constexpr uint64_t ExitRegister = 0xFFF00004;     // a word written ends the run

// Whether [addr, addr + size) overlaps the device page.
inline bool onDevicePage(uint64_t addr, uint64_t size) {
  return addr < DevicePage + DevicePageSize && addr + size > DevicePage;
}

// Registers the classes above; calling it again does nothing.
void registerModels();

namespace ram {
// Pages inside a range read as zeros until written; a page takes a host page when first
// written and keeps it while the RAM lives. Ranges grow to whole pages.
void addRange(void* ram, uint64_t base, uint64_t size);
bool mapped(void* ram, uint64_t addr, uint64_t size);
// Bytes in all ranges together.
uint64_t size(void* ram);
// Byte blocks in target order; false (nothing copied) when a byte lies outside every range,
// and writeBytes false when the host cannot allocate a page (the bytes before it are copied;
// *err names the page). Reading takes no host memory.
bool writeBytes(void* ram, uint64_t addr, const void* src, size_t size, std::string* err = nullptr);
bool readBytes(void* ram, uint64_t addr, void* dst, size_t size);
// Aligned target words (big-endian values); reads outside the ranges answer 0. A write
// answers false, writing nothing, outside the ranges or when the host cannot allocate the page.
uint32_t read32(void* ram, uint64_t addr);
bool write32(void* ram, uint64_t addr, uint32_t value);
// The host page holding addr, or null when the page has not been written (its bytes are 0).
uint8_t* page(void* ram, uint64_t addr);
}  // namespace ram

namespace devices {
// The console keeps no copy of its bytes: they go to standard output as they come. When a
// write to standard output fails, the bytes after it are dropped and the processor that
// wrote the byte, if a processor did, is asked to end its run (forceEarlyExit).
// The last console byte was not a newline.
bool midLine(void* dev);
// Flushes standard output; answers the errno of the first failed write to it in this
// process (a console byte's or any other), or 0. Once one has failed, console bytes are dropped.
int flush();
bool exitWritten(void* dev, uint32_t* value);
}  // namespace devices

namespace irq {
// Raises the line (0 IRQ, 1 FIQ) at the given cycle through an event in the processor's queue.
bool raiseAt(void* dbl, int64_t cycle, uint8_t line);
bool raiseNow(void* dbl, uint8_t line);
// No raise still to come and no line asserted; a raise at or past TimeCeiling never comes.
bool quiet(void* dbl);
const std::vector<uint8_t>& acks(void* dbl);
uint64_t updates(void* dbl);
}  // namespace irq

// ---- Loaders ----
//
// Reading an image takes its headers alone; loadImage checks every segment against the
// RAM before it copies the file's bytes into RAM once, so loading costs time in proportion
// to the bytes that land in RAM and memory beyond the RAM's own pages for none of them.

inline constexpr uint64_t MaxProgramHeaders = 128;  // more than any linker writes

struct Segment {
  uint64_t addr = 0;
  uint64_t offset = 0;    // of its bytes in the file
  uint64_t fileSize = 0;  // bytes from the file, in target order
  uint64_t memSize = 0;   // bytes past fileSize are zero-filled
};

struct Image {
  std::string path;  // the file that holds the segments' bytes
  uint64_t entry = 0;
  std::vector<Segment> segments;
};

// Regular files only.
bool readFile(const std::string& path, std::vector<uint8_t>* data, std::string* err);
// An ELF32 big-endian ARM BE-32 executable: its PT_LOAD segments by physical address, at
// most MaxProgramHeaders program headers.
bool readElf(const std::string& path, Image* image, std::string* err);
// A raw image, not empty, placed at addr with bit 0 clear; the entry is addr.
bool readRaw(const std::string& path, uint64_t addr, Image* image, std::string* err);
// The file bytes of one segment of image.
bool readSegment(const Image& image, const Segment& seg, std::vector<uint8_t>* bytes, std::string* err);
// Writes every segment into RAM; refuses the image, writing nothing, when a segment lies
// outside the RAM ranges or overlaps the device page, or the segments together are larger
// than the RAM; fails part way when the host cannot allocate a RAM page, or when stop,
// asked before each block of the file's bytes, answers true.
bool loadImage(void* ram, const Image& image, std::string* err, bool (*stop)() = nullptr);
// An entry point the processor can start at: in RAM, off the device page, word-aligned
// for A32 (bit 0 clear) or halfword-aligned with bit 0 set for Thumb.
bool checkEntry(void* ram, uint64_t entry, std::string* err);

}  // namespace oxle::host

#endif
