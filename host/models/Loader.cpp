// Program loaders: ELF32 big-endian ARM images (BE-32) and raw images.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "oxle-host/Host.h"
#include "oxle-host/Models.h"

namespace oxle::host {
namespace {

constexpr uint16_t ET_EXEC = 2;
constexpr uint16_t EM_ARM = 40;
constexpr uint32_t PT_LOAD = 1;
constexpr uint32_t EF_ARM_BE8 = 0x00800000;
constexpr size_t EhdrSize = 52;
constexpr size_t PhdrSize = 32;
// Must match the RAM's page size: the zero-fill loop below asks ram::page once per step of this
// size.
constexpr uint64_t PageSize = 4096;  // a RAM page
// Bounds the read buffer and the stop checks; a segment with 0x30000 file bytes takes three reads
// and three stop calls.
constexpr size_t ChunkSize = 1 << 16;  // file bytes read at a time

// ELF fields are read byte by byte as big-endian, so the result does not depend on host byte
// order.
uint16_t be16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
uint32_t be32(const uint8_t* p) { return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3]; }

// Returns false so that callers can write return fail(...) directly; err may be null.
bool fail(std::string* err, const std::string& msg) {
  if (err) *err = msg;
  return false;
}

std::string hex(uint64_t v) {
  char text[24];
  // At least eight hex digits: 0x1000 prints as 0x00001000.
  std::snprintf(text, sizeof text, "0x%.8llx", static_cast<unsigned long long>(v));
  return text;
}

std::string describe(const Segment& seg) {
  char text[64];
  std::snprintf(text, sizeof text, "segment at 0x%.8llx (0x%llx bytes)", static_cast<unsigned long long>(seg.addr),
                static_cast<unsigned long long>(seg.memSize));
  return text;
}

// An open regular file; the descriptor is closed on every path.
struct File {
  // -1 means nothing is open, so the destructor closes only a descriptor that open set.
  int fd = -1;
  uint64_t size = 0;
  ~File() {
    if (fd >= 0) ::close(fd);
  }

  bool open(const std::string& path, std::string* err) {
    fd = openRegularFile(path, &size, err);
    return fd >= 0;
  }

  // Exactly size bytes at offset.
  bool read(uint64_t offset, void* to, size_t size, const std::string& path, std::string* err) const {
    size_t done = 0;
    while (done < size) {
      // pread takes an absolute offset, so the loop never depends on a shared file position; it
      // retries when interrupted by a signal.
      ssize_t n = ::pread(fd, static_cast<uint8_t*>(to) + done, size - done, static_cast<off_t>(offset + done));
      if (n < 0 && errno == EINTR) continue;
      // A zero-byte read before size bytes arrive means the file is now shorter than when it was
      // opened.
      if (n <= 0) return fail(err, "cannot read " + path + (n < 0 ? std::string(": ") + std::strerror(errno) : ": file shrank"));
      done += static_cast<size_t>(n);
    }
    return true;
  }
};

// The image's headers from an open file: nothing but the ELF header and the program headers.
bool parseElf(const File& f, const std::string& path, Image* image, std::string* err) {
  uint8_t e[EhdrSize];
  // Checked before reading, so a short file is reported as not ELF instead of as a read error.
  if (f.size < EhdrSize) return fail(err, "not an ELF file");
  if (!f.read(0, e, EhdrSize, path, err)) return false;
  if (e[0] != 0x7F || e[1] != 'E' || e[2] != 'L' || e[3] != 'F') return fail(err, "not an ELF file");
  // ELFCLASS32 and ELFDATA2MSB in the identification bytes.
  if (e[4] != 1 || e[5] != 2) return fail(err, "not a big-endian ELF32 file");
  if (be16(e + 18) != EM_ARM) return fail(err, "not an ARM ELF file");
  if (be32(e + 36) & EF_ARM_BE8) return fail(err, "BE-8 image; link with ld -EB for BE-32");
  if (be16(e + 16) != ET_EXEC) return fail(err, "not an executable (link it first)");
  // Held in 64 bits, so phoff + phnum * phentsize below cannot wrap: at most 2^32 + 128 * 65535.
  const uint64_t phoff = be32(e + 28), phentsize = be16(e + 42), phnum = be16(e + 44);
  if (phnum > MaxProgramHeaders)
    return fail(err, std::to_string(phnum) + " program headers, more than " + std::to_string(MaxProgramHeaders));
  // Entries larger than PhdrSize are allowed; only the first PhdrSize bytes of each are read.
  if (phnum && (phentsize < PhdrSize || phoff + phnum * phentsize > f.size))
    return fail(err, "program headers out of the file");

  Image img;
  img.path = path;
  // The entry point is not checked here; checkEntry checks it against a RAM.
  img.entry = be32(e + 24);
  for (uint64_t i = 0; i < phnum; ++i) {
    uint8_t ph[PhdrSize];
    if (!f.read(phoff + i * phentsize, ph, PhdrSize, path, err)) return false;
    if (be32(ph) != PT_LOAD) continue;
    Segment seg;
    seg.offset = be32(ph + 4);
    // Offset 12 is the physical address, not the virtual one at offset 8.
    seg.addr = be32(ph + 12);
    seg.fileSize = be32(ph + 16);
    seg.memSize = be32(ph + 20);
    // These sums are 64-bit, so a huge offset or size cannot wrap past the check.
    if (seg.offset + seg.fileSize > f.size || seg.fileSize > seg.memSize) return fail(err, "bad PT_LOAD segment");
    // Empty segments are dropped, so loadImage never checks them against RAM.
    if (seg.memSize == 0) continue;
    // Example: addr 0xFFFFF000 with memSize 0x2000 ends at 0x100001000, which is past 2^32, so the
    // image is refused.
    if (seg.addr + seg.memSize > AddressSpace) return fail(err, describe(seg) + " runs past the 32-bit address space");
    img.segments.push_back(seg);
  }
  if (img.segments.empty()) return fail(err, "no loadable segment");
  *image = std::move(img);
  return true;
}

}  // namespace

bool readFile(const std::string& path, std::vector<uint8_t>* data, std::string* err) {
  File f;
  if (!f.open(path, err)) return false;
  // Refused before resize, so an oversized file never allocates its full length.
  if (f.size > AddressSpace) return fail(err, path + ": larger than the address space");
  data->resize(static_cast<size_t>(f.size));
  return f.read(0, data->data(), data->size(), path, err);
}

bool readElf(const std::string& path, Image* image, std::string* err) {
  File f;
  std::string why;
  if (!f.open(path, err)) return false;
  if (!parseElf(f, path, image, &why)) return fail(err, path + ": " + why);
  return true;
}

bool readRaw(const std::string& path, uint64_t addr, Image* image, std::string* err) {
  File f;
  if (!f.open(path, err)) return false;
  Segment seg;
  // Only the placement drops bit 0: addr 0x8001 loads at 0x8000 and keeps 0x8001 as a Thumb entry.
  seg.addr = addr & ~uint64_t{1};  // bit 0 selects Thumb state for the entry
  seg.fileSize = seg.memSize = f.size;
  if (f.size == 0) return fail(err, path + ": empty image");
  if (seg.addr + seg.memSize > AddressSpace)
    return fail(err, path + ": " + describe(seg) + " runs past the 32-bit address space");
  image->path = path;
  image->entry = addr;
  image->segments = {seg};
  return true;
}

bool readSegment(const Image& image, const Segment& seg, std::vector<uint8_t>* bytes, std::string* err) {
  File f;
  if (!f.open(image.path, err)) return false;
  // Each call opens the file again; no descriptor is kept between calls.
  bytes->resize(static_cast<size_t>(seg.fileSize));
  return f.read(seg.offset, bytes->data(), bytes->size(), image.path, err);
}

bool loadImage(void* ramObj, const Image& image, std::string* err, bool (*stop)()) {
  uint64_t total = 0;
  // Every segment is checked before anything is written, so a refusal leaves RAM untouched.
  // Overlapping segments count twice toward total.
  for (const Segment& seg : image.segments) {
    if (onDevicePage(seg.addr, seg.memSize))
      return fail(err, image.path + ": " + describe(seg) + " overlaps the device page");
    if (!ram::mapped(ramObj, seg.addr, seg.memSize))
      return fail(err, image.path + ": " + describe(seg) + " lies outside RAM");
    total += seg.memSize;
  }
  if (total > ram::size(ramObj))
    return fail(err, image.path + ": segments of " + hex(total) + " bytes together, more than the RAM's " +
                         hex(ram::size(ramObj)));

  File f;
  bool haveFile = false;
  std::vector<uint8_t> chunk;
  static const uint8_t zeros[PageSize] = {};
  for (const Segment& seg : image.segments) {
    // The file is opened lazily, so an image that only zero-fills never opens it.
    if (seg.fileSize && !haveFile) {
      if (!f.open(image.path, err)) return false;
      haveFile = true;
      chunk.resize(ChunkSize);
    }
    for (uint64_t done = 0; done < seg.fileSize;) {
      if (stop && stop()) return fail(err, image.path + ": loading stopped");
      const size_t n = static_cast<size_t>(std::min<uint64_t>(ChunkSize, seg.fileSize - done));
      if (!f.read(seg.offset + done, chunk.data(), n, image.path, err)) return false;
      // Inside the RAM, checked above: a failure is the host's memory running out.
      std::string why;
      if (!ram::writeBytes(ramObj, seg.addr + done, chunk.data(), n, &why)) return fail(err, image.path + ": " + why);
      done += n;
    }
    // RAM pages read as zeros until written: only pages already written need clearing.
    for (uint64_t a = seg.addr + seg.fileSize, end = seg.addr + seg.memSize; a < end;) {
      // This finds the next page boundary, capped at end: from a = 0x10234 it gives 0x11000.
      uint64_t next = std::min((a | (PageSize - 1)) + 1, end);
      // The page already exists, so this write allocates nothing and cannot fail; its result is
      // ignored.
      if (ram::page(ramObj, a)) ram::writeBytes(ramObj, a, zeros, next - a);
      a = next;
    }
  }
  return true;
}

bool checkEntry(void* ramObj, uint64_t entry, std::string* err) {
  const bool thumb = entry & 1;
  // Clearing bit 0 leaves a Thumb pc that is always even, so halfword alignment needs no separate
  // test.
  const uint64_t pc = entry & ~uint64_t{1};
  const uint64_t size = thumb ? 2 : 4;
  // Example: 0x8002 is refused, while 0x8003 is accepted as Thumb at 0x8002 and only two bytes are
  // checked.
  if (!thumb && (entry & 3)) return fail(err, "entry " + hex(entry) + " is not word-aligned for A32 state");
  if (onDevicePage(pc, size)) return fail(err, "entry " + hex(entry) + " lies on the device page");
  if (!ram::mapped(ramObj, pc, size)) return fail(err, "entry " + hex(entry) + " lies outside RAM");
  return true;
}

}  // namespace oxle::host
