// Program loaders: a hand-made ELF image, its faults, and a real BE-32 program built by
// the arm-none-eabi binutils when they are installed.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/ExternalAsm.h"
#include "host/ElfImage.h"
#include "oxle-host/Host.h"
#include "oxle-host/Models.h"

using namespace oxle::host;
using oxle::test::handMadeElf;

namespace {

class Loader : public ::testing::Test {
 protected:
  void SetUp() override {
    registerModels();
    ram = createObject("RAM", "ram");
    ram::addRange(ram, 0x8000, 0x10000);
  }
  void TearDown() override { destroyObject(ram); }
  oxle_Object* ram;
  std::string err;
};

TEST_F(Loader, LoadsPtLoadSegmentsByPhysicalAddressAndZeroFillsBss) {
  Image img;
  ASSERT_TRUE(parseElf(handMadeElf(), &img, &err)) << err;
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
  ASSERT_TRUE(parseElf(handMadeElf(0x8000, 0x4000), &img, &err)) << err;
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
    ASSERT_TRUE(parseElf(handMadeElf(c.addr, c.memsz), &img, &err)) << err;
    img.segments.insert(img.segments.begin(), Segment{0x9000, {1, 2, 3, 4}, 4});
    EXPECT_FALSE(loadImage(ram, img, &err)) << std::hex << c.addr;
    EXPECT_NE(err.find(c.says), std::string::npos) << err;
    EXPECT_EQ(ram::page(ram, 0x9000), nullptr) << std::hex << c.addr;
    EXPECT_EQ(ram::page(ram, c.addr), nullptr) << std::hex << c.addr;
  }
}

// Only regular files are read: a directory or a device is refused at once.
TEST_F(Loader, ReadsRegularFilesOnly) {
  std::vector<uint8_t> data;
  for (const char* path : {"/", "/dev/zero", "/dev/null"}) {
    EXPECT_FALSE(readFile(path, &data, &err)) << path;
    EXPECT_NE(err.find("not a regular file"), std::string::npos) << err;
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
    EXPECT_FALSE(parseElf(f, &img, &err)) << c.what;
  }
  Image high;
  EXPECT_FALSE(parseElf(handMadeElf(0xFFFFFFF8, 16), &high, &err));  // past 4 GiB
  EXPECT_NE(err.find("32-bit address space"), std::string::npos) << err;
  std::vector<uint8_t> truncated = handMadeElf();
  truncated.resize(40);
  Image img;
  EXPECT_FALSE(parseElf(truncated, &img, &err));
  EXPECT_FALSE(readElf("/nonexistent/program.elf", &img, &err));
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
