// Log settings around the decoder tests: unallocated words log trace lines.
#ifndef OXLE_TESTS_DECODE_LOG_FIXTURES_H
#define OXLE_TESTS_DECODE_LOG_FIXTURES_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "oxle-host/Host.h"

namespace decodetest {

// Trace lines kept out of the capture and off the terminal.
class QuietDecodeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    oxle::host::setLogQuiet(true);
    oxle::host::setLogCapture(false);
  }
  void TearDown() override {
    oxle::host::setLogCapture(true);
    oxle::host::setLogQuiet(false);
  }
};

// A quiet, empty log around each test, and the lines it has taken since.
class TraceLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    oxle::host::setLogQuiet(true);
    oxle::host::clearLogs();
  }
  void TearDown() override {
    oxle::host::clearLogs();
    oxle::host::setLogQuiet(false);
  }
  // The texts of the records logged, each a debug line without a source.
  static std::vector<std::string> debugLines() {
    std::vector<std::string> out;
    for (auto& r : oxle::host::logRecords()) {
      EXPECT_EQ(r.level, oxle::host::LogLevel::Debug) << r.text;
      EXPECT_EQ(r.source, nullptr) << r.text;
      out.push_back(r.text);
    }
    return out;
  }
};

}  // namespace decodetest

#endif
