// The test program's own trace hooks: they stand in front of the plug-in's and pass every call
// on to them, unless a scan has made them cheap (then they only count the calls).
#ifndef OXLE_TESTS_DECODE_TRACE_HOOKS_H
#define OXLE_TESTS_DECODE_TRACE_HOOKS_H

#include <atomic>
#include <cstdint>

namespace decodetest {
extern std::atomic<bool> cheapTrace;
// constinit: read by name, with no wrapper returning a reference that the sanitizer tests for
// null (GCC 12 takes that test from the flags of an initial-exec add, which the linker turns
// into a lea that sets none).
extern constinit thread_local uint64_t cheapTracePoints;
extern constinit thread_local uint64_t cheapTraceIds;
extern constinit thread_local uint32_t cheapTraceLastWord;
}  // namespace decodetest

#endif
