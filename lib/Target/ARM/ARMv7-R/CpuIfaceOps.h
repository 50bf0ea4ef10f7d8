// Interface operations of the ARMv7-R processor class: the slots of CpuIface that are not run
// control, and the ArmIface, IrqIface, MemoryIface and InvalidMemAccessIface tables.
#ifndef OXLE_LIB_TARGET_ARM_ARMV7R_CPUIFACEOPS_H
#define OXLE_LIB_TARGET_ARM_ARMV7R_CPUIFACEOPS_H

#include <cstdint>

#include "Target/ARM/arm.h"
#include "Target/Common/Cpu.h"
#include "oxle-c/Target/ARM.h"
#include "oxle-c/Target/Cpu.h"

// Constants that describe the processor and its timing rules, for the framework; no code
// reads them. pageSize and trapPenalty take their values from the names the code uses
// (oxATC_PageBits, TrapPenaltyCycles); the timings of one restate the loop's rule, one cycle
// for every instruction, branch taken or not.
extern "C" {
#pragma GCC visibility push(default)  // exported from the plug-in
extern const uint32_t isaVersion;
extern const uint32_t pageSize;
extern const uint32_t defaultInstrTiming;
extern const uint32_t trapPenalty;
extern const uint32_t branchTakenCost;
extern const uint32_t branchNotTakenCost;
#pragma GCC visibility pop
}

namespace oxle::arm {

// Marks the processor whose interpreter loop runs on this thread. The loop makes one before
// its re-entry point is saved and keeps it until it returns; the operations below that leave a
// run jump only to a processor so marked (oxle::cpu::unwindTo), and act without jumping
// otherwise.
class RunMark {
 public:
  explicit RunMark(cpu_t* cpu)
      : Calls(&oxle::cpu::innermostCall), Mark{&cpu->Super, oxle::cpu::innermostCall, oxle::cpu::CallUnderWay::Loop} {
    oxle::cpu::innermostCall = &Mark;
  }
  // A mark that unwindTo has ended is unlinked already.
  ~RunMark() {
    if (Mark.cpu) *Calls = Mark.outer;
  }
  RunMark(const RunMark&) = delete;
  RunMark& operator=(const RunMark&) = delete;

 private:
  // The constructor stores by the thread-local's name, through no pointer to it: compiled into
  // an executable (a test's own mark), GCC 12 takes the sanitizer's null test of such a store
  // from the flags of the initial-exec add that made the pointer, an add that the linker
  // rewrites into a lea, which sets none, and the test then reads stale flags. The destructor
  // stores through the pointer, kept so the loop looks the thread-local up once, after the
  // mark's own calls: its test is a test of the pointer.
  oxle::cpu::CallUnderWay** Calls;  // the thread's innermostCall
  oxle::cpu::CallUnderWay Mark;
};

// True while the loop of cpu runs on this thread.
inline bool isRunning(const cpu_t* cpu) { return oxle::cpu::loopRuns(&cpu->Super); }

namespace iface {

// CpuIface.
void raiseTrap(void* obj, int32_t trap);
void enterIdleMode(void* obj);
void leaveEmuCore(void* obj, oxle_CpuExitReason reason);
void setPc(void* obj, uint64_t pc);
uint64_t getPc(void* obj);
void setGpr(void* obj, int32_t reg, uint64_t value);
uint64_t getGpr(void* obj, uint32_t reg);
void setFpr32(void* obj, uint32_t reg, uint32_t value);
uint32_t getFpr32(void* obj, uint32_t reg);
void setFpr64(void* obj, uint32_t reg, uint64_t value);
uint64_t getFpr64(void* obj, uint32_t reg);
void setSpr(void* obj, uint32_t num, uint64_t value);
uint64_t getSpr(void* obj, uint32_t num);
uint32_t assemble(void* obj, const char* text);
char* disassemble(void* obj, uint32_t word);
void enableTraps(void* obj);
void disableTraps(void* obj);
void invalidateAtc(void* obj, uint64_t addr, uint64_t pages, uint32_t flags);
uint64_t translateAddress(void* obj, uint64_t addr, uint32_t* flags);
void enableTrapEvents(void* obj);
void disableTrapEvents(void* obj);
void enableErrorModeEvents(void* obj);
void disableErrorModeEvents(void* obj);
int32_t raiseTrapNoJmp(void* obj, int32_t trap);
const char* getTrapName(void* obj, int32_t num);
const oxle_CpuInfo* getCpuInfo(void* obj);

extern const oxle_CpuInfo CpuInfo;

// Whether a CPSR or SPSR value from outside (setSpr, the cpsr register, the spsr property)
// may be written: its M field must be a mode of this processor. A refusal is logged with the
// register's name (psr) and the value of M.
bool psrModeAccepted(const cpu_t* cpu, const char* psr, uint32_t value);

// The other tables, complete.
extern const oxle_ARMCpuIface ArmIface;
extern const oxle_IrqCtrlIface IrqControllerIface;
extern const oxle_MemoryIface MemoryIface;
extern const oxle_MemAccessIface InvalidMemAccessIface;

}  // namespace iface
}  // namespace oxle::arm

#endif
