// The device page: a console register and an exit register. Replies carry no host page,
// so the processor never caches the page and every access reaches the model.
#include <cerrno>
#include <cstdio>

#include "Classes.h"
#include "oxle-c/Target/Cpu.h"
#include "oxle-host/Host.h"
#include "oxle-host/Models.h"

namespace oxle::host {
namespace {

// errno of the first failed write to standard output: one stream for the whole process.
int outputError = 0;

struct DevicesState {
  bool midLine = false;  // the last console byte was not a newline
  bool exitWritten = false;
  uint32_t exitValue = 0;
};

struct DevicesObject {
  oxle_Object Header;
  DevicesState* State;
};

DevicesState& state(void* obj) { return *static_cast<DevicesObject*>(obj)->State; }

// Standard output failed (errno says why): later console bytes go nowhere, and the
// processor that wrote the byte, if one did, ends its run after this instruction.
void outputFailed(const oxle_MemTransaction* t) {
  if (!outputError) outputError = errno ? errno : EIO;
  if (!t || t->InitiatorType != oxIT_Cpu) return;
  auto* cpu = getInterfaceAs<oxle_CpuIface>(t->Initiator, "CpuIface");
  if (cpu && cpu->forceEarlyExit) cpu->forceEarlyExit(t->Initiator);
}

void read(void*, oxle_MemTransaction* t) {
  t->Value = 0;
  t->Page = nullptr;
  t->Cycles = 0;
}

void write(void* obj, oxle_MemTransaction* t) {
  t->Page = nullptr;
  t->Cycles = 0;
  DevicesState& s = state(obj);
  if (t->Pa == ConsoleRegister) {
    if (outputError) return;
    const char c = static_cast<char>(t->Value & 0xFF);
    s.midLine = c != '\n';
    // Console bytes come from the simulation's thread alone: no lock is taken for each.
    if (putc_unlocked(c, stdout) == EOF) outputFailed(t);
  } else if (t->Pa == ExitRegister) {
    s.exitWritten = true;
    s.exitValue = static_cast<uint32_t>(t->Value);
    if (t->InitiatorType != oxIT_Cpu) return;
    auto* cpu = getInterfaceAs<oxle_CpuIface>(t->Initiator, "CpuIface");
    if (cpu && cpu->leaveEmuCore) cpu->leaveEmuCore(t->Initiator, oxCER_Break);
  }
}

void exchange(void* obj, oxle_MemTransaction* t) {
  write(obj, t);
  t->Value = 0;
}

int mapped(void*, uint64_t addr, uint64_t size) {
  return addr >= DevicePage && addr + size <= DevicePage + DevicePageSize && addr + size >= addr;
}

const oxle_MemAccessIface DevicesAccess = {read, read, write, exchange, mapped};

void* create(const char*, int, const oxle_CreateArg*) {
  auto* dev = new DevicesObject{};
  dev->State = new DevicesState;
  return dev;
}

void dispose(void* obj) {
  delete static_cast<DevicesObject*>(obj)->State;
  delete static_cast<DevicesObject*>(obj);
}

}  // namespace

void registerDevicesClass() {
  oxle_Class* c = oxle_registerClass("Devices", create, dispose);
  oxle_addInterface(c, "MemAccessIface", "MemAccessIface", &DevicesAccess, 0, "");
}

namespace devices {

bool midLine(void* dev) { return state(dev).midLine; }

int flush() {
  // A write that failed leaves the stream's error flag, though nothing is left to flush.
  if (!outputError && (std::fflush(stdout) != 0 || std::ferror(stdout))) outputFailed(nullptr);
  return outputError;
}

bool exitWritten(void* dev, uint32_t* value) {
  if (value) *value = state(dev).exitValue;
  return state(dev).exitWritten;
}

}  // namespace devices
}  // namespace oxle::host
