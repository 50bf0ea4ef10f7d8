// Interrupt requests, interrupt masks, notifications, cache invalidation, byte blocks and the
// descriptive slots of CpuIface.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "iface/IfaceFixture.h"

namespace ifacetest {
namespace {

using ControlTest = IfaceTest;

TEST_F(ControlTest, DescriptionAndConstants) {
  const oxle_CpuInfo* info = ci->getCpuInfo(cpu);
  ASSERT_NE(info, nullptr);
  EXPECT_STREQ(info->ArchName, "armv7-r");
  EXPECT_STREQ(info->ModelName, "tms570");
  // The nine Param values are checked slot by slot, and the streamed index names the failing slot.
  const uint32_t params[9] = {32, 32, 4, 4, 16, 32, 1, 1, 2};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(info->Param[i], params[i]) << i;
  EXPECT_EQ(isaVersion, 7u);
  EXPECT_EQ(pageSize, 4096u);

  // Trap numbers 0 to 7 have names except 5; 8, a negative number and a far out-of-range number
  // must all answer null.
  const std::pair<int32_t, const char*> names[] = {
      {0, "reset"}, {1, "undefined_instruction"}, {2, "software_interrupt"}, {3, "prefetch_abort"},
      {4, "data_abort"}, {5, nullptr}, {6, "irq"}, {7, "fiq"}, {8, nullptr}, {-1, nullptr}, {1 << 30, nullptr}};
  for (auto [n, name] : names) {
    const char* got = ci->getTrapName(cpu, n);
    if (name)
      EXPECT_STREQ(got, name) << n;
    else
      EXPECT_EQ(got, nullptr) << n;
  }
}

TEST_F(ControlTest, AddressesTranslateToThemselves) {
  // Flags start as all ones, so the check below proves translateAddress writes 0 rather than
  // leaving the word untouched.
  uint32_t flags = 0xFFFFFFFF;
  // The address is wider than 32 bits and must come back unchanged, not truncated.
  EXPECT_EQ(ci->translateAddress(cpu, 0x123456789ull, &flags), 0x123456789ull);
  EXPECT_EQ(flags, 0u);
  // A null flags pointer must be accepted.
  EXPECT_EQ(ci->translateAddress(cpu, 0xFFFFF004, nullptr), 0xFFFFF004u);
}

TEST_F(ControlTest, TextSlots) {
  // The assembler slot answers 0 for an ordinary instruction text.
  EXPECT_EQ(ci->assemble(cpu, "add r0, r0, r0"), 0u);
  // the disassembler's text as a heap string, an empty one for a word no form takes
  for (auto [word, want] : {std::pair{0x973082D6u, "udivls r0,r6,r2"}, {0xE0800000u, "add LSL0"}, {0xFFFFFFFFu, ""}}) {
    // The result is released with std::free, so it must come from a malloc-compatible allocation;
    // null is never accepted, even for the undecodable word.
    char* text = ci->disassemble(cpu, word);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, want) << std::hex << word;
    std::free(text);
  }
}

TEST_F(ControlTest, InterruptRequests) {
  struct Case {
    const char* what;
    uint8_t line;
    uint32_t masks;  // CPSR bits 7:6
    oxle_CpuState state;
    uint8_t irqBefore;
    uint8_t irqAfter;  // == irqBefore: dropped, NextEvent untouched
    oxle_CpuState stateAfter;
  };
  const Case cases[] = {
      {"irq masked", 0, 0x80, oxCS_Nominal, 0, 0, oxCS_Nominal},
      {"irq masked on idling", 0, 0xC0, oxCS_Idling, 0, 0, oxCS_Idling},
      {"irq", 0, 0x00, oxCS_Nominal, 0, 1, oxCS_Nominal},
      {"irq with fiq masked", 0, 0x40, oxCS_Nominal, 2, 3, oxCS_Nominal},
      {"irq wakes idling", 0, 0x40, oxCS_Idling, 0, 1, oxCS_Nominal},
      {"irq leaves halted", 0, 0x00, oxCS_Halted, 0, 1, oxCS_Halted},
      {"fiq masked", 1, 0x40, oxCS_Nominal, 0, 0, oxCS_Nominal},
      {"fiq", 1, 0x80, oxCS_Nominal, 1, 3, oxCS_Nominal},
      {"fiq keeps idling", 1, 0x00, oxCS_Idling, 0, 2, oxCS_Idling},
  };
  for (const Case& c : cases) {
    // Only bits 7:6 vary between cases; every other CPSR bit stays as in 0x113.
    cpu->Cpsr = 0x113 | c.masks;
    cpu->Super.State = c.state;
    cpu->Irq = c.irqBefore;
    // With Cycles at 1234 and NextEvent at INT64_MAX, an accepted request shows as NextEvent
    // pulled down to the current cycle count, while a dropped one leaves INT64_MAX.
    cpu->Super.Cycles = 1234;
    cpu->Super.NextEvent = INT64_MAX;
    irqIface->raiseInterrupt(cpu, c.line);
    EXPECT_EQ(cpu->Irq, c.irqAfter) << c.what;
    EXPECT_EQ(cpu->Super.NextEvent, c.irqAfter == c.irqBefore ? INT64_MAX : 1234) << c.what;
    EXPECT_EQ(cpu->Super.State, c.stateAfter) << c.what;
  }
  // No case, masked or not, may log an error, and the interface's reserved slot stays null.
  EXPECT_TRUE(logs(LogLevel::Error).empty());
  EXPECT_EQ(irqIface->reserved, nullptr);
}

TEST_F(ControlTest, InterruptLinesOtherThanIrqAndFiqAreRejected) {
  cpu->Cpsr = 0x113;
  for (int line : {2, 255}) {
    // Logs are cleared on each pass so each line's message is checked on its own.
    oxle::host::clearLogs();
    const auto before = snapshot();
    irqIface->raiseInterrupt(cpu, static_cast<uint8_t>(line));
    // The whole state record is compared byte for byte, so a rejected line changes nothing at all.
    EXPECT_TRUE(snapshot() == before);
    EXPECT_EQ(logs(LogLevel::Error),
              std::vector<std::string>{"only supports irq=0 (ARM IRQ) and irq=1 (ARM FIQ)"});
  }
}

TEST_F(ControlTest, TrapMasksTellTheController) {
  connectIrqClient();
  ci->enableTraps(cpu);
  // 0x3D3 differs from 0x313 only in 0xC0, so disableTraps sets both mask bits that enableTraps
  // cleared.
  EXPECT_EQ(cpu->Cpsr, 0x313u);
  // Each enable or disable call adds exactly two updates, giving 2, 4 and 6.
  EXPECT_EQ(irq.updates, 2);
  ci->enableTraps(cpu);
  EXPECT_EQ(irq.updates, 4) << "told even when nothing changes";
  ci->disableTraps(cpu);
  EXPECT_EQ(cpu->Cpsr, 0x3D3u);
  EXPECT_EQ(irq.updates, 6);
}

TEST_F(ControlTest, NotificationsArePublishedOnRequest) {
  // Finds the first notification with that id and requires both its name and its object to match;
  // an id never published gives false.
  auto published = [&](int64_t id, const char* name) {
    for (const auto& n : oxle::host::notifications())
      if (n.id == id) return n.name == name && n.object == obj;
    return false;
  };
  ci->enableTrapEvents(cpu);
  EXPECT_TRUE(published(cpu->Events[0], "oxle.cpuTrapEntry"));
  EXPECT_TRUE(published(cpu->Events[2], "oxle.cpuTrapExit"));
  // Trap events fill slots 0 and 2 only; slot 1 belongs to error mode and 0 means nothing is
  // published.
  EXPECT_EQ(cpu->Events[1], 0);
  ci->enableErrorModeEvents(cpu);
  EXPECT_TRUE(published(cpu->Events[1], "oxle.cpuErrorMode"));
  // The ids are kept so that later enables can be compared against them.
  const int64_t first[] = {cpu->Events[0], cpu->Events[1], cpu->Events[2]};
  ci->disableTrapEvents(cpu);
  EXPECT_EQ(cpu->Events[0], 0);
  EXPECT_EQ(cpu->Events[2], 0);
  EXPECT_NE(cpu->Events[1], 0);
  ci->disableErrorModeEvents(cpu);
  EXPECT_EQ(cpu->Events[1], 0);

  // Enabled again and again: the same notifications, none published anew.
  const size_t count = oxle::host::notifications().size();
  for (int i = 0; i < 3; ++i) {
    ci->enableTrapEvents(cpu);
    ci->enableErrorModeEvents(cpu);
  }
  EXPECT_EQ(cpu->Events[0], first[0]);
  EXPECT_EQ(cpu->Events[1], first[1]);
  EXPECT_EQ(cpu->Events[2], first[2]);
  EXPECT_EQ(oxle::host::notifications().size(), count);
}

// ---- Address-translation cache invalidation.

bool isEmpty(const oxle_AtcEntry& e) { return e.Tag == 0xFFFFFFFFu && e.Pa == 0 && !e.Page && e.Cycles == 0; }

// Compares field by field rather than with memcmp, so padding bytes in oxle_AtcEntry cannot make
// equal entries differ.
bool sameEntry(const oxle_AtcEntry& a, const oxle_AtcEntry& b) {
  return a.Tag == b.Tag && a.Pa == b.Pa && a.Page == b.Page && a.Cycles == b.Cycles;
}

class AtcTest : public IfaceTest {
 protected:
  // Every entry holds the page of its slot, 0x0000 to 0xF000.
  void fill() {
    // All three caches and all three kinds get the same sixteen entries; none looks empty because
    // no Tag is 0xFFFFFFFF.
    for (auto& atc : cpu->Atc)
      for (auto& table : atc)
        for (uint32_t s = 0; s < 16; ++s) table[s] = {s << 12, 0x80000000u + (s << 12), page, 3};
  }
  // One 4096-aligned buffer is shared by every entry; only its address is stored and its bytes are
  // never read.
  alignas(4096) static inline unsigned char page[4096];
};

TEST_F(AtcTest, InvalidationByFlagsAndPages) {
  struct Case {
    const char* what;
    uint64_t addr, pages;
    uint32_t flags;
    // Decides, for cache, kind and slot, whether the entry must be emptied; all others must equal
    // their saved copy.
    std::function<bool(int atc, int kind, unsigned slot)> emptied;
  };
  const auto none = [](int, int, unsigned) { return false; };
  // Flag bits 0 to 2 pick kinds, bit 3 picks cache 0 and bit 4 picks cache 1; cache 2 is never
  // touched. For example, 0x15 picks cache 1 with kinds 0 and 2. From 0xE000 over 5 pages it hits
  // slots 14 and 15; 0x10000 onward maps to slots 0 to 2, whose tags 0 to 0x2000 don't match.
  const Case cases[] = {
      {"flags 0: user and privileged, all entries", 0x1004, 0, 0, [](int atc, int, unsigned) { return atc != 2; }},
      {"user read, two pages", 0x1000, 2, 0x0A,
       [](int atc, int kind, unsigned s) { return atc == 0 && kind == 1 && (s == 1 || s == 2); }},
      {"privileged fetch and write", 0xE000, 5, 0x15,
       [](int atc, int kind, unsigned s) { return atc == 1 && kind != 1 && (s == 14 || s == 15); }},
      {"all kinds, other bits ignored", 0x3000, 1, 0xFFFFFFFF, [](int atc, int, unsigned s) { return atc != 2 && s == 3; }},
      {"address not page aligned", 0x1004, 2, 0x1F, none},
      {"no pages", 0x1000, 0, 0x1F, none},
      {"no cache selected", 0x1000, 2, 0x07, none},
      {"no kind selected", 0x1000, 2, 0x18, none},
      {"address above 32 bits", 0x100001000ull, 2, 0x1F, none},
      {"huge page count", 0, UINT64_MAX, 0x1F, [](int atc, int, unsigned) { return atc != 2; }},
  };
  for (const Case& c : cases) {
    // Each case starts from a freshly filled cache so cases cannot affect one another.
    fill();
    oxle_Atc saved[3];
    std::memcpy(saved, cpu->Atc, sizeof saved);
    ci->invalidateAtc(cpu, c.addr, c.pages, c.flags);
    for (int atc = 0; atc < 3; ++atc)
      for (int kind = 0; kind < 3; ++kind)
        for (unsigned s = 0; s < 16; ++s) {
          const oxle_AtcEntry& e = cpu->Atc[atc][kind][s];
          if (c.emptied(atc, kind, s))
            EXPECT_TRUE(isEmpty(e)) << c.what << ": " << atc << "/" << kind << "/" << s;
          else
            EXPECT_TRUE(sameEntry(e, saved[atc][kind][s])) << c.what << ": " << atc << "/" << kind << "/" << s;
        }
  }
}

// The cache after the page-by-page loop over the range, done literally.
void invalidateByLoop(armv7_t* cpu, uint64_t addr, uint64_t pages, uint32_t flags) {
  for (int atc = 0; atc < 2; ++atc) {
    // Bit 3 selects cache 0 and bit 4 selects cache 1; cache 2 is never visited.
    if (!(flags & (atc == 0 ? 0x08u : 0x10u))) continue;
    for (int kind = 0; kind < 3; ++kind) {
      if (!(flags & (1u << kind))) continue;
      // i * 4096 wraps modulo 2^64, so a range starting just below 2^64 continues at page 0.
      for (uint64_t i = 0; i < pages; ++i) {
        const uint64_t p = addr + i * 4096;
        oxle_AtcEntry& e = cpu->Atc[atc][kind][(p >> 12) & 15];
        // Widening the tag means a page above 32 bits never matches, so such pages invalidate
        // nothing.
        if (uint64_t{e.Tag} == p) e = {0xFFFFFFFFu, 0, nullptr, 0};
      }
    }
  }
}

TEST_F(AtcTest, SameResultAsThePageLoop) {
  // A fixed seed makes all 3000 rounds repeat identically.
  std::mt19937_64 rng(104);
  // A zeroed heap state record of which only Atc is used, as the expected result.
  armv7_t& reference = *static_cast<armv7_t*>(std::calloc(1, sizeof(armv7_t)));
  for (int round = 0; round < 3000; ++round) {
    // Near 0 (ranges that wrap past 2^64), at the top of 32 bits (ranges that leave them) or anywhere.
    const int scenario = static_cast<int>(rng() % 4);
    // Scenario 0 gives base 0, scenario 1 gives 0xFFFF0000, and the rest give a random 64K-aligned
    // base below 2^32.
    const uint64_t base = scenario == 0 ? 0 : scenario == 1 ? 0xFFFF0000ull : (rng() & 0xFFFF0000u);
    for (auto& atc : cpu->Atc)
      for (auto& table : atc)
        for (uint32_t s = 0; s < 16; ++s) {
          uint32_t tag;
          // Adds 0 to 3 steps of 64K and truncates to 32 bits, so from 0xFFFF0000 a step of
          // 0x10000 wraps to 0.
          const uint32_t near = static_cast<uint32_t>(base + ((rng() % 4) << 16));
          // Case 0 is an empty tag and case 1 a random page. Case 2 is a page belonging to another
          // slot, which the page loop can never match. Cases 3 and 4 give the slot its own page.
          switch (rng() % 5) {
            case 0: tag = 0xFFFFFFFFu; break;
            case 1: tag = static_cast<uint32_t>(rng()) & 0xFFFFF000u; break;
            case 2: tag = near | (((s + 1 + rng() % 15) & 15) << 12); break;  // a page of another slot
            default: tag = near | (s << 12); break;
          }
          table[s] = {tag, tag, page, 1};
        }
    std::memcpy(reference.Atc, cpu->Atc, sizeof cpu->Atc);
    // Starts up to 8 pages below base; with base 0 and 3 drawn, 3*4096 - 8*4096 wraps to 2^64 -
    // 0x5000.
    uint64_t addr = base + ((rng() % 64) << 12) - (8 << 12);
    // In one round of eight, a byte offset usually leaves the address unaligned.
    if (rng() % 8 == 0) addr += rng() % 4096;
    const uint64_t pages = rng() % 40;
    // One round in ten uses flags 0; otherwise bit 5 may be set, and the page loop ignores it.
    const uint32_t flags = rng() % 10 == 0 ? 0 : static_cast<uint32_t>(rng() & 0x3F);
    ci->invalidateAtc(cpu, addr, pages, flags);
    // Flags 0 empties every entry of caches 0 and 1, whatever addr and pages hold.
    if (flags == 0)
      for (int atc = 0; atc < 2; ++atc)
        for (auto& table : reference.Atc[atc])
          for (auto& e : table) e = {0xFFFFFFFFu, 0, nullptr, 0};
    else
      invalidateByLoop(&reference, addr, pages, flags);
    // Cache 2 is compared too, proving it stays untouched.
    for (int atc = 0; atc < 3; ++atc)
      for (int kind = 0; kind < 3; ++kind)
        for (int s = 0; s < 16; ++s)
          ASSERT_TRUE(sameEntry(cpu->Atc[atc][kind][s], reference.Atc[atc][kind][s]))
              << std::hex << "addr " << addr << " pages " << pages << " flags " << flags << " entry " << atc << "/"
              << kind << "/" << s;
  }
  std::free(&reference);
}

// ---- Byte blocks.

struct RecordingMemory {
  void* obj = nullptr;
  void* dst = nullptr;
  const void* src = nullptr;
  uint64_t addr = 0;
  uint32_t size = 0;
  int flags = 0;
  // obj must point at a RecordingMemory, since it is cast back unchecked.
  static RecordingMemory& of(void* obj) { return *static_cast<RecordingMemory*>(obj); }
  // Records every argument and returns 7, a distinctive value showing that readBytes passes the
  // callee's result through.
  static int read(void* obj, void* dst, uint64_t addr, uint32_t size, int flags) {
    of(obj) = {obj, dst, nullptr, addr, size, flags};
    return 7;
  }
  static int write(void* obj, uint64_t addr, uint32_t size, const void* src, int flags) {
    of(obj) = {obj, nullptr, src, addr, size, flags};
    return -3;
  }
  // Aggregate order must match the member order of oxle_MemoryIface.
  static constexpr oxle_MemoryIface Iface = {read, write};
};

TEST_F(ControlTest, ByteBlocksPassStraightToMemory) {
  EXPECT_EQ(mem->readBytes(cpu, nullptr, 0, 4, 0), -1) << "no memory connected";
  EXPECT_EQ(mem->writeBytes(cpu, 0, 4, nullptr, 0), -1) << "no memory connected";

  RecordingMemory rec;
  cpu->memory = {&rec, &RecordingMemory::Iface};
  // Taken after connecting, so the memory field is already part of the baseline.
  const auto before = snapshot();
  char buf[8];
  // The address above 32 bits and the flags must arrive unaltered.
  EXPECT_EQ(mem->readBytes(cpu, buf, 0x1234567890ull, 8, 0x55), 7);
  EXPECT_EQ(rec.obj, &rec);
  EXPECT_EQ(rec.dst, buf);
  EXPECT_EQ(rec.addr, 0x1234567890ull);
  EXPECT_EQ(rec.size, 8u);
  EXPECT_EQ(rec.flags, 0x55);
  // A negative flags value is forwarded verbatim, and the -3 result is returned as is.
  EXPECT_EQ(mem->writeBytes(cpu, 0xFFFFFFFF00ull, 3, buf, -2), -3);
  EXPECT_EQ(rec.src, buf);
  EXPECT_EQ(rec.addr, 0xFFFFFFFF00ull);
  EXPECT_EQ(rec.size, 3u);
  EXPECT_EQ(rec.flags, -2);
  EXPECT_TRUE(snapshot() == before) << "no cache or counter changes";
}

}  // namespace
}  // namespace ifacetest
