// A processor object for the runtime-operation tests, with fatal stops turned
// into exceptions and a helper that catches the jumps back to the loop.
#ifndef OXLE_TESTS_RUNTIME_RUNTIMEFIXTURE_H
#define OXLE_TESTS_RUNTIME_RUNTIMEFIXTURE_H

#include <gtest/gtest.h>

#include <csetjmp>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Target/ARM/IntrinsicsContract.h"
#include "oxle-host/Host.h"

extern "C" oxle_Class* oxle_pluginInit(void);

namespace rttest {

using oxle::host::LogLevel;

struct Fatal : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// No jump happened.
inline constexpr int NoJump = -1;

// Runs f with the processor's re-entry point set here; answers the code of the
// jump that f made (a jump with code 0 arrives as 1), or NoJump when f returned.
__attribute__((noinline)) inline int jumpCode(cpu_t* cpu, const std::function<void()>& f) {
  int code = setjmp(cpu->Super.jmpbuf.buf);
  if (code != 0) return code;
  f();
  return NoJump;
}

// Interrupt controller that counts the processor's notifications.
struct CountingIrqClient {
  int updates = 0;
  std::vector<uint8_t> acks;
  static void ack(void* obj, uint8_t line) { static_cast<CountingIrqClient*>(obj)->acks.push_back(line); }
  static void update(void* obj) { ++static_cast<CountingIrqClient*>(obj)->updates; }
  static constexpr oxle_IrqClientIface Iface = {ack, update};
};

class RuntimeTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static const bool registered = (oxle_pluginInit(), true);
    (void)registered;
  }

  void SetUp() override {
    oxle::host::setLogQuiet(true);
    oxle::host::setFatalHandler([](const std::string& msg) { throw Fatal(msg); });
    static int serial = 0;
    obj = oxle::host::createObject("ARMv7-R", "rtcpu" + std::to_string(serial++));
    ASSERT_NE(obj, nullptr);
    cpu = reinterpret_cast<cpu_t*>(obj);
    oxle::host::clearLogs();
  }

  void TearDown() override {
    oxle::host::destroyObject(obj);
    oxle::host::setFatalHandler({});
  }

  void connectIrqClient() { cpu->IrqClient = {&irq, &CountingIrqClient::Iface}; }

  // Texts logged at a level since the last clearLogs.
  static std::vector<std::string> logs(LogLevel level) {
    std::vector<std::string> out;
    for (const auto& r : oxle::host::logRecords())
      if (r.level == level) out.push_back(r.text);
    return out;
  }

  // Stores CPSR and selects the matching register-map row.
  void setMode(uint32_t cpsr) { emu__arm_setCpsr(cpu, cpsr); }

  oxle_Object* obj = nullptr;
  cpu_t* cpu = nullptr;
  CountingIrqClient irq;
};

}  // namespace rttest

#endif
