// PMSA-cp15's slots refuse a null object, transaction or buffer as the processor's do: one
// logged error and a zero answer, the object unchanged.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "pmsa/PmsaFixture.h"

namespace pmsatest {
namespace {

using NullArguments = PmsaFixture;

TEST_F(NullArguments, EverySlotRefusesNullObjectsTransactionsAndBuffers) {
  // The MRC word of key 0, with all four fields zero, passed with slot 15 as an ordinary transfer
  // would be.
  const uint32_t midr = mrcKey(0x0000);
  // A byte copy of the object's whole state; each case compares against it to show that a refused
  // call wrote nothing.
  const arm_pmsa_cp15_t before = *mpu;
  // Four bytes, matching the length 4 passed to the byte slots, so that when the object is null
  // the buffer is valid.
  uint8_t buffer[4] = {};
  struct Case {
    const char* name;
    std::function<uint64_t()> call;
    uint64_t answer;
    const char* says;
  };
  // Slots that return nothing are made to answer 0 with the comma operator. Only the byte slots
  // with a live object and a null buffer answer -1, which the lambda's return turns into all ones.
  const Case cases[] = {
      {"accepts", [&] { return cp->accepts(nullptr, 15, midr); }, 0, "null object"},
      {"getOneWord", [&] { return cp->getOneWord(nullptr, 15, midr); }, 0, "null object"},
      {"getTwoWords", [&] { return cp->getTwoWords(nullptr, 15, midr); }, 0, "null object"},
      {"sendOneWord", [&] { return cp->sendOneWord(nullptr, 1, 15, mcrKey(0x0000)), 0; }, 0, "null object"},
      {"sendTwoWords", [&] { return cp->sendTwoWords(nullptr, 1, 2, 15, midr), 0; }, 0, "null object"},
      {"fetch", [&] { return mem->fetch(nullptr, nullptr), 0; }, 0, "null object"},
      {"read", [&] { return mem->read(nullptr, nullptr), 0; }, 0, "null object"},
      {"write", [&] { return mem->write(nullptr, nullptr), 0; }, 0, "null object"},
      {"exchange", [&] { return mem->exchange(nullptr, nullptr), 0; }, 0, "null object"},
      {"readBytes", [&] { return bytes->readBytes(nullptr, buffer, 0, 4, 0); }, 0, "null object"},
      {"writeBytes", [&] { return bytes->writeBytes(nullptr, 0, 4, buffer, 0); }, 0, "null object"},
      {"fetch of no transaction", [&] { return mem->fetch(mpuObj, nullptr), 0; }, 0, "null pointer"},
      {"read of no transaction", [&] { return mem->read(mpuObj, nullptr), 0; }, 0, "null pointer"},
      {"write of no transaction", [&] { return mem->write(mpuObj, nullptr), 0; }, 0, "null pointer"},
      {"exchange of no transaction", [&] { return mem->exchange(mpuObj, nullptr), 0; }, 0, "null pointer"},
      {"readBytes into no buffer", [&] { return bytes->readBytes(mpuObj, nullptr, 0, 4, 0); }, uint64_t(-1),
       "null pointer"},
      {"writeBytes from no buffer", [&] { return bytes->writeBytes(mpuObj, 0, 4, nullptr, 0); }, uint64_t(-1),
       "null pointer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared for each case so the count below covers this call alone.
    host::clearLogs();
    EXPECT_EQ(static_cast<uint64_t>(static_cast<int64_t>(c.call())), c.answer);
    const auto errors = logsAt(host::LogLevel::Error);
    // An assertion, not an expectation: with no record, errors[0] on the next line would be out of
    // range.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].text.find(c.says), std::string::npos) << errors[0].text;
    EXPECT_EQ(std::memcmp(&before, mpu, sizeof before), 0) << "the object changed";
  }
}

}  // namespace
}  // namespace pmsatest
