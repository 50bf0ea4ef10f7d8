// A framework that hands a slot a null object, name, buffer, record or callback gets a
// logged error and a zero answer, never a crash.
#include <cstdlib>
#include <functional>
#include <string>
#include <type_traits>

#include "iface/IfaceFixture.h"

namespace ifacetest {
namespace {

using NullArguments = IfaceTest;

// Calls a slot with a null object and zero for every other argument.
template <typename R, typename... A>
void callWithNullObject(R (*slot)(void*, A...)) {
  // A char* result is freed as a caller-owned buffer, and any other result is discarded. A{}...
  // value-initializes each remaining argument, so pointers are null and numbers 0.
  if constexpr (std::is_same_v<R, char*>)
    std::free(slot(nullptr, A{}...));
  else
    (void)slot(nullptr, A{}...);
}

// Each slot of every table, called with a null object, must log exactly one error naming the null
// object.
TEST_F(NullArguments, EverySlotRefusesANullObject) {
  const auto* ev = oxle::host::getInterfaceAs<oxle_EventIface>(obj, "EventIface");
  const auto* clock = oxle::host::getInterfaceAs<oxle_ClockIface>(obj, "ClockIface");
  const auto* reset = oxle::host::getInterfaceAs<oxle_ResetIface>(obj, "ResetIface");
  const auto* power = oxle::host::getInterfaceAs<oxle_PowerIface>(obj, "PowerIface");
// Stringizes the pair into "table.slot" and wraps the call so callWithNullObject can deduce the
// slot's return and argument types.
#define SLOT(table, slot) {#table "." #slot, [&] { callWithNullObject(table->slot); }}
  const std::pair<const char*, std::function<void()>> slots[] = {
      SLOT(ci, reset), SLOT(ci, run), SLOT(ci, runUntil), SLOT(ci, step), SLOT(ci, stepUntil),
      SLOT(ci, raiseTrap), SLOT(ci, enterIdleMode), SLOT(ci, leaveEmuCore), SLOT(ci, getFreq),
      SLOT(ci, getCycles), SLOT(ci, getSteps), SLOT(ci, getState), SLOT(ci, setPc), SLOT(ci, getPc),
      SLOT(ci, setGpr), SLOT(ci, getGpr), SLOT(ci, setFpr32), SLOT(ci, getFpr32), SLOT(ci, setFpr64),
      SLOT(ci, getFpr64), SLOT(ci, setSpr), SLOT(ci, getSpr), SLOT(ci, getRegId), SLOT(ci, getRegName),
      SLOT(ci, assemble), SLOT(ci, disassemble), SLOT(ci, enableTraps), SLOT(ci, disableTraps),
      SLOT(ci, invalidateAtc), SLOT(ci, translateAddress), SLOT(ci, getPowerState), SLOT(ci, setPowerState),
      SLOT(ci, enableTrapEvents), SLOT(ci, disableTrapEvents), SLOT(ci, enableErrorModeEvents),
      SLOT(ci, disableErrorModeEvents), SLOT(ci, getMachine), SLOT(ci, raiseTrapNoJmp), SLOT(ci, getTrapName),
      SLOT(ci, getCpuInfo), SLOT(ci, wakeUp), SLOT(ci, forceEarlyExit),
      SLOT(arm, getBankedRegister), SLOT(arm, getMode), SLOT(arm, getExecMode), SLOT(arm, setExecMode),
      SLOT(arm, getAPSR), SLOT(arm, setAPSR), SLOT(arm, getFpscr), SLOT(arm, setFpscr), SLOT(arm, getFpexc),
      SLOT(arm, setFpexc), SLOT(arm, getFpinst), SLOT(arm, setFpinst),
      SLOT(irqIface, raiseInterrupt), SLOT(mem, readBytes), SLOT(mem, writeBytes),
      SLOT(invalid, fetch), SLOT(invalid, read), SLOT(invalid, write), SLOT(invalid, exchange),
      SLOT(ev, postCallback), SLOT(ev, removeCallback), SLOT(ev, postAbsolute), SLOT(ev, postRelative),
      SLOT(ev, postOnStack),
      SLOT(clock, clockStep), SLOT(clock, clockStepUntil), SLOT(clock, advanceCycles),
      SLOT(clock, advanceToCycles), SLOT(clock, clockGetSteps), SLOT(clock, getTicks), SLOT(clock, getNanos),
      SLOT(clock, getSecs), SLOT(clock, clockSetSteps), SLOT(clock, setTicks), SLOT(clock, setNanos),
      SLOT(clock, setSecs), SLOT(clock, getFreqD), SLOT(clock, setFreqD),
      SLOT(reset, reset), SLOT(power, powerOn), SLOT(power, powerOff), SLOT(power, getPowerState),
  };
#undef SLOT
  // Logs are cleared per slot, so the single error counted belongs to that slot alone.
  for (const auto& [name, call] : slots) {
    oxle::host::clearLogs();
    call();
    const auto errors = logs(LogLevel::Error);
    ASSERT_EQ(errors.size(), 1u) << name;
    EXPECT_NE(errors[0].find("null object"), std::string::npos) << name << ": " << errors[0];
  }
}

// Here the object is valid but another pointer argument is null. Each call must answer its failure
// value, log one error and leave the processor record untouched.
TEST_F(NullArguments, NullNamesBuffersRecordsAndCallbacks) {
  const auto* ev = oxle::host::getInterfaceAs<oxle_EventIface>(obj, "EventIface");
  const auto before = snapshot();
  struct Case {
    const char* name;
    std::function<int()> call;
    int answer;
  };
  const Case cases[] = {
      {"getRegId", [&] { return ci->getRegId(cpu, nullptr); }, -1},
      {"readBytes", [&] { return mem->readBytes(cpu, nullptr, 0x100, 4, 0); }, -1},
      {"writeBytes", [&] { return mem->writeBytes(cpu, 0x100, 4, nullptr, 0); }, -1},
      {"invalidFetch", [&] { return invalid->fetch(cpu, nullptr), 0; }, 0},
      {"invalidRead", [&] { return invalid->read(cpu, nullptr), 0; }, 0},
      {"invalidWrite", [&] { return invalid->write(cpu, nullptr), 0; }, 0},
      {"postCallback", [&] { return ev->postCallback(cpu, nullptr, nullptr), 0; }, 0},
      {"removeCallback", [&] { return ev->removeCallback(cpu, nullptr, nullptr), 0; }, 0},
  };
  for (const Case& c : cases) {
    oxle::host::clearLogs();
    EXPECT_EQ(c.call(), c.answer) << c.name;
    EXPECT_EQ(logs(LogLevel::Error).size(), 1u) << c.name;
    EXPECT_EQ(snapshot(), before) << c.name << " changed the processor";
  }
  // An empty event queue reports INT64_MAX as its first time.
  EXPECT_EQ(oxle_eventGetFirstTime(cpu->Super.Queue), INT64_MAX) << "nothing was posted";
}

}  // namespace
}  // namespace ifacetest
