// Memory access through the address-translation caches: miss and hit paths,
// the transaction fields, which cache and table, host page byte order,
// splitters, the hyper region warning and the strict alignment stops.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Target/ARM/IntrinsicsContract.h"
#include "common/TestProcessor.h"
#include "oxle-host/Host.h"

namespace {

using oxle::host::LogLevel;

using testcommon::Fatal;

// A memory model that records every transaction and answers from its own
// pages in the target memory image.
struct FakeMemory {
  enum Op { Fetch, Read, Write, Exchange };
  // serve copies the transaction before it fills Value, Page and Cycles, so tests see the request
  // rather than the reply.
  struct Call {
    Op op;
    oxle_MemTransaction t;  // as the processor sent it
  };

  std::vector<Call> calls;
  // Pages are keyed by 4 KiB-aligned address. Each page is 4096 zeroed bytes held as 512 uint64_t
  // words and is created on first touch.
  std::map<uint32_t, std::unique_ptr<uint64_t[]>> pages;
  // The cycles each reply reports, which the processor adds to its count on a miss; it is 3 unless
  // a test changes it.
  uint64_t cost = 3;
  // When false, replies carry a null page, which the processor does not cache, so every access
  // becomes a transaction.
  bool givePage = true;

  uint8_t* page(uint32_t addr) {
    // operator[] inserts an empty pointer for a new page, and the next line fills it with a
    // value-initialized, all-zero array.
    auto& p = pages[addr & 0xFFFFF000u];
    if (!p) p = std::make_unique<uint64_t[]>(512);
    return reinterpret_cast<uint8_t*>(p.get());
  }

  // Reads in the host page layout, where each 32-bit word holds its target bytes from the host
  // word's most significant byte down. On a little-endian host a byte at offset o lives at o^3 and
  // a halfword at o^2, while words and double-words are copied as they lie. For example, a byte
  // read at 0x101 comes from host byte 0x102.
  uint64_t load(uint32_t addr, unsigned size) {
    uint8_t* p = page(addr);
    uint32_t o = addr & 0xFFF;
    uint64_t v = 0;
    // size is log2 of the byte count: 0 is a byte, 1 a halfword, 2 a word, and anything else a
    // double-word whose low word is the one at the lower address.
    switch (size) {
      case 0: return p[o ^ 3];
      case 1: std::memcpy(&v, p + (o ^ 2), 2); return v;
      case 2: std::memcpy(&v, p + o, 4); return v;
      default: std::memcpy(&v, p + o, 8); return v;
    }
  }

  // Mirrors load, with the same size codes and the same byte-offset swizzle.
  void store(uint32_t addr, unsigned size, uint64_t v) {
    uint8_t* p = page(addr);
    uint32_t o = addr & 0xFFF;
    switch (size) {
      case 0: p[o ^ 3] = static_cast<uint8_t>(v); break;
      case 1: std::memcpy(p + (o ^ 2), &v, 2); break;
      case 2: std::memcpy(p + o, &v, 4); break;
      default: std::memcpy(p + o, &v, 8); break;
    }
  }

  // Every call is logged first. The old value is read before any store so that an exchange returns
  // what was there, and a write's Value is left as sent. Each reply gets the page pointer (or
  // null) and the fixed cost.
  void serve(Op op, oxle_MemTransaction* t) {
    calls.push_back({op, *t});
    uint32_t a = static_cast<uint32_t>(t->Va);
    uint64_t old = load(a, t->Size);
    if (op == Write || op == Exchange) store(a, t->Size, t->Value);
    if (op != Write) t->Value = old;
    t->Page = givePage ? page(a) : nullptr;
    t->Cycles = cost;
  }

  // The context pointer passed back is the FakeMemory set in cpu->memaccess.
  static FakeMemory* self(void* obj) { return static_cast<FakeMemory*>(obj); }
  static void fetch(void* o, oxle_MemTransaction* t) { self(o)->serve(Fetch, t); }
  static void read(void* o, oxle_MemTransaction* t) { self(o)->serve(Read, t); }
  static void write(void* o, oxle_MemTransaction* t) { self(o)->serve(Write, t); }
  static void exchange(void* o, oxle_MemTransaction* t) { self(o)->serve(Exchange, t); }
  // The entries are in the order fetch, read, write, exchange; the fifth is left null.
  static constexpr oxle_MemAccessIface Iface = {fetch, read, write, exchange, nullptr};
};

// CPSR.M values for the user, supervisor, system and hypervisor modes.
constexpr uint32_t Usr = 0x10, Svc = 0x13, Sys = 0x1F, Hyp = 0x1A;

class MemoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cpu = testcommon::createTestProcessor("memcpu");
    ASSERT_NE(cpu, nullptr);
    // Routes every transaction to this fixture's FakeMemory before any access runs.
    cpu->memaccess = {&mem, &FakeMemory::Iface};
    cpu->Cpsr = 0x1D3;  // Supervisor
    cpu->GPRs[15] = 0x8000;
  }
  void TearDown() override { testcommon::destroyTestProcessor(cpu); }

  // Returns the cache that the current CPSR mode selects; see CacheFollowsTheMode.
  oxle_Atc* atc() { return emu__getCurrentAtc(cpu); }
  int64_t cycles() const { return cpu->Super.Cycles; }
  size_t warnings() const { return oxle::host::countLogs(LogLevel::Warning); }

  // A page of the test mapped by hand into every table of the current cache.
  uint8_t* mapPage(uint32_t addr, uint64_t cost = 2) {
    // The page comes from the fake memory, so later host-word checks read the same bytes the
    // processor hits.
    uint8_t* p = mem.page(addr);
    // Kinds 0, 1 and 2 are the fetch, read and write tables (see accesses). With this identity
    // mapping, every access kind hits without a transaction.
    for (uint32_t kind = 0; kind < 3; ++kind) emu__atcInsert(atc(), addr, addr, p, cost, kind);
    return p;
  }
  uint32_t hostWord(uint32_t addr) {
    uint32_t v;
    // Reads the raw host word in page layout rather than target order, with the offset rounded
    // down to a word.
    std::memcpy(&v, mem.page(addr) + (addr & 0xFFC), 4);
    return v;
  }
  void setHostWord(uint32_t addr, uint32_t v) { std::memcpy(mem.page(addr) + (addr & 0xFFC), &v, 4); }

  FakeMemory mem;
  armv7_t* cpu = nullptr;
};

// ---- Miss, then hit, for every sized operation.

struct Access {
  // One sized memory entry point, together with what its miss must look like.
  const char* name;
  FakeMemory::Op op;
  // The size code carried in the transaction, using the same codes as FakeMemory::load.
  uint8_t size;
  uint32_t kind;      // table filled by the miss
  bool alsoWrite;     // an exchange fills the write table as well
  bool sendsValue;    // the transaction carries the value
  // Calls the entry point; writes return 0 so every row can be compared the same way.
  std::function<uint64_t(cpu_t*, oxle_Atc*, uint32_t)> run;
};

// Write and exchange data, cut to each width, so the Value sent can be checked.
const uint64_t V = 0x0123456789ABCDEFull;

std::vector<Access> accesses() {
  return {
      {"fetch", FakeMemory::Fetch, 2, 0, false, false,
       [](cpu_t* c, oxle_Atc* a, uint32_t x) { return emu__memory_fetch(c, a, x); }},
      {"fetch_16", FakeMemory::Fetch, 1, 0, false, false,
       [](cpu_t* c, oxle_Atc* a, uint32_t x) { return emu__memory_fetch_16(c, a, x); }},
      {"fetch_i16", FakeMemory::Fetch, 1, 0, false, false,
       [](cpu_t* c, oxle_Atc* a, uint32_t x) { return emu__memory_fetch_i16(c, a, x); }},
      {"fetch_i32", FakeMemory::Fetch, 2, 0, false, false,
       [](cpu_t* c, oxle_Atc* a, uint32_t x) { return emu__memory_fetch_i32(c, a, x); }},
      {"read_i8", FakeMemory::Read, 0, 1, false, false,
       [](cpu_t* c, oxle_Atc* a, uint32_t x) { return emu__memory_read_i8(c, a, x); }},
      {"read_i16", FakeMemory::Read, 1, 1, false, false,
       [](cpu_t* c, oxle_Atc* a, uint32_t x) { return emu__memory_read_i16(c, a, x); }},
      {"read_i32", FakeMemory::Read, 2, 1, false, false,
       [](cpu_t* c, oxle_Atc* a, uint32_t x) { return emu__memory_read_i32(c, a, x); }},
      {"read_i64", FakeMemory::Read, 3, 1, false, false,
       [](cpu_t* c, oxle_Atc* a, uint32_t x) { return emu__memory_read_i64(c, a, x); }},
      {"write_i8", FakeMemory::Write, 0, 2, false, true,
       [](cpu_t* c, oxle_Atc* a, uint32_t x) { emu__memory_write_i8(c, a, x, V & 0xFF); return uint64_t{0}; }},
      {"write_i16", FakeMemory::Write, 1, 2, false, true,
       [](cpu_t* c, oxle_Atc* a, uint32_t x) { emu__memory_write_i16(c, a, x, V & 0xFFFF); return uint64_t{0}; }},
      {"write_i32", FakeMemory::Write, 2, 2, false, true,
       [](cpu_t* c, oxle_Atc* a, uint32_t x) { emu__memory_write_i32(c, a, x, V & 0xFFFFFFFF); return uint64_t{0}; }},
      {"write_i64", FakeMemory::Write, 3, 2, false, true,
       [](cpu_t* c, oxle_Atc* a, uint32_t x) { emu__memory_write_i64(c, a, x, V); return uint64_t{0}; }},
      {"exchange_i8", FakeMemory::Exchange, 0, 1, true, true,
       [](cpu_t* c, oxle_Atc* a, uint32_t x) { return emu__memory_exchange_i8(c, a, x, V & 0xFF); }},
      {"exchange_i32", FakeMemory::Exchange, 2, 1, true, true,
       [](cpu_t* c, oxle_Atc* a, uint32_t x) { return emu__memory_exchange_i32(c, a, x, V & 0xFFFFFFFF); }},
  };
}

TEST_F(MemoryTest, MissSendsOneTransactionFillsItsTableThenHits) {
  const uint32_t addr = 0x00003108;
  for (const Access& a : accesses()) {
    SCOPED_TRACE(a.name);
    // Putting tag 0xFFFFFFFF in every entry of all caches and kinds makes each access start as a
    // miss. Entries hold {Tag, Pa, Page, Cycles}.
    for (auto& k : cpu->Atc)
      for (auto& kind : k)
        for (auto& e : kind) e = {0xFFFFFFFFu, 0, nullptr, 0};
    mem.calls.clear();
    mem.cost = 7;
    // A double-word of known bytes at the address, so reads return data and writes overwrite it.
    mem.store(addr, 3, 0x1122334455667788ull);
    const int64_t before = cycles();

    // The miss path sends one transaction, whose request fields are checked before the tables are
    // examined.
    uint64_t first = a.run(cpu, atc(), addr);
    ASSERT_EQ(mem.calls.size(), 1u);
    const oxle_MemTransaction& t = mem.calls[0].t;
    EXPECT_EQ(mem.calls[0].op, a.op);
    EXPECT_EQ(t.Va, addr);
    EXPECT_EQ(t.Pa, addr);
    EXPECT_EQ(t.Size, a.size);
    EXPECT_EQ(t.InitiatorType, oxIT_Cpu);
    EXPECT_EQ(t.Initiator, cpu);
    // The processor leaves Page null and Cycles and Flags zero; FakeMemory fills them in the
    // reply.
    EXPECT_EQ(t.Page, nullptr);
    EXPECT_EQ(t.Cycles, 0u);
    EXPECT_EQ(t.Flags, 0u);
    if (a.sendsValue) {
      // A mask of the width's bits: size 1 gives 8<<1 = 16 bits, or 0xFFFF, and size 3 keeps all
      // 64 bits.
      uint64_t mask = a.size == 3 ? ~0ull : (1ull << (8u << a.size)) - 1;
      EXPECT_EQ(t.Value, V & mask);
    }
    // A miss costs the reply's Cycles, which is 7 here.
    EXPECT_EQ(cycles(), before + 7);

    // The reply's page sits in the table of the access kind (and only there).
    for (uint32_t kind = 0; kind < 3; ++kind) {
      // Slot 3 holds page 0x3000 for address 0x3108, since the examples here use the page number's
      // low four bits as the slot. The entry keeps the full access address as Pa.
      const oxle_AtcEntry& e = (*atc())[kind][3];
      bool filled = kind == a.kind || (a.alsoWrite && kind == 2);
      if (filled) {
        EXPECT_EQ(e.Tag, 0x00003000u);
        EXPECT_EQ(e.Pa, addr);
        EXPECT_EQ(e.Page, mem.page(addr));
        EXPECT_EQ(e.Cycles, 7u);
      } else {
        EXPECT_EQ(e.Tag, 0xFFFFFFFFu) << "kind " << kind;
      }
    }
    // In Supervisor mode only privileged cache 1 is filled; user cache 0 and hypervisor cache 2
    // keep the empty tag.
    for (uint32_t other : {0u, 2u})
      EXPECT_EQ(cpu->Atc[other][a.kind][3].Tag, 0xFFFFFFFFu) << "cache " << other;

    // Second access: on the page, no transaction, the entry's cost again.
    mem.store(addr, 3, 0x1122334455667788ull);
    uint64_t second = a.run(cpu, atc(), addr);
    EXPECT_EQ(mem.calls.size(), 1u);
    // A hit charges the entry's Cycles again, 7 more for 14. An exchange hit charges both its read
    // and write entries, 7+7, for 21.
    EXPECT_EQ(cycles(), before + (a.alsoWrite ? 21 : 14));
    EXPECT_EQ(first, second);
  }
}

// With no page in the reply nothing is cached, so both reads transact. They cost 3+3 = 6 cycles
// and return the zeroed page's 0.
TEST_F(MemoryTest, ReplyWithoutPageIsNotCached) {
  mem.givePage = false;
  EXPECT_EQ(emu__memory_read_i32(cpu, atc(), 0x2000), 0u);
  EXPECT_EQ(emu__memory_read_i32(cpu, atc(), 0x2000), 0u);
  EXPECT_EQ(mem.calls.size(), 2u);
  EXPECT_EQ(cycles(), 6);
  EXPECT_EQ((*atc())[1][2].Tag, 0xFFFFFFFFu);
}

// 0x1000 and 0x11000 share slot 1, so the second miss evicts the first. 0x11004 then hits, 0x1004
// misses again, and the third transaction is for 0x1004.
TEST_F(MemoryTest, PagesSharingASlotReplaceEachOther) {
  emu__memory_read_i32(cpu, atc(), 0x00001000);
  emu__memory_read_i32(cpu, atc(), 0x00011000);
  EXPECT_EQ((*atc())[1][1].Tag, 0x00011000u);
  emu__memory_read_i32(cpu, atc(), 0x00011004);
  emu__memory_read_i32(cpu, atc(), 0x00001004);
  ASSERT_EQ(mem.calls.size(), 3u);
  EXPECT_EQ(mem.calls[2].t.Va, 0x00001004u);
}

// Each kind has its own table, so the first read, write and fetch of page 0x4000 each miss once,
// and the second round all hit.
TEST_F(MemoryTest, ReadFetchAndWriteTablesAreSeparate) {
  emu__memory_read_i32(cpu, atc(), 0x4000);
  emu__memory_write_i32(cpu, atc(), 0x4000, 1);
  emu__memory_fetch(cpu, atc(), 0x4000);
  emu__memory_read_i32(cpu, atc(), 0x4004);
  emu__memory_write_i32(cpu, atc(), 0x4004, 2);
  emu__memory_fetch(cpu, atc(), 0x4004);
  ASSERT_EQ(mem.calls.size(), 3u);
  EXPECT_EQ(mem.calls[0].op, FakeMemory::Read);
  EXPECT_EQ(mem.calls[1].op, FakeMemory::Write);
  EXPECT_EQ(mem.calls[2].op, FakeMemory::Fetch);
}

// ---- Which cache: CPSR.M picks user, privileged or hypervisor.

TEST_F(MemoryTest, CacheFollowsTheMode) {
  // Expected cache per mode number: user and any unlisted mode value go to 0, the privileged modes
  // to 1, and hypervisor (0x1A) to 2.
  struct Case {
    uint32_t mode;
    uint32_t cache;
  } cases[] = {{0x10, 0}, {0x11, 1}, {0x12, 1}, {0x13, 1}, {0x16, 1}, {0x17, 1}, {0x1A, 2},
               {0x1B, 1}, {0x1F, 1}, {0x00, 0}, {0x0F, 0}, {0x14, 0}, {0x15, 0}, {0x18, 0},
               {0x19, 0}, {0x1C, 0}, {0x1D, 0}, {0x1E, 0}};
  for (const Case& c : cases) {
    cpu->Cpsr = 0x1C0 | c.mode;
    // The table is indexed directly by the five mode bits.
    EXPECT_EQ(ModeATCMap[c.mode], c.cache) << std::hex << c.mode;
    EXPECT_EQ(emu__getCurrentAtc(cpu), &cpu->Atc[c.cache]) << std::hex << c.mode;
  }
}

// Svc and Sys share cache 1, so the read of 0x5004 hits. Usr and Hyp each have their own cache and
// miss, which gives three transactions.
TEST_F(MemoryTest, PrivilegedPageMissesInUserModeAndStaysCached) {
  cpu->Cpsr = 0x1C0 | Svc;
  emu__memory_read_i32(cpu, emu__getCurrentAtc(cpu), 0x5000);
  cpu->Cpsr = 0x1C0 | Sys;
  emu__memory_read_i32(cpu, emu__getCurrentAtc(cpu), 0x5004);  // same privileged cache
  EXPECT_EQ(mem.calls.size(), 1u);
  cpu->Cpsr = 0x1C0 | Usr;
  emu__memory_read_i32(cpu, emu__getCurrentAtc(cpu), 0x5008);
  cpu->Cpsr = 0x1C0 | Hyp;
  emu__memory_read_i32(cpu, emu__getCurrentAtc(cpu), 0x500C);
  EXPECT_EQ(mem.calls.size(), 3u);
  // A mode change drops nothing.
  EXPECT_EQ(cpu->Atc[1][1][5].Tag, 0x5000u);
  EXPECT_EQ(cpu->Atc[0][1][5].Tag, 0x5000u);
  EXPECT_EQ(cpu->Atc[2][1][5].Tag, 0x5000u);
}

// ---- Host page byte order: the host word at offset 0x100 holds the target
// bytes 11 22 33 44 from its most significant byte down.

TEST_F(MemoryTest, HostPageByteOrderOfEachWidth) {
  const uint32_t A = 0x6100;
  // mapPage puts page 0x6000 into every table of the current cache, so every access below hits
  // without a transaction.
  mapPage(A);
  setHostWord(A, 0x11223344);
  setHostWord(A + 4, 0x55667788);
  // Reads come back in target order: byte A+1 is 0x22 and halfword A+2 is 0x3344. The i64 takes
  // its low half from A and its high half from A+4. Split forms gather bytes big-endian, so i32 at
  // A+1 is 22 33 44 55, and i64 at A+1 takes its last byte from the zeroed A+8.
  struct Case {
    const char* what;
    uint64_t got, want;
  } cases[] = {
      {"i8 A", emu__memory_read_i8(cpu, atc(), A), 0x11},
      {"i8 A+1", emu__memory_read_i8(cpu, atc(), A + 1), 0x22},
      {"i8 A+2", emu__memory_read_i8(cpu, atc(), A + 2), 0x33},
      {"i8 A+3", emu__memory_read_i8(cpu, atc(), A + 3), 0x44},
      {"i16 A", emu__memory_read_i16(cpu, atc(), A), 0x1122},
      {"i16 A+2", emu__memory_read_i16(cpu, atc(), A + 2), 0x3344},
      {"i32 A", emu__memory_read_i32(cpu, atc(), A), 0x11223344},
      {"i64 A", emu__memory_read_i64(cpu, atc(), A), 0x5566778811223344ull},
      {"fetch A", emu__memory_fetch(cpu, atc(), A), 0x11223344},
      {"fetch_i32 A", emu__memory_fetch_i32(cpu, atc(), A), 0x11223344},
      {"fetch_16 A", emu__memory_fetch_16(cpu, atc(), A), 0x1122},
      {"fetch_16 A+2", emu__memory_fetch_16(cpu, atc(), A + 2), 0x3344},
      {"fetch_i16 A+2", emu__memory_fetch_i16(cpu, atc(), A + 2), 0x3344},
      {"atcfetch A", emu__memory_atcfetch(atc(), A), 0x11223344},
      {"split i32 A+1", emu__memory_read_i32_missaligned(cpu, atc(), A + 1), 0x22334455},
      {"split i16 A+3", emu__memory_read_i16_missaligned(cpu, atc(), A + 3), 0x4455},
      {"split i64 A+1", emu__memory_read_i64_missaligned(cpu, atc(), A + 1), 0x2233445566778800ull},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
  EXPECT_TRUE(mem.calls.empty());

  // Writes land in target order: i64 puts its low word at A and its high word at A+4. The split
  // i32 of 0xA1B2C3D4 at A+1 stores A1 B2 C3 into the first word's low three bytes and D4 into the
  // second word's top byte.
  struct Write {
    const char* what;
    std::function<void()> run;
    uint32_t word0, word1;
  } writes[] = {
      {"i8 A+1", [&] { emu__memory_write_i8(cpu, atc(), A + 1, 0xAA); }, 0x11AA3344, 0x55667788},
      {"i8 A+3", [&] { emu__memory_write_i8(cpu, atc(), A + 3, 0xAA); }, 0x112233AA, 0x55667788},
      {"i16 A", [&] { emu__memory_write_i16(cpu, atc(), A, 0xBEEF); }, 0xBEEF3344, 0x55667788},
      {"i16 A+2", [&] { emu__memory_write_i16(cpu, atc(), A + 2, 0xBEEF); }, 0x1122BEEF, 0x55667788},
      {"i32 A", [&] { emu__memory_write_i32(cpu, atc(), A, 0xCAFEF00D); }, 0xCAFEF00D, 0x55667788},
      {"i64 A", [&] { emu__memory_write_i64(cpu, atc(), A, 0x0102030405060708ull); }, 0x05060708, 0x01020304},
      {"split i32 A+1", [&] { emu__memory_write_i32_missaligned(cpu, atc(), A + 1, 0xA1B2C3D4); },
       0x11A1B2C3, 0xD4667788},
      {"split i16 A+3", [&] { emu__memory_write_i16_missaligned(cpu, atc(), A + 3, 0xA1B2); }, 0x112233A1,
       0xB2667788},
      {"split i64 A+2", [&] { emu__memory_write_i64_missaligned(cpu, atc(), A + 2, 0xA1A2A3A4A5A6A7A8ull); },
       0x1122A1A2, 0xA3A4A5A6},
  };
  for (const Write& w : writes) {
    // Both words are reset before each write, so every row starts from the same bytes.
    setHostWord(A, 0x11223344);
    setHostWord(A + 4, 0x55667788);
    w.run();
    EXPECT_EQ(hostWord(A), w.word0) << w.what;
    EXPECT_EQ(hostWord(A + 4), w.word1) << w.what;
  }
  EXPECT_TRUE(mem.calls.empty());
}

TEST_F(MemoryTest, DoubleWordMissUsesThePageLayout) {
  const uint32_t A = 0x7008;
  // On a miss the double-word arrives from FakeMemory as its raw eight bytes with the low word
  // from A, and it must equal the later hit from the page.
  mem.store(A, 2, 0x11223344);
  mem.store(A + 4, 2, 0x55667788);
  uint64_t miss = emu__memory_read_i64(cpu, atc(), A);
  uint64_t hit = emu__memory_read_i64(cpu, atc(), A);
  EXPECT_EQ(miss, 0x5566778811223344ull);
  EXPECT_EQ(hit, miss);
  EXPECT_EQ(mem.calls.size(), 1u);
}

TEST_F(MemoryTest, FetchesReadAtTheAlignedAddress) {
  const uint32_t A = 0x8FFC;  // last word of its page
  mapPage(A);
  setHostWord(A, 0x11223344);
  // Fetches round the address down: fetch and fetch_i32 round to the word, and fetch_16 to the
  // halfword, so A+3 reads 0x3344 from A+2.
  EXPECT_EQ(emu__memory_fetch(cpu, atc(), A + 2), 0x11223344u);
  EXPECT_EQ(emu__memory_fetch_i32(cpu, atc(), A + 3), 0x11223344u);
  EXPECT_EQ(emu__memory_fetch_16(cpu, atc(), A + 3), 0x3344u);
  EXPECT_EQ(emu__memory_atcfetch(atc(), A + 1), 0x11223344u);

  // Without a page each fetch transacts, which shows the rounded address the processor sends:
  // 0x9002 becomes 0x9000 and 0x9003 becomes 0x9002.
  mem.givePage = false;
  emu__memory_fetch(cpu, atc(), 0x9002);
  emu__memory_fetch_16(cpu, atc(), 0x9003);
  ASSERT_EQ(mem.calls.size(), 2u);
  EXPECT_EQ(mem.calls[0].t.Va, 0x9000u);
  EXPECT_EQ(mem.calls[1].t.Va, 0x9002u);
}

TEST_F(MemoryTest, AtcFetchNeverTransactsNorCounts) {
  // A miss returns 0xFFFFFFFF without calling the memory model.
  EXPECT_EQ(emu__memory_atcfetch(atc(), 0xA000), 0xFFFFFFFFu);
  mapPage(0xA000, 9);
  setHostWord(0xA010, 0x12345678);
  EXPECT_EQ(emu__memory_atcfetch(atc(), 0xA010), 0x12345678u);
  EXPECT_TRUE(mem.calls.empty());
  // Neither call adds cycles, even the hit on an entry whose cost is 9.
  EXPECT_EQ(cycles(), 0);
}

// ---- Splitters: one byte access each, in the documented order.

TEST_F(MemoryTest, SplittersProbeEachByteInOrder) {
  // With no page, every byte probe is a transaction that gets logged.
  mem.givePage = false;
  const uint32_t A = 0xB0FD;  // crosses the word boundary
  // Target byte A+i holds 0xA0+i, so each result shows which bytes were read and in which order.
  for (uint32_t i = 0; i < 12; ++i) mem.store(A + i, 0, 0xA0 + i);
  // Reads probe from A upward and put the first byte in the top position, giving 0xA0A1 and so on.
  // Writes probe from the last byte down to A and send the value's least significant byte first.
  struct Case {
    const char* what;
    std::function<uint64_t()> run;
    FakeMemory::Op op;
    std::vector<uint32_t> addrs;
    std::vector<uint64_t> values;  // written bytes
    uint64_t result;
  } cases[] = {
      {"read i16", [&] { return emu__memory_read_i16_missaligned(cpu, atc(), A); }, FakeMemory::Read,
       {A, A + 1}, {}, 0xA0A1},
      {"read i32", [&] { return emu__memory_read_i32_missaligned(cpu, atc(), A); }, FakeMemory::Read,
       {A, A + 1, A + 2, A + 3}, {}, 0xA0A1A2A3},
      {"read i64", [&] { return emu__memory_read_i64_missaligned(cpu, atc(), A); }, FakeMemory::Read,
       {A, A + 1, A + 2, A + 3, A + 4, A + 5, A + 6, A + 7}, {}, 0xA0A1A2A3A4A5A6A7ull},
      {"write i16", [&] { emu__memory_write_i16_missaligned(cpu, atc(), A, 0x1234); return 0ull; },
       FakeMemory::Write, {A + 1, A}, {0x34, 0x12}, 0},
      {"write i32", [&] { emu__memory_write_i32_missaligned(cpu, atc(), A, 0x12345678); return 0ull; },
       FakeMemory::Write, {A + 3, A + 2, A + 1, A}, {0x78, 0x56, 0x34, 0x12}, 0},
      {"write i64",
       [&] { emu__memory_write_i64_missaligned(cpu, atc(), A, 0x1122334455667788ull); return 0ull; },
       FakeMemory::Write, {A + 7, A + 6, A + 5, A + 4, A + 3, A + 2, A + 1, A},
       {0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    mem.calls.clear();
    const int64_t before = cycles();
    EXPECT_EQ(c.run(), c.result);
    ASSERT_EQ(mem.calls.size(), c.addrs.size());
    for (size_t i = 0; i < c.addrs.size(); ++i) {
      EXPECT_EQ(mem.calls[i].op, c.op);
      EXPECT_EQ(mem.calls[i].t.Va, c.addrs[i]);
      // Every probe is a single byte, with size code 0.
      EXPECT_EQ(mem.calls[i].t.Size, 0);
      if (!c.values.empty()) {
        EXPECT_EQ(mem.calls[i].t.Value, c.values[i]);
      }
    }
    // Each probe costs one reply's 3 cycles, so an i64 costs 24.
    EXPECT_EQ(cycles(), before + 3 * static_cast<int64_t>(c.addrs.size()));
  }
}

// ---- Hyper region warning: byte, halfword and double-word writes only.

TEST_F(MemoryTest, HyperRegionWarningByWidthAndPlace) {
  // warnsWhenInside gives one warning per write, except none for i32, and one per byte for the
  // split forms (2, 4 and 8).
  struct Width {
    const char* name;
    std::function<void(uint32_t)> run;
    size_t warnsWhenInside;
  };
  const std::vector<Width> widths = {
      {"i8", [&](uint32_t a) { emu__memory_write_i8(cpu, atc(), a, 1); }, 1},
      {"i16", [&](uint32_t a) { emu__memory_write_i16(cpu, atc(), a, 1); }, 1},
      {"i32", [&](uint32_t a) { emu__memory_write_i32(cpu, atc(), a, 1); }, 0},
      {"i64", [&](uint32_t a) { emu__memory_write_i64(cpu, atc(), a, 1); }, 1},
      {"split i16", [&](uint32_t a) { emu__memory_write_i16_missaligned(cpu, atc(), a, 1); }, 2},
      {"split i32", [&](uint32_t a) { emu__memory_write_i32_missaligned(cpu, atc(), a, 1); }, 4},
      {"split i64", [&](uint32_t a) { emu__memory_write_i64_missaligned(cpu, atc(), a, 1); }, 8},
  };
  // In these rows a write warns when pc is between 0x80100000 and 0x801FFFFC and addr is at most
  // 0x800FFFF0; each of the other rows moves pc or addr outside those bounds.
  struct Place {
    uint32_t pc, addr;
    bool inside;
  } places[] = {
      {0x80100010, 0x80000000, true},  {0x80100000, 0x800FFFF0, true},  {0x801FFFFC, 0x00000000, true},
      {0x80100010, 0x80100000, false}, {0x80100010, 0x80200000, false}, {0x80200000, 0x80000000, false},
      {0x800FFFFC, 0x80000000, false}, {0x00100000, 0x00000000, false},
  };
  mem.givePage = false;  // every store reaches memory
  for (const Place& p : places) {
    for (const Width& w : widths) {
      char where[64];
      std::snprintf(where, sizeof where, "%s pc %08x addr %08x", w.name, p.pc, p.addr);
      SCOPED_TRACE(where);
      oxle::host::clearLogs();
      mem.calls.clear();
      // The warning is judged from the current PC held in GPRs[15].
      cpu->GPRs[15] = p.pc;
      w.run(p.addr);
      EXPECT_EQ(warnings(), p.inside ? w.warnsWhenInside : 0u);
      EXPECT_FALSE(mem.calls.empty());  // the store is carried out
    }
  }
  // One more write checks the exact message and that the log record's source is this processor.
  oxle::host::clearLogs();
  cpu->GPRs[15] = 0x80100010;
  emu__memory_write_i8(cpu, atc(), 0x80000000, 1);
  ASSERT_EQ(oxle::host::logRecords().size(), 1u);
  EXPECT_EQ(oxle::host::logRecords()[0].text, "write to 0x80000000 hyper region @ 0x80100010");
  EXPECT_EQ(oxle::host::logRecords()[0].source, cpu);
}

// ---- Strict widths stop before any access.

TEST_F(MemoryTest, MisalignedStrictAccessesStopBeforeTheProbe) {
  const uint32_t A = 0xC000;
  // mapPage makes every access a hit, so any stop must come from the alignment check rather than
  // from a transaction.
  mapPage(A);
  setHostWord(A, 0x11223344);
  setHostWord(A + 4, 0x55667788);
  setHostWord(A + 8, 0x99AABBCC);
  cpu->GPRs[15] = 0x80100010;  // a warning would show if the test came after it
  // A double-word at A+4 is word-aligned yet still stops, so i64 needs eight-byte alignment.
  struct Case {
    const char* message;
    std::function<void()> run;
  } cases[] = {
      {"missaligned half word read", [&] { emu__memory_read_i16(cpu, atc(), A + 1); }},
      {"missaligned word read", [&] { emu__memory_read_i32(cpu, atc(), A + 2); }},
      {"missaligned word read", [&] { emu__memory_read_i32(cpu, atc(), A + 1); }},
      {"missaligned double-word read", [&] { emu__memory_read_i64(cpu, atc(), A + 4); }},
      {"missaligned half word write", [&] { emu__memory_write_i16(cpu, atc(), A + 3, 0xFFFF); }},
      {"missaligned word write", [&] { emu__memory_write_i32(cpu, atc(), A + 1, 0xFFFFFFFF); }},
      {"missaligned double-word write", [&] { emu__memory_write_i64(cpu, atc(), A + 4, ~0ull); }},
      {"missaligned word exchange", [&] { emu__memory_exchange_i32(cpu, atc(), A + 2, 0xFFFFFFFF); }},
  };
  for (const Case& c : cases) {
    oxle::host::clearLogs();
    const int64_t before = cycles();
    // Stops are thrown as testcommon's Fatal carrying the message; reaching the next line means
    // there was no stop.
    try {
      c.run();
      ADD_FAILURE() << c.message << ": no stop";
    } catch (const Fatal& f) {
      EXPECT_EQ(std::string(f.what()), c.message);
    }
    // No cycles, no warning, exactly one fatal log and three untouched host words together show
    // that the stop came before any probe or store.
    EXPECT_EQ(cycles(), before) << c.message;
    EXPECT_EQ(warnings(), 0u) << c.message;
    ASSERT_EQ(oxle::host::countLogs(LogLevel::Fatal), 1u);
    EXPECT_EQ(oxle::host::logRecords().back().source, cpu);
    EXPECT_EQ(hostWord(A), 0x11223344u) << c.message;
    EXPECT_EQ(hostWord(A + 4), 0x55667788u) << c.message;
    EXPECT_EQ(hostWord(A + 8), 0x99AABBCCu) << c.message;
  }
  EXPECT_TRUE(mem.calls.empty());
}

// ---- Exchanges.

TEST_F(MemoryTest, ExchangeHitNeedsBothTablesAndSwapsInPlace) {
  const uint32_t A = 0xD040;
  uint8_t* page = mem.page(A);
  setHostWord(A, 0x11223344);
  // Only the read table is filled, so the exchange misses. FakeMemory swaps byte A+1, returns the
  // old 0x22 and charges its cost of 3.
  emu__atcInsert(atc(), A, A, page, 2, 1);  // read table only: a miss
  EXPECT_EQ(emu__memory_exchange_i8(cpu, atc(), A + 1, 0xAA), 0x22u);
  ASSERT_EQ(mem.calls.size(), 1u);
  EXPECT_EQ(mem.calls[0].op, FakeMemory::Exchange);
  EXPECT_EQ(hostWord(A), 0x11AA3344u);
  EXPECT_EQ(cycles(), 3);

  // With both the read entry (cost 2) and the write entry (cost 5) present, exchanges hit and swap
  // in the page. Each charges 2+5 = 7, for a total of 3+7+7 cycles.
  emu__atcInsert(atc(), A, A, page, 2, 1);
  emu__atcInsert(atc(), A, A, page, 5, 2);
  EXPECT_EQ(emu__memory_exchange_i8(cpu, atc(), A + 3, 0xBB), 0x44u);
  EXPECT_EQ(hostWord(A), 0x11AA33BBu);
  // The i32 exchange returns the word as the earlier byte exchange left it.
  EXPECT_EQ(emu__memory_exchange_i32(cpu, atc(), A, 0xCAFEF00D), 0x11AA33BBu);
  EXPECT_EQ(hostWord(A), 0xCAFEF00Du);
  EXPECT_EQ(mem.calls.size(), 1u);
  EXPECT_EQ(cycles(), 3 + 7 + 7);
}

TEST_F(MemoryTest, InsertAndLookup) {
  uint8_t page[8];
  // The tag is stored page-aligned, while Pa, the page pointer and the cost are kept as given.
  emu__atcInsert(atc(), 0x1234F678, 0x99, page, 11, 2);
  // 0xAAAAF000 and 0x1234F678 share slot 15, so the lookup returns that entry even though its tag
  // differs.
  oxle_AtcEntry* e = emu__atcLookup(atc(), 0xAAAAF000, 2);  // same slot, no tag test
  EXPECT_EQ(e, &(*atc())[2][15]);
  EXPECT_EQ(e->Tag, 0x1234F000u);
  EXPECT_EQ(e->Pa, 0x99u);
  EXPECT_EQ(e->Page, page);
  EXPECT_EQ(e->Cycles, 11u);
  // Switching from Supervisor to User leaves the privileged cache's entry in place.
  emu__switchAtc(cpu, 0x13, 0x10);
  EXPECT_EQ(cpu->Atc[1][2][15].Tag, 0x1234F000u);
}

}  // namespace
