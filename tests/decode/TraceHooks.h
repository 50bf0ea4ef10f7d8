// The test program's own trace hooks: they stand in front of the plug-in's and pass every call
// on to them, unless a scan has made them cheap (then they only count the calls).
#ifndef OXLE_TESTS_DECODE_TRACE_HOOKS_H
#define OXLE_TESTS_DECODE_TRACE_HOOKS_H

#include <atomic>
#include <cstdint>

namespace decodetest {
extern std::atomic<bool> cheapTrace;
extern thread_local uint64_t cheapTracePoints;
extern thread_local uint64_t cheapTraceIds;
extern thread_local uint32_t cheapTraceLastWord;
}  // namespace decodetest

#endif
