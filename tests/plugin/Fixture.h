// A processor object made through the stand-in framework.
#ifndef OXLE_TESTS_PLUGIN_FIXTURE_H
#define OXLE_TESTS_PLUGIN_FIXTURE_H

#include <gtest/gtest.h>

#include "Target/ARM/arm.h"
#include "oxle-host/Host.h"

extern "C" oxle_Class* oxle_pluginInit(void);

class ProcessorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The static local runs plugin initialization only once per process, however many tests call
    // SetUp, and before any object is created.
    static bool loaded = (oxle_pluginInit(), true);
    (void)loaded;
    oxle::host::clearLogs();
    obj = oxle::host::createObject("ARMv7-R", "cpu");
    ASSERT_NE(obj, nullptr);
    // Tests reach processor state directly by reading the created object as the armv7_t it points
    // to.
    cpu = reinterpret_cast<armv7_t*>(obj);
  }
  void TearDown() override { oxle::host::destroyObject(obj); }

  template <class T>
  const T* iface(const char* name) {
    // Typed lookup of an interface table on the fixture's processor.
    return oxle::host::getInterfaceAs<T>(obj, name);
  }

  oxle_Object* obj = nullptr;
  armv7_t* cpu = nullptr;
};

#endif
