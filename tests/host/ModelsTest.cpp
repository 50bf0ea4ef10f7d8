// Host models: RAM in the target memory image, the device page, the interrupt-controller double.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "Target/Common/Cpu.h"
#include "oxle-c/Target/Cpu.h"
#include "oxle-host/Host.h"
#include "oxle-host/Models.h"

using namespace oxle::host;

namespace {

// A processor stand-in: the initiator of transactions and the target of interrupts.
struct FakeCpu {
  // Core comes first, so the tests can cast the object pointer from createObject back to FakeCpu;
  // its Queue and NextEvent are where the interrupt double schedules its raises.
  oxle_Cpu Core;
  // Filled through the "irqClient" port when connectPort runs; the interrupt test calls
  // ackInterrupt and updateInterrupts through it, as a processor would.
  oxle_IrqClientIfaceRef IrqClient;
};

// One entry per access the RAM hands back to the initiator's InvalidMemAccessIface, as a kind
// letter ('f', 'r', 'w' or 'x') and the physical address. SetUp clears it, because it outlives
// each test.
std::vector<std::pair<char, uint64_t>> invalid;  // kind, address
// Exit reasons passed to leaveEmuCore. A write to the exit register should add oxCER_Break.
std::vector<int> leaves;
// Interrupt lines in the order the double raised them, repeats included.
std::vector<uint8_t> raised;

void invalidFetch(void*, oxle_MemTransaction* t) { invalid.emplace_back('f', t->Pa); }
void invalidRead(void*, oxle_MemTransaction* t) { invalid.emplace_back('r', t->Pa); }
void invalidWrite(void*, oxle_MemTransaction* t) { invalid.emplace_back('w', t->Pa); }
void invalidExchange(void*, oxle_MemTransaction* t) { invalid.emplace_back('x', t->Pa); }
// Table order is fetch, read, write, exchange; the fifth slot is left null.
const oxle_MemAccessIface InvalidAccess = {invalidFetch, invalidRead, invalidWrite, invalidExchange, nullptr};

void leaveEmuCore(void*, oxle_CpuExitReason reason) { leaves.push_back(reason); }
void raiseInterrupt(void*, uint8_t line) { raised.push_back(line); }
// Registered as the processor's "IrqIface", so that connectPort hands it to the double's cpuIrq
// side.
const oxle_IrqCtrlIface IrqCtrl = {raiseInterrupt, nullptr};

// Built once and zero-initialised, so every processor query except leaveEmuCore is null.
const oxle_CpuIface& fakeCpuIface() {
  static oxle_CpuIface iface = [] {
    oxle_CpuIface i{};
    i.leaveEmuCore = leaveEmuCore;
    return i;
  }();
  return iface;
}

// calloc leaves IrqClient disconnected. NextEvent at INT64_MAX means nothing is scheduled, and the
// interrupt test sees it fall to 50 after raiseAt.
void* createFake(const char*, int, const oxle_CreateArg*) {
  auto* cpu = static_cast<FakeCpu*>(std::calloc(1, sizeof(FakeCpu)));
  cpu->Core.Queue = oxle_allocateEventQueue();
  cpu->Core.NextEvent = INT64_MAX;
  return cpu;
}

// The queue is disposed while its pointer is still readable, before the block that holds it is
// freed.
void disposeFake(void* obj) {
  oxle_disposeEventQueue(static_cast<FakeCpu*>(obj)->Core.Queue);
  std::free(obj);
}

// The static initialiser runs the registration only once per process, although SetUp calls this
// before every test.
void registerFakeCpu() {
  static bool done = [] {
    oxle_Class* c = oxle_registerClass("FakeCpu", createFake, disposeFake);
    oxle_qualifyAsCpu(c);
    oxle_addInterface(c, "CpuIface", "CpuIface", &fakeCpuIface(), 0, "");
    oxle_addInterface(c, "IrqIface", "IrqCtrlIface", &IrqCtrl, 0, "");
    oxle_addInterface(c, "InvalidMemAccessIface", "MemAccessIface", &InvalidAccess, 0, "");
    oxle_addProperty(c, "irqClient", offsetof(FakeCpu, IrqClient), oxPT_IfaceRef, 1, 0, 0, "");
    oxle_addPort(c, "irqClient", "IrqIface", "interrupt controller interface");
    return true;
  }();
  (void)done;
}

// Each test gets a new processor, RAM and device object. The RAM maps 0x1000 to 0x2FFF, and the
// device object is only connected where a test does so.
class Models : public ::testing::Test {
 protected:
  void SetUp() override {
    registerModels();
    registerFakeCpu();
    cpu = createObject("FakeCpu", "cpu");
    ram = createObject("RAM", "ram");
    dev = createObject("Devices", "devices");
    access = getInterfaceAs<oxle_MemAccessIface>(ram, "MemAccessIface");
    memory = getInterfaceAs<oxle_MemoryIface>(ram, "MemoryIface");
    // An ASSERT in SetUp stops the test before its body touches a null interface.
    ASSERT_TRUE(cpu && ram && dev && access && memory);
    // Start 0x1000, length 0x2000: the accesses at 0x0FFF, 0x2FFE and 0x3000 fall just outside or
    // across the edges.
    ram::addRange(ram, 0x1000, 0x2000);
    invalid.clear();
    leaves.clear();
    raised.clear();
    // The recorders and the log are global, so each test starts them empty.
    clearLogs();
  }
  void TearDown() override {
    destroyObject(dev);
    destroyObject(ram);
    destroyObject(cpu);
  }

  // Size is a code: 0 byte, 1 halfword, 2 word, 3 double word. Initiator is the processor, so
  // refused accesses reach its InvalidMemAccessIface and land in invalid.
  oxle_MemTransaction tx(uint64_t addr, uint8_t size, uint64_t value = 0) {
    oxle_MemTransaction t{};
    t.Va = t.Pa = addr;
    t.Size = size;
    t.Value = value;
    t.InitiatorType = oxIT_Cpu;
    t.Initiator = cpu;
    return t;
  }
  uint64_t readTx(uint64_t addr, uint8_t size) {
    oxle_MemTransaction t = tx(addr, size);
    access->read(ram, &t);
    return t.Value;
  }
  void writeTx(uint64_t addr, uint8_t size, uint64_t value) {
    oxle_MemTransaction t = tx(addr, size, value);
    access->write(ram, &t);
  }

  oxle_Object* cpu;
  oxle_Object* ram;
  oxle_Object* dev;
  const oxle_MemAccessIface* access;
  const oxle_MemoryIface* memory;
};

TEST_F(Models, RamHoldsTheTargetMemoryImage) {
  // The "cycles" property is reported back in each transaction's Cycles.
  ASSERT_TRUE(setProperty(ram, "cycles", 0, 3));
  oxle_MemTransaction t = tx(0x1000, 2, 0x11223344);
  access->write(ram, &t);
  EXPECT_EQ(t.Cycles, 3u);
  ASSERT_NE(t.Page, nullptr);
  EXPECT_EQ(t.Page, ram::page(ram, 0x1000));
  // The page handed back is the host page itself, aligned to 4096 bytes.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(t.Page) % 4096, 0u);
  writeTx(0x1004, 2, 0x55667788);

  // The host page: native words, the byte at the lowest address most significant.
  auto* page = static_cast<uint8_t*>(t.Page);
  uint32_t w;
  std::memcpy(&w, page, 4);
  EXPECT_EQ(w, 0x11223344u);
  // A byte at address a sits at host offset a ^ 3 within its word: 0x1000 is offset 3, holding
  // 0x11, the most significant byte of the native word.
  EXPECT_EQ(page[0 ^ 3], 0x11);
  EXPECT_EQ(page[1 ^ 3], 0x22);
  uint64_t d;
  // Read natively, eight bytes give the word at 0x1004 in the upper half and the word at 0x1000 in
  // the lower half.
  std::memcpy(&d, page, 8);
  EXPECT_EQ(d, 0x5566778811223344u);

  struct Case {
    uint64_t addr;
    uint8_t size;
    uint64_t value;
  };
  // Worked example: a byte read at 0x1003 uses host offset 0, the low byte of native 0x11223344,
  // which is 0x44. A misaligned word at 0x1001 joins bytes 22 33 44 55 with the first one highest.
  const Case reads[] = {
      {0x1000, 0, 0x11}, {0x1001, 0, 0x22}, {0x1003, 0, 0x44}, {0x1004, 0, 0x55},
      {0x1000, 1, 0x1122}, {0x1002, 1, 0x3344}, {0x1006, 1, 0x7788},
      {0x1000, 2, 0x11223344}, {0x1004, 2, 0x55667788},
      {0x1000, 3, 0x5566778811223344},
      {0x1001, 2, 0x22334455}, {0x1003, 1, 0x4455},  // misaligned, composed big-endian
  };
  // The unary plus prints the uint8_t size as a number, not a character.
  for (const Case& c : reads) EXPECT_EQ(readTx(c.addr, c.size), c.value) << std::hex << c.addr << " size " << +c.size;

  uint8_t bytes[8];
  // readBytes gives bytes in address order and returns 0 on success; it returns -1 when any byte
  // is unmapped.
  ASSERT_EQ(memory->readBytes(ram, bytes, 0x1000, 8, 0), 0);
  const uint8_t expect[8] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
  EXPECT_EQ(std::memcmp(bytes, expect, 8), 0);
  EXPECT_EQ(ram::read32(ram, 0x1004), 0x55667788u);

  // Narrow writes land in the same image; a double word spans two words (and here two pages).
  writeTx(0x1001, 0, 0xAB);
  writeTx(0x1006, 1, 0xCDEF);
  EXPECT_EQ(readTx(0x1000, 2), 0x11AB3344u);
  EXPECT_EQ(readTx(0x1004, 2), 0x5566CDEFu);
  // A double word keeps the same order as in the reads: low half 0x05060708 goes to 0x1FFC and
  // high half 0x01020304 goes to 0x2000, across the page boundary.
  writeTx(0x1FFC, 3, 0x0102030405060708);
  EXPECT_EQ(ram::read32(ram, 0x1FFC), 0x05060708u);
  EXPECT_EQ(ram::read32(ram, 0x2000), 0x01020304u);
  EXPECT_EQ(readTx(0x1FFC, 3), 0x0102030405060708u);

  const uint8_t block[5] = {0xA0, 0xA1, 0xA2, 0xA3, 0xA4};
  // writeBytes takes (address, length, source), unlike readBytes' (destination, address, length).
  // Only the first two bytes of block go in, at 0x2FFE and 0x2FFF, the last mapped bytes.
  ASSERT_EQ(memory->writeBytes(ram, 0x2FFE, 2, block, 0), 0);
  EXPECT_EQ(readTx(0x2FFE, 1), 0xA0A1u);
  ram::write32(ram, 0x1010, 0xCAFEBABE);
  // The halfword at 0x1012 is the low half of the word at 0x1010.
  EXPECT_EQ(readTx(0x1012, 1), 0xBABEu);
}

// A page never written reads as zeros and takes no host memory: a read's reply carries no
// page, so that no initiator keeps one that the first write would leave behind. A write
// gives the page its host page, which every later access sees.
TEST_F(Models, RamPageNeverWrittenReadsAsZeros) {
  struct Case {
    const char* first;  // the first access to the page
    bool givesPage;
  };
  // givesPage: whether the first access allocates the host page and reports it in the reply.
  const Case cases[] = {{"fetch", false}, {"read", false}, {"read across pages", false}, {"readBytes", false},
                        {"write", true},  {"exchange", true}, {"writeBytes", true}};
  uint64_t base = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first);
    // Steps 1 MiB per case, so each case starts on pages nothing has touched. at = base + 0xFFC
    // leaves a double word read spanning into the next page.
    base += 0x100000;  // two pages of their own
    ram::addRange(ram, base, 0x2000);
    const uint64_t at = base + 0xFFC;
    const std::string first = c.first;
    oxle_MemTransaction t = tx(at, 2, 0);
    uint8_t bytes[4] = {9, 9, 9, 9};
    if (first == "fetch") {
      access->fetch(ram, &t);
    } else if (first == "read") {
      access->read(ram, &t);
    } else if (first == "read across pages") {
      t = tx(at, 3, 0);
      access->read(ram, &t);
    } else if (first == "readBytes") {
      ASSERT_EQ(memory->readBytes(ram, bytes, at, 4, 0), 0);
      // The zeros must overwrite the 9s, since reading an untouched page yields zeros.
      EXPECT_EQ(std::memcmp(bytes, "\0\0\0\0", 4), 0);
    } else if (first == "write") {
      // A write of zero still allocates the page; the value written does not decide it.
      t.Value = 0;
      access->write(ram, &t);
    } else if (first == "exchange") {
      access->exchange(ram, &t);
    } else {
      const uint8_t zeros[4] = {};
      ASSERT_EQ(memory->writeBytes(ram, at, 4, zeros, 0), 0);
      // writeBytes has no transaction reply, so t.Page is taken from the RAM to keep the checks
      // below the same for every case.
      t.Page = ram::page(ram, at);
    }
    EXPECT_EQ(t.Value, 0u);
    EXPECT_EQ(t.Page != nullptr, c.givesPage);
    EXPECT_EQ(ram::page(ram, at) != nullptr, c.givesPage);
    // Either both are null or both are the same page: no reply carries a page the RAM does not
    // hold.
    EXPECT_EQ(t.Page, ram::page(ram, at));
    EXPECT_EQ(ram::read32(ram, at), 0u);

    // A write afterwards, through the other door, is seen by every read.
    ASSERT_TRUE(ram::write32(ram, at, 0xC0FFEE01));
    uint8_t* page = ram::page(ram, at);
    ASSERT_NE(page, nullptr);
    if (c.givesPage) {
      // A page handed out earlier stays the page in use, so an initiator that kept it still sees
      // later writes.
      EXPECT_EQ(page, t.Page);
    }
    oxle_MemTransaction again = tx(at, 2);
    access->read(ram, &again);
    EXPECT_EQ(again.Value, 0xC0FFEE01u);
    // Once the page exists, even a read's reply carries it.
    EXPECT_EQ(again.Page, page);
    uint32_t native;
    // Aligned words are stored native, so the host page holds 0xC0FFEE01 as a plain uint32_t at
    // offset 0xFFC.
    std::memcpy(&native, page + 0xFFC, 4);
    EXPECT_EQ(native, 0xC0FFEE01u);
    ASSERT_EQ(memory->readBytes(ram, bytes, at, 4, 0), 0);
    // readBytes returns those bytes in address order, most significant first.
    EXPECT_EQ(std::memcmp(bytes, "\xC0\xFF\xEE\x01", 4), 0);
  }
}

TEST_F(Models, RamExchangeSwapsAtTheTransactionSize) {
  writeTx(0x1000, 2, 0x11223344);
  oxle_MemTransaction t = tx(0x1000, 2, 0xAABBCCDD);
  access->exchange(ram, &t);
  EXPECT_EQ(t.Value, 0x11223344u);
  EXPECT_NE(t.Page, nullptr);
  t = tx(0x1003, 0, 0x99);
  access->exchange(ram, &t);
  // Byte 0x1003 is the least significant byte of the big-endian word 0xAABBCCDD: the old 0xDD
  // comes back and 0x99 replaces it.
  EXPECT_EQ(t.Value, 0xDDu);
  EXPECT_EQ(readTx(0x1000, 2), 0xAABBCC99u);
}

TEST_F(Models, AccessOutsideTheRangesGoesToTheInitiator) {
  // Snapshot of the last mapped word, to show that the half-outside write below stores nothing at
  // all.
  uint64_t before = ram::read32(ram, 0x2FFC);
  oxle_MemTransaction t = tx(0x3000, 2);
  access->fetch(ram, &t);
  // A write that straddles the end of the range is refused whole and goes to the initiator at its
  // start address.
  t = tx(0x2FFE, 2, 1);  // half inside, half outside
  access->write(ram, &t);
  t = tx(0x0FFF, 0);
  access->read(ram, &t);
  // A refused read answers zero and no page.
  EXPECT_EQ(t.Value, 0u);
  EXPECT_EQ(t.Page, nullptr);
  t = tx(0x5000, 2);
  access->exchange(ram, &t);
  // One record per refused access, in call order, each with its own kind letter.
  EXPECT_EQ(invalid, (std::vector<std::pair<char, uint64_t>>{{'f', 0x3000}, {'w', 0x2FFE}, {'r', 0xFFF}, {'x', 0x5000}}));
  EXPECT_EQ(ram::read32(ram, 0x2FFC), before);

  // An initiator without the interface gets an error logged and no page.
  t = tx(0x5000, 2);
  // With no initiator, nothing is added to invalid; one error is logged instead.
  t.Initiator = nullptr;
  access->read(ram, &t);
  EXPECT_EQ(t.Page, nullptr);
  EXPECT_EQ(countLogs(LogLevel::Error), 1u);

  uint8_t bytes[4] = {1, 2, 3, 4};
  // Block copies that straddle a range edge fail with -1 and leave memory unchanged.
  EXPECT_EQ(memory->writeBytes(ram, 0x2FFE, 4, bytes, 0), -1);
  EXPECT_EQ(memory->readBytes(ram, bytes, 0x0FFF, 2, 0), -1);
  EXPECT_EQ(ram::read32(ram, 0x2FFC), before);
  // mapped takes a start and a length: 0x2000 bytes from 0x1000 fit exactly, and one byte more
  // does not.
  EXPECT_TRUE(access->mapped(ram, 0x1000, 0x2000));
  EXPECT_FALSE(access->mapped(ram, 0x1000, 0x2001));
}

TEST_F(Models, DevicePageConsoleAndExit) {
  oxle_MemTransaction t = tx(ConsoleRegister, 0, 'h');
  // The device page is just RAM address space until the "devices" property is connected, so this
  // write is refused like any other.
  access->write(ram, &t);  // no device connected yet: an invalid access
  EXPECT_EQ(invalid.size(), 1u);

  ASSERT_TRUE(connect(ram, "devices", 0, dev, "MemAccessIface"));
  testing::internal::CaptureStdout();
  // midLine is true while the last console byte written was not a newline.
  EXPECT_FALSE(devices::midLine(dev));
  writeTx(ConsoleRegister, 0, 'h');
  writeTx(ConsoleRegister, 0, 'i');
  EXPECT_TRUE(devices::midLine(dev));
  // A word write to the console sends only its low byte, 0x0A, a newline, which ends the line.
  t = tx(ConsoleRegister, 2, 0x1234560A);  // a word: its low byte
  access->write(ram, &t);
  EXPECT_FALSE(devices::midLine(dev));
  EXPECT_EQ(devices::flush(), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "hi\n");
  // Device accesses return no page, so no initiator can bypass the device by writing the page
  // directly.
  EXPECT_EQ(t.Page, nullptr);
  EXPECT_EQ(readTx(ConsoleRegister, 2), 0u);

  uint32_t status;
  EXPECT_FALSE(devices::exitWritten(dev, &status));
  // The exit register keeps the whole word as the status and asks the initiating processor to
  // leave the core with oxCER_Break.
  t = tx(ExitRegister, 2, 0x12345603);
  access->write(ram, &t);
  EXPECT_TRUE(devices::exitWritten(dev, &status));
  EXPECT_EQ(status, 0x12345603u);
  EXPECT_EQ(leaves, std::vector<int>{oxCER_Break});
  EXPECT_EQ(t.Page, nullptr);
}

TEST_F(Models, IrqDoubleRaisesThroughTheProcessorQueueAndRecords) {
  oxle_Object* dbl = createObject("IrqDouble", "irq");
  std::string err;
  // Pairs both sides: the processor's irqClient receives the double's IrqClientIface, and the
  // double's cpuIrq receives the processor's IrqIface.
  ASSERT_TRUE(connectPort(cpu, "irqClient", dbl, "IrqClientIface", "cpuIrq", &err)) << err;
  auto* core = reinterpret_cast<FakeCpu*>(cpu);
  EXPECT_TRUE(irq::quiet(dbl));

  // Quiet only when no raise is still to come and no line is asserted.
  ASSERT_TRUE(irq::raiseAt(dbl, 100, 1));
  // The earliest pending raise sets the processor's NextEvent, here 50, not 100.
  ASSERT_TRUE(irq::raiseAt(dbl, 50, 0));
  EXPECT_FALSE(irq::quiet(dbl));
  EXPECT_EQ(core->Core.NextEvent, 50);
  oxle_eventTrigger(core->Core.Queue, 49);
  EXPECT_TRUE(raised.empty());
  EXPECT_EQ(oxle_eventTrigger(core->Core.Queue, 50), 100);
  EXPECT_EQ(raised, std::vector<uint8_t>{0});
  oxle_eventTrigger(core->Core.Queue, 100);
  EXPECT_EQ(raised, (std::vector<uint8_t>{0, 1}));
  // raiseNow raises at once, without going through the queue.
  EXPECT_TRUE(irq::raiseNow(dbl, 1));
  EXPECT_EQ(raised.size(), 3u);

  // A line stays asserted until the processor takes it: each update raises it again.
  struct Step {
    int ack;  // the line acknowledged first, or -1
    std::vector<uint8_t> raisedAfterUpdate;
  };
  const Step steps[] = {{-1, {0, 1, 1, 1, 0}}, {1, {0, 1, 1, 1, 0, 0}}, {0, {0, 1, 1, 1, 0, 0}}};
  for (const Step& s : steps) {
    if (s.ack >= 0) core->IrqClient.Iface->ackInterrupt(core->IrqClient.Obj, static_cast<uint8_t>(s.ack));
    core->IrqClient.Iface->updateInterrupts(core->IrqClient.Obj);
    EXPECT_EQ(raised, s.raisedAfterUpdate) << "after acknowledging " << s.ack;
    EXPECT_EQ(irq::quiet(dbl), s.ack == 0) << "after acknowledging " << s.ack;
  }
  // Acknowledgements are kept in order, and the three updateInterrupts calls are counted.
  EXPECT_EQ(irq::acks(dbl), (std::vector<uint8_t>{1, 0}));
  EXPECT_EQ(irq::updates(dbl), 3u);

  // No event fires at or past the processor's time ceiling: a raise there never comes.
  static_assert(TimeCeiling == oxle::cpu::TimeCeiling, "the host's copy of the processor's time ceiling");
  // Raises at TimeCeiling or at INT64_MAX leave the double quiet. One tick below the ceiling
  // counts as pending.
  ASSERT_TRUE(irq::raiseAt(dbl, TimeCeiling, 0));
  ASSERT_TRUE(irq::raiseAt(dbl, INT64_MAX, 1));
  EXPECT_TRUE(irq::quiet(dbl));
  ASSERT_TRUE(irq::raiseAt(dbl, TimeCeiling - 1, 0));
  EXPECT_FALSE(irq::quiet(dbl));
  destroyObject(dbl);
}

}  // namespace
