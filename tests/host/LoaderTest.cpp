// Program loaders: hand-made ELF images and their faults, hostile files built here, and a
// real BE-32 program built by the arm-none-eabi binutils when they are installed.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "common/ExternalAsm.h"
#include "host/ElfImage.h"
#include "oxle-host/Host.h"
#include "oxle-host/Models.h"

using namespace oxle::host;
using oxle::test::handMadeElf;
using oxle::test::put32;
using oxle::test::repeatedSegments;

namespace {

class Loader : public ::testing::Test {
 protected:
  void SetUp() override {
    registerModels();
    ram = createObject("RAM", "ram");
    ram::addRange(ram, 0x8000, 0x10000);
  }
  void TearDown() override {
    destroyObject(ram);
    dir.reset();
  }
  // Writes bytes to a file of the test's own folder, extended to size (sparse) when larger.
  std::string file(const std::string& name, const std::vector<uint8_t>& bytes, uint64_t size = 0) {
    if (!dir) dir = std::make_unique<extasm::TempDir>();
    const std::string path = dir->path() + "/" + name;
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (size > bytes.size()) {
      EXPECT_EQ(::truncate(path.c_str(), static_cast<off_t>(size)), 0) << path;
    }
    return path;
  }
  bool readBytesAsElf(const std::vector<uint8_t>& bytes, Image* img) { return readElf(file("p.elf", bytes), img, &err); }

  oxle_Object* ram;
  std::string err;
  std::unique_ptr<extasm::TempDir> dir;
};

TEST_F(Loader, LoadsPtLoadSegmentsByPhysicalAddressAndZeroFillsBss) {
  Image img;
  ASSERT_TRUE(readBytesAsElf(handMadeElf(), &img)) << err;
  EXPECT_EQ(img.entry, 0x8001u);
  ASSERT_EQ(img.segments.size(), 1u);
  EXPECT_EQ(img.segments[0].addr, 0x8000u);
  EXPECT_EQ(img.segments[0].memSize, 16u);

  for (uint64_t a = 0x8000; a < 0x8020; a += 4) ram::write32(ram, a, 0xFFFFFFFF);
  ASSERT_TRUE(loadImage(ram, img, &err)) << err;
  EXPECT_EQ(ram::read32(ram, 0x8000), 0xE3A00001u);
  EXPECT_EQ(ram::read32(ram, 0x8004), 0x11223344u);
  EXPECT_EQ(ram::read32(ram, 0x8008), 0u);
  EXPECT_EQ(ram::read32(ram, 0x800C), 0u);
  EXPECT_EQ(ram::read32(ram, 0x8010), 0xFFFFFFFFu);
  EXPECT_EQ(ram::page(ram, 0x8000)[3], 0xE3);  // byte at the lowest address: host offset ^ 3

  img.segments[0].addr = 0x7FFC;  // outside the RAM ranges
  EXPECT_FALSE(loadImage(ram, img, &err));
}

// Bss on pages nothing has touched stays untouched: they read zero already.
TEST_F(Loader, ClearsOnlyBssPagesAlreadyTouched) {
  Image img;
  ASSERT_TRUE(readBytesAsElf(handMadeElf(0x8000, 0x4000), &img)) << err;
  ram::write32(ram, 0xA000, 0xFFFFFFFF);
  ASSERT_TRUE(loadImage(ram, img, &err)) << err;
  EXPECT_EQ(ram::read32(ram, 0x8004), 0x11223344u);
  EXPECT_EQ(ram::page(ram, 0x9000), nullptr);
  EXPECT_EQ(ram::page(ram, 0xB000), nullptr);
  EXPECT_EQ(ram::read32(ram, 0xA000), 0u);
}

// A segment outside the ranges or on the device page is refused before anything is written.
TEST_F(Loader, RefusesSegmentsOutsideRamOrOnTheDevicePage) {
  ram::addRange(ram, 0xFFE00000, 0x200000);  // RAM that reaches over the device page
  struct Case {
    uint32_t addr, memsz;
    const char* says;
  };
  for (const Case& c : {Case{0xFFEFFFF8, 16, "overlaps the device page"}, Case{0xFFF00800, 16, "device page"},
                        Case{0x8000, 0xF0000000, "outside RAM"}, Case{0x18000, 16, "outside RAM"}}) {
    Image img;
    ASSERT_TRUE(readBytesAsElf(handMadeElf(c.addr, c.memsz), &img)) << err;
    img.segments.insert(img.segments.begin(), Segment{0x9000, 116, 4, 4});
    EXPECT_FALSE(loadImage(ram, img, &err)) << std::hex << c.addr;
    EXPECT_NE(err.find(c.says), std::string::npos) << err;
    EXPECT_EQ(ram::page(ram, 0x9000), nullptr) << std::hex << c.addr;
    EXPECT_EQ(ram::page(ram, c.addr), nullptr) << std::hex << c.addr;
  }
}

// Only regular files are read: a directory or a device is refused at once.
TEST_F(Loader, ReadsRegularFilesOnly) {
  std::vector<uint8_t> data;
  Image img;
  for (const char* path : {"/", "/dev/zero", "/dev/null"}) {
    for (bool ok : {readFile(path, &data, &err), readElf(path, &img, &err), readRaw(path, 0x8000, &img, &err)}) {
      EXPECT_FALSE(ok) << path;
      EXPECT_NE(err.find("not a regular file"), std::string::npos) << err;
    }
  }
}

TEST_F(Loader, RejectsWhatItCannotLoad) {
  struct Case {
    const char* what;
    size_t at;
    uint8_t byte;
  };
  const Case cases[] = {
      {"bad magic", 1, 'X'},
      {"little-endian", 5, 1},
      {"64-bit", 4, 2},
      {"not ARM", 19, 3},
      {"BE-8", 37, 0x80},             // e_flags EF_ARM_BE8
      {"headers past the end", 45, 9},  // e_phnum 9
      {"segment past the end", 52 + 32 + 19, 0xFF},  // p_filesz
      {"filesz above memsz", 52 + 32 + 23, 4},
      {"relocatable object", 17, 1},  // e_type ET_REL
      {"shared object", 17, 3},       // e_type ET_DYN
      {"no program headers", 45, 0},
      {"no loadable segment", 45, 1},  // the note alone
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> f = handMadeElf();
    f[c.at] = c.byte;
    Image img;
    EXPECT_FALSE(readBytesAsElf(f, &img)) << c.what;
  }
  Image high;
  EXPECT_FALSE(readBytesAsElf(handMadeElf(0xFFFFFFF8, 16), &high));  // past 4 GiB
  EXPECT_NE(err.find("32-bit address space"), std::string::npos) << err;
  std::vector<uint8_t> truncated = handMadeElf();
  truncated.resize(40);
  Image img;
  EXPECT_FALSE(readBytesAsElf(truncated, &img));
  EXPECT_FALSE(readElf("/nonexistent/program.elf", &img, &err));
}

// Files that ask for more than a program could need are refused from their headers,
// before a byte of a segment is read: too many program headers, segments that together
// exceed the RAM, sparse files of gigabytes. Time and memory stay in proportion to the RAM.
TEST_F(Loader, RefusesHostileFilesFromTheirHeaders) {
  ram::addRange(ram, 0x10000000, 0x10000000);  // 256 MiB more, allocated only when touched
  constexpr uint64_t GiB = uint64_t{1} << 30;
  struct Case {
    const char* what;
    std::function<std::string()> make;  // the file's path
    bool raw;
    const char* says;  // from readElf or readRaw, else from loadImage
    const char* loadSays;
  };
  const Case cases[] = {
      {"65535 headers over a 2 MiB file",
       [&] { return file("a.elf", repeatedSegments(65535, 0x10000000, 0, 2 << 20, 2 << 20, 2 << 20)); }, false,
       "65535 program headers, more than 128", nullptr},
      {"8192 headers over a 256 KiB file",
       [&] { return file("b.elf", repeatedSegments(8192, 0x10000000, 0, 256 << 10, 256 << 10, 256 << 10)); },
       false, "8192 program headers, more than 128", nullptr},
      {"128 headers of 64 MiB each, overlapping, in RAM",
       [&] { return file("c.elf", repeatedSegments(128, 0x10000000, 0, 4096, 64 << 20, 4096)); }, false, nullptr,
       "more than the RAM"},
      {"128 zero-fill segments of 256 MiB",
       [&] { return file("d.elf", repeatedSegments(128, 0x10000000, 0, 0, 256 << 20, 4096)); }, false, nullptr,
       "more than the RAM"},
      {"a sparse 4 GiB ELF whose segment is the file",
       [&] { return file("e.elf", repeatedSegments(1, 0, 0x1000, 0xF0000000, 0xF0000000, 4096), 4 * GiB); },
       false, nullptr, "lies outside RAM"},
      {"a sparse 4 GiB raw image", [&] { return file("f.bin", {1, 2, 3, 4}, 4 * GiB); }, true, nullptr,
       "device page"},
      {"an empty raw image", [&] { return file("g.bin", {}); }, true, "empty image", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    err.clear();
    const std::string path = c.make();
    Image img;
    const bool read = c.raw ? readRaw(path, 0, &img, &err) : readElf(path, &img, &err);
    if (c.says) {
      EXPECT_FALSE(read);
      EXPECT_NE(err.find(c.says), std::string::npos) << err;
      continue;
    }
    ASSERT_TRUE(read) << err;
    EXPECT_FALSE(loadImage(ram, img, &err));
    EXPECT_NE(err.find(c.loadSays), std::string::npos) << err;
    EXPECT_EQ(ram::page(ram, 0x10000000), nullptr) << "nothing written";
    EXPECT_EQ(ram::page(ram, 0x8000), nullptr) << "nothing written";
  }

  // The largest count a program may have loads; overlapping segments are written in turn.
  std::vector<uint8_t> many = repeatedSegments(128, 0x8000, 0x2000, 8, 16, 0x2008);
  put32(many, 0x2000, 0xCAFEF00D);
  Image img;
  ASSERT_TRUE(readBytesAsElf(many, &img)) << err;
  EXPECT_EQ(img.segments.size(), 128u);
  ASSERT_TRUE(loadImage(ram, img, &err)) << err;
  EXPECT_EQ(ram::read32(ram, 0x8000), 0xCAFEF00Du);
}

TEST_F(Loader, RealBigEndianProgramMatchesObjcopy) {
  if (!extasm::haveGnu()) GTEST_SKIP() << "arm-none-eabi binutils not installed";
  extasm::TempDir dir;
  dir.write("p.s", ".text\n.global _start\n_start: mov r0, #1\n ldr r1, =0x11223344\n b .\n"
                   ".data\nval: .word 0xCAFEBABE\n.byte 1, 2, 3\n"
                   ".bss\nbuf: .space 64\n");
  const std::string& d = dir.path();
  extasm::shell("cd " + d +
                " && arm-none-eabi-as -EB -o p.o p.s"
                " && arm-none-eabi-ld -EB -Ttext=0x8000 -Tdata=0x9000 -Tbss=0xA000 -o p.elf p.o"
                " && arm-none-eabi-ld -EB --be8 -Ttext=0x8000 -o be8.elf p.o"
                " && arm-none-eabi-objcopy -O binary -j .text p.elf text.bin"
                " && arm-none-eabi-objcopy -O binary -j .data p.elf data.bin");

  Image img;
  ASSERT_TRUE(readElf(d + "/p.elf", &img, &err)) << err;
  EXPECT_EQ(img.entry, 0x8000u);
  ram::addRange(ram, 0xA000, 0x1000);
  for (uint64_t a = 0xA000; a < 0xA040; a += 4) ram::write32(ram, a, 0xFFFFFFFF);
  ASSERT_TRUE(loadImage(ram, img, &err)) << err;

  for (auto [file, addr] : {std::pair{"text.bin", 0x8000}, std::pair{"data.bin", 0x9000}}) {
    std::vector<uint8_t> expect, got;
    ASSERT_TRUE(readFile(d + "/" + file, &expect, &err));
    got.resize(expect.size());
    ASSERT_TRUE(ram::readBytes(ram, addr, got.data(), got.size()));
    EXPECT_EQ(got, expect) << file;
  }
  EXPECT_EQ(ram::read32(ram, 0x8000), 0xE3A00001u);  // mov r0, #1 as the processor fetches it
  EXPECT_EQ(ram::read32(ram, 0x9000), 0xCAFEBABEu);
  for (uint64_t a = 0xA000; a < 0xA040; a += 4) EXPECT_EQ(ram::read32(ram, a), 0u) << std::hex << a;

  EXPECT_FALSE(readElf(d + "/be8.elf", &img, &err));
  EXPECT_NE(err.find("BE-8"), std::string::npos) << err;
}

}  // namespace
