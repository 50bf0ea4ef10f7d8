// The device page: a console register and an exit register. Replies carry no host page,
// so the processor never caches the page and every access reaches the model.
#include <cstdio>
#include <string>

#include "Classes.h"
#include "oxle-c/Target/Cpu.h"
#include "oxle-host/Host.h"
#include "oxle-host/Models.h"

namespace oxle::host {
namespace {

struct DevicesState {
  std::string console;
  bool exitWritten = false;
  uint32_t exitValue = 0;
};

struct DevicesObject {
  oxle_Object Header;
  DevicesState* State;
};

DevicesState& state(void* obj) { return *static_cast<DevicesObject*>(obj)->State; }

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
    char c = static_cast<char>(t->Value & 0xFF);
    s.console += c;
    std::fputc(c, stdout);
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
  return addr >= DevicePage && addr + size <= DevicePage + 4096 && addr + size >= addr;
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

const std::string& console(void* dev) { return state(dev).console; }

bool exitWritten(void* dev, uint32_t* value) {
  if (value) *value = state(dev).exitValue;
  return state(dev).exitWritten;
}

}  // namespace devices
}  // namespace oxle::host
