// Program loaders: ELF32 big-endian ARM images (BE-32) and raw images.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "oxle-host/Models.h"

namespace oxle::host {
namespace {

constexpr uint16_t EM_ARM = 40;
constexpr uint32_t PT_LOAD = 1;
constexpr uint32_t EF_ARM_BE8 = 0x00800000;
constexpr size_t EhdrSize = 52;
constexpr size_t PhdrSize = 32;

uint16_t be16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
uint32_t be32(const uint8_t* p) { return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3]; }

bool fail(std::string* err, const std::string& msg) {
  if (err) *err = msg;
  return false;
}

}  // namespace

bool readFile(const std::string& path, std::vector<uint8_t>* data, std::string* err) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return fail(err, "cannot open " + path);
  data->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

bool parseElf(const std::vector<uint8_t>& file, Image* image, std::string* err) {
  const uint8_t* f = file.data();
  if (file.size() < EhdrSize || f[0] != 0x7F || f[1] != 'E' || f[2] != 'L' || f[3] != 'F')
    return fail(err, "not an ELF file");
  if (f[4] != 1 || f[5] != 2) return fail(err, "not a big-endian ELF32 file");
  if (be16(f + 18) != EM_ARM) return fail(err, "not an ARM ELF file");
  if (be32(f + 36) & EF_ARM_BE8) return fail(err, "BE-8 image; link with ld -EB for BE-32");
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
    seg.bytes.assign(f + offset, f + offset + filesz);
    seg.memSize = memsz;
    img.segments.push_back(std::move(seg));
  }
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
  image->entry = addr;
  image->segments = {std::move(seg)};
  return true;
}

bool loadImage(void* ramObj, const Image& image, std::string* err) {
  static const uint8_t zeros[4096] = {};
  for (const Segment& seg : image.segments) {
    bool ok = ram::writeBytes(ramObj, seg.addr, seg.bytes.data(), seg.bytes.size());
    for (uint64_t a = seg.bytes.size(); ok && a < seg.memSize; a += sizeof zeros)
      ok = ram::writeBytes(ramObj, seg.addr + a, zeros, std::min<uint64_t>(sizeof zeros, seg.memSize - a));
    if (!ok) {
      char msg[96];
      std::snprintf(msg, sizeof msg, "segment at 0x%.8llx (0x%llx bytes) lies outside RAM",
                    static_cast<unsigned long long>(seg.addr), static_cast<unsigned long long>(seg.memSize));
      return fail(err, msg);
    }
  }
  return true;
}

}  // namespace oxle::host
