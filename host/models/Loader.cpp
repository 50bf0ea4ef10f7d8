// Program loaders: ELF32 big-endian ARM images (BE-32) and raw images.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "oxle-host/Models.h"

namespace oxle::host {
namespace {

constexpr uint16_t ET_EXEC = 2;
constexpr uint16_t EM_ARM = 40;
constexpr uint32_t PT_LOAD = 1;
constexpr uint32_t EF_ARM_BE8 = 0x00800000;
constexpr size_t EhdrSize = 52;
constexpr size_t PhdrSize = 32;
constexpr uint64_t AddressSpace = uint64_t{1} << 32;
constexpr uint64_t PageSize = 4096;

uint16_t be16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
uint32_t be32(const uint8_t* p) { return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3]; }

bool fail(std::string* err, const std::string& msg) {
  if (err) *err = msg;
  return false;
}

std::string describe(const Segment& seg) {
  char text[64];
  std::snprintf(text, sizeof text, "segment at 0x%.8llx (0x%llx bytes)", static_cast<unsigned long long>(seg.addr),
                static_cast<unsigned long long>(seg.memSize));
  return text;
}

// Closes the descriptor on every path.
struct Fd {
  int fd;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

bool readFile(const std::string& path, std::vector<uint8_t>* data, std::string* err) {
  // Non-blocking, so that opening a FIFO does not wait for a writer before it is refused.
  Fd f{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
  if (f.fd < 0) return fail(err, "cannot open " + path + ": " + std::strerror(errno));
  struct stat st;
  if (::fstat(f.fd, &st) != 0) return fail(err, "cannot read " + path + ": " + std::strerror(errno));
  if (!S_ISREG(st.st_mode)) return fail(err, path + ": not a regular file");
  if (static_cast<uint64_t>(st.st_size) > AddressSpace) return fail(err, path + ": larger than the address space");
  data->resize(static_cast<size_t>(st.st_size));
  size_t done = 0;
  while (done < data->size()) {
    ssize_t n = ::read(f.fd, data->data() + done, data->size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return fail(err, "cannot read " + path + (n < 0 ? std::string(": ") + std::strerror(errno) : ""));
    done += static_cast<size_t>(n);
  }
  return true;
}

bool parseElf(const std::vector<uint8_t>& file, Image* image, std::string* err) {
  const uint8_t* f = file.data();
  if (file.size() < EhdrSize || f[0] != 0x7F || f[1] != 'E' || f[2] != 'L' || f[3] != 'F')
    return fail(err, "not an ELF file");
  if (f[4] != 1 || f[5] != 2) return fail(err, "not a big-endian ELF32 file");
  if (be16(f + 18) != EM_ARM) return fail(err, "not an ARM ELF file");
  if (be32(f + 36) & EF_ARM_BE8) return fail(err, "BE-8 image; link with ld -EB for BE-32");
  if (be16(f + 16) != ET_EXEC) return fail(err, "not an executable (link it first)");
  uint64_t phoff = be32(f + 28);
  uint64_t phentsize = be16(f + 42);
  uint64_t phnum = be16(f + 44);
  if (phnum && (phentsize < PhdrSize || phoff + phnum * phentsize > file.size()))
    return fail(err, "program headers out of the file");

  Image img;
  img.entry = be32(f + 24);
  for (uint64_t i = 0; i < phnum; ++i) {
    const uint8_t* ph = f + phoff + i * phentsize;
    if (be32(ph) != PT_LOAD) continue;
    uint64_t offset = be32(ph + 4), paddr = be32(ph + 12), filesz = be32(ph + 16), memsz = be32(ph + 20);
    if (offset + filesz > file.size() || filesz > memsz) return fail(err, "bad PT_LOAD segment");
    if (memsz == 0) continue;
    Segment seg;
    seg.addr = paddr;
    seg.memSize = memsz;
    if (paddr + memsz > AddressSpace) return fail(err, describe(seg) + " runs past the 32-bit address space");
    seg.bytes.assign(f + offset, f + offset + filesz);
    img.segments.push_back(std::move(seg));
  }
  if (img.segments.empty()) return fail(err, "no loadable segment");
  *image = std::move(img);
  return true;
}

bool readElf(const std::string& path, Image* image, std::string* err) {
  std::vector<uint8_t> file;
  std::string why;
  if (!readFile(path, &file, err)) return false;
  if (!parseElf(file, image, &why)) return fail(err, path + ": " + why);
  return true;
}

bool readRaw(const std::string& path, uint64_t addr, Image* image, std::string* err) {
  Segment seg;
  if (!readFile(path, &seg.bytes, err)) return false;
  seg.addr = addr;
  seg.memSize = seg.bytes.size();
  if (addr + seg.memSize > AddressSpace)
    return fail(err, path + ": " + describe(seg) + " runs past the 32-bit address space");
  image->entry = addr;
  image->segments = {std::move(seg)};
  return true;
}

bool loadImage(void* ramObj, const Image& image, std::string* err) {
  for (const Segment& seg : image.segments) {
    uint64_t end = seg.addr + seg.memSize;
    if (seg.addr < DevicePage + PageSize && end > DevicePage)
      return fail(err, describe(seg) + " overlaps the device page");
    if (!ram::mapped(ramObj, seg.addr, seg.memSize)) return fail(err, describe(seg) + " lies outside RAM");
  }
  static const uint8_t zeros[PageSize] = {};
  for (const Segment& seg : image.segments) {
    ram::writeBytes(ramObj, seg.addr, seg.bytes.data(), seg.bytes.size());
    // RAM pages start zero-filled: only pages already touched need clearing.
    for (uint64_t a = seg.addr + seg.bytes.size(), end = seg.addr + seg.memSize; a < end;) {
      uint64_t next = std::min((a | (PageSize - 1)) + 1, end);
      if (ram::page(ramObj, a)) ram::writeBytes(ramObj, a, zeros, next - a);
      a = next;
    }
  }
  return true;
}

}  // namespace oxle::host
