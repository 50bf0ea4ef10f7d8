// A processor of the plug-in for a test fixture: the plug-in registered once,
// the log quiet and cleared, and a fatal error thrown as Fatal.
#ifndef OXLE_TESTS_COMMON_TESTPROCESSOR_H
#define OXLE_TESTS_COMMON_TESTPROCESSOR_H

#include <stdexcept>
#include <string>

#include "Target/ARM/arm.h"
#include "oxle-host/Host.h"

extern "C" oxle_Class* oxle_pluginInit(void);

namespace testcommon {

struct Fatal : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A new processor under name, or null when it cannot be made.
inline cpu_t* createTestProcessor(const std::string& name) {
  static bool loaded = (oxle_pluginInit(), true);
  (void)loaded;
  oxle::host::setLogQuiet(true);
  oxle::host::setFatalHandler([](const std::string& m) { throw Fatal(m); });
  oxle::host::clearLogs();
  return reinterpret_cast<cpu_t*>(oxle::host::createObject("ARMv7-R", name));
}

inline void destroyTestProcessor(cpu_t* cpu) {
  oxle::host::destroyObject(&cpu->Super.Super);
  oxle::host::setFatalHandler({});
}

}  // namespace testcommon

#endif
