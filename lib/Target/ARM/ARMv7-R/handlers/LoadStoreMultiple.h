// Load and store multiple: A32 LDM and STM in the four addressing modes, their
// User-register and exception-return forms, PUSH and POP in both instruction
// sets, and the Thumb LDM, LDMDB, STM and STMDB.
//
// Registers move in ascending order at ascending word addresses; each load is
// written to its register right after its word is read.
#ifndef OXLE_LIB_TARGET_ARM_ARMV7R_HANDLERS_LOADSTOREMULTIPLE_H
#define OXLE_LIB_TARGET_ARM_ARMV7R_HANDLERS_LOADSTOREMULTIPLE_H

#include <cstdint>

#include "ARMv7-R/isa/FieldsInline.h"
#include "Target/ARM/ARMv7-R/DataPath.h"
#include "Target/ARM/ARMv7-R/HandlerSupport.h"
#include "oxle-c/Support/Bitmanip.h"

namespace oxle::arm::loop {
namespace ldm {

// Increment after, increment before, decrement after, decrement before.
enum class Dir : uint8_t { IA, IB, DA, DB };

// Gives the lowest address of the transfer, where the lowest-numbered register goes. count
// includes r15 when it is listed, and the arithmetic wraps modulo 2^32. With base 0x100 and count
// 3, IA starts at 0x100 and IB at 0x104. DA starts at 0xF8 (words 0xF8, 0xFC, 0x100) and DB at
// 0xF4 (words 0xF4, 0xF8, 0xFC).
constexpr uint32_t firstAddress(Dir d, uint32_t base, uint32_t count) {
  switch (d) {
    case Dir::IA:
      return base;
    case Dir::IB:
      return base + 4;
    case Dir::DA:
      return base - 4 * count + 4;
    case Dir::DB:
      break;
  }
  // DB leaves the switch through break and takes this return: count words ending just below base.
  return base - 4 * count;
}

// The base moves by the whole transfer, whether the first word lies before or after it. With base
// 0x100 and count 3, IA and IB give 0x10C, and DA and DB give 0xF4.
constexpr uint32_t writeBackAddress(Dir d, uint32_t base, uint32_t count) {
  return d == Dir::IA || d == Dir::IB ? base + 4 * count : base - 4 * count;
}

// Gives the index of the lowest set bit. __builtin_ctz is undefined for 0, so each caller calls it
// only inside a loop whose condition keeps set nonzero. The loop step set &= set - 1 then clears
// that bit, so registers come out in ascending order.
[[gnu::always_inline]] inline uint32_t lowest(uint32_t set) { return static_cast<uint32_t>(__builtin_ctz(set)); }

// The A32 LDM of a misaligned base: every word of r0 to r14 split, out of line.
[[gnu::noinline, gnu::cold]] static inline SplitState splitLoadOutOfLine(cpu_t* cpu, uint32_t pc, uint64_t steps,
                                                                  int64_t cycles, oxle_Atc* atc, uint32_t addr,
                                                                  uint32_t set, bool e) {
  // Rebuilds a Loop from the caller's state, which is passed by value, and reads one split word
  // per register of set. It returns the next address with the PC, cycle count and atc, and the
  // caller must copy these back into its own Loop.
  Loop L{cpu, pc, steps, cycles, atc};
  for (; set; set &= set - 1, addr += 4) setReg(L, lowest(set), eReverse32(splitRead(L, addr, 4), e));
  // The returned address is the word after the last one read, which is where the r15 word lies if
  // one is listed.
  return {addr, L.pc, OXLE_CYCLES(L), L.atc};
}

// ---- A32.

template <Dir d, bool writeBack>
[[gnu::always_inline]] inline Exit a32Load(Loop& L, uint32_t n, uint32_t list) {
  // The base is read once, before any load, so the addresses and the write-back use the original
  // value even when the base is in the list.
  const uint32_t base = armReg(L, n);
  const bool e = emu__arm_getCpsr_e(L.cpu);
  // count includes bit 15, so r15's word is reserved after the r0 to r14 words. For example, IA
  // from 0x1000 with r0, r1 and r15 reads r0 at 0x1000, r1 at 0x1004 and the PC word at 0x1008,
  // and write-back gives 0x100C.
  const uint32_t count = static_cast<uint32_t>(oxle_popcount32(list));
  uint32_t addr = firstAddress(d, base, count);
  // A misaligned base takes the cold split path for r0 to r14. Its state comes back through
  // SplitState and is copied into L field by field.
  if (__builtin_expect(base & 3, 0)) {
    const SplitState s = splitLoadOutOfLine(L.cpu, L.pc, OXLE_STEPS(L), OXLE_CYCLES(L), L.atc, addr, list & 0x7FFF, e);
    addr = s.value;
    L.pc = s.pc;
    OXLE_CYCLES(L) = s.cycles;
    setAtc(L, s.atc);
  } else {
    for (uint32_t set = list & 0x7FFF; set; set &= set - 1, addr += 4)
      setReg(L, lowest(set), eReverse32(read32(L, addr), e));
  }
  // Write-back follows the r0 to r14 loads, so a base that is also in the list ends with the
  // written-back address. It comes before the PC load. A base of r15 turns the write-back into a
  // PC write that ends the instruction and skips the PC word.
  if constexpr (writeBack) {
    const uint32_t wb = writeBackAddress(d, base, count);
    if (n == 15) return armPcWrite(L, wb);
    setReg(L, n, wb);
  }
  // addr keeps the base's low two bits, since every step adds 4. The PC word therefore reaches
  // requireAligned with a misaligned address on the split path as well as the aligned one.
  if (list & 0x8000) {
    requireAligned(L, addr, 3, "missaligned word read");
    return armPcWrite(L, eReverse32(read32(L, addr), e));
  }
  return Exit::Next;
}

template <Dir d, bool writeBack>
[[gnu::always_inline]] inline Exit a32Store(Loop& L, uint32_t n, uint32_t list) {
  // Every listed register, r15 included, is read and stored before write-back, so a base in the
  // list is stored with its original value.
  const uint32_t base = armReg(L, n);
  const bool e = emu__arm_getCpsr_e(L.cpu);
  const uint32_t count = static_cast<uint32_t>(oxle_popcount32(list));
  uint32_t addr = firstAddress(d, base, count);
  // An empty list makes no access and skips the check. Otherwise only the first address is
  // checked, and that also covers the later ones, since each adds a multiple of 4.
  if (list) requireAligned(L, addr, 3, "missaligned word write");
  for (uint32_t set = list; set; set &= set - 1, addr += 4) write32(L, addr, eReverse32(armReg(L, lowest(set)), e));
  if constexpr (writeBack) {
    const uint32_t wb = writeBackAddress(d, base, count);
    if (n == 15) return armPcWrite(L, wb);
    setReg(L, n, wb);
  }
  return Exit::Next;
}

// The User-register and exception-return forms are undefined in Hyp, User and System mode.
[[gnu::always_inline]] inline bool userRegistersRefused(const Loop& L) {
  return emu__arm_currentModeIsHyp(L.cpu) || emu__arm_currentModeIsUserOrSystem(L.cpu);
}

// LDM (User registers): r0 to r14 of User mode, no write-back.
template <Dir d>
[[gnu::always_inline]] inline Exit a32LoadUser(Loop& L, uint32_t n, uint32_t list) {
  // Refused modes raise before any register is read or any memory is touched.
  if (userRegistersRefused(L)) return raise(L, TrapUndefinedInstruction);
  const uint32_t base = armReg(L, n);
  const bool e = emu__arm_getCpsr_e(L.cpu);
  uint32_t addr = firstAddress(d, base, static_cast<uint32_t>(oxle_popcount32(list)));
  if (list) requireAligned(L, addr, 3, "missaligned word read");
  for (uint32_t set = list; set; set &= set - 1, addr += 4) {
    const uint32_t v = eReverse32(read32(L, addr), e);
    // The loop's PC is stored into the CPU record before each call that works on banked registers
    // through L.cpu, so the record's r15 matches the instruction being run.
    L.cpu->GPRs[15] = L.pc;
    // Each value goes to the User-mode bank of its register rather than the current mode's, and
    // the base is never written back.
    emu__arm_setRegInMode(L.cpu, lowest(set), rt::ModeUsr, v);
  }
  return Exit::Next;
}

// STM (User registers): r0 to r14 of User mode and the PC, no write-back.
template <Dir d>
[[gnu::always_inline]] inline Exit a32StoreUser(Loop& L, uint32_t n, uint32_t list) {
  if (userRegistersRefused(L)) return raise(L, TrapUndefinedInstruction);
  const uint32_t base = armReg(L, n);
  const bool e = emu__arm_getCpsr_e(L.cpu);
  uint32_t addr = firstAddress(d, base, static_cast<uint32_t>(oxle_popcount32(list)));
  if (list) requireAligned(L, addr, 3, "missaligned word write");
  for (uint32_t set = list; set; set &= set - 1, addr += 4) {
    const uint32_t r = lowest(set);
    // r15 is stored as the instruction's address plus 8; other registers come from the User-mode
    // bank, read after the record's r15 is updated.
    uint32_t v = L.pc + 8;
    if (r != 15) {
      L.cpu->GPRs[15] = L.pc;
      v = emu__arm_getRegInMode(L.cpu, r, rt::ModeUsr);
    }
    write32(L, addr, eReverse32(v, e));
  }
  return Exit::Next;
}

// LDM (exception return): list holds r0 to r14; the PC is always loaded.
template <Dir d, bool writeBack>
[[gnu::always_inline]] inline Exit a32ExceptionReturn(Loop& L, uint32_t n, uint32_t list) {
  if (userRegistersRefused(L)) return raise(L, TrapUndefinedInstruction);
  const uint32_t base = armReg(L, n);
  const bool e = emu__arm_getCpsr_e(L.cpu);
  // The + 1 is the PC word, which is loaded whether or not bit 15 is in list. For example, DB from
  // 0x200 with r0 and r1 gives count 3. It reads r0 at 0x1F4, r1 at 0x1F8 and the target at 0x1FC,
  // and write-back gives 0x1F4.
  const uint32_t count = static_cast<uint32_t>(oxle_popcount32(list)) + 1;
  uint32_t addr = firstAddress(d, base, count);
  // The check is unconditional because at least the PC word is read.
  requireAligned(L, addr, 3, "missaligned word read");
  for (uint32_t set = list; set; set &= set - 1, addr += 4) setReg(L, lowest(set), eReverse32(read32(L, addr), e));
  const uint32_t target = eReverse32(read32(L, addr), e);
  // Write-back comes after the loads, so it overrides a loaded base, and it is skipped for r15.
  // The loaded target is handed to exceptionReturnLdm last.
  if (writeBack && n != 15) setReg(L, n, writeBackAddress(d, base, count));
  return exceptionReturnLdm(L, target);
}

// POP and PUSH: no E reversal, every word strict.
[[gnu::always_inline]] inline Exit a32Pop(Loop& L, uint32_t list) {
  // Words are read upwards from SP, r0 to r14 first and the PC word after them.
  const uint32_t sp = armReg(L, 13);
  uint32_t addr = sp;
  if (list) requireAligned(L, addr, 3, "missaligned word read");
  for (uint32_t set = list & 0x7FFF; set; set &= set - 1, addr += 4) setReg(L, lowest(set), read32(L, addr));
  // SP is set after the r0 to r14 loads, so a popped r13 is overwritten by SP plus 4 per listed
  // register, bit 15 included. The PC word is then read from addr, which was computed before the
  // update.
  setReg(L, 13, sp + 4 * static_cast<uint32_t>(oxle_popcount32(list)));
  if (list & 0x8000) return armPcWrite(L, read32(L, addr));
  return Exit::Next;
}

// The PC word goes last, after SP has been written back.
[[gnu::always_inline]] inline Exit a32Push(Loop& L, uint32_t list) {
  // For example, SP 0x1000 with r4, r14 and r15 gives bottom 0xFF4. r4 goes to 0xFF4 and r14 to
  // 0xFF8, SP is set to 0xFF4, and the instruction's address plus 8 is stored at 0xFFC.
  const uint32_t sp = armReg(L, 13);
  const uint32_t bottom = sp - 4 * static_cast<uint32_t>(oxle_popcount32(list));
  uint32_t addr = bottom;
  if (list) requireAligned(L, addr, 3, "missaligned word write");
  // Registers are read before SP changes, so a pushed r13 stores its old value.
  for (uint32_t set = list & 0x7FFF; set; set &= set - 1, addr += 4) write32(L, addr, armReg(L, lowest(set)));
  setReg(L, 13, bottom);
  if (list & 0x8000) write32(L, addr, L.pc + 8);
  return Exit::Next;
}

// ---- Thumb: no E reversal; a misaligned base stops before any access.

// handler: "instr__" and the form name, for the stop message.
template <Dir d>
[[gnu::always_inline]] inline Exit thumbLoad(Loop& L, const char* handler, uint32_t n, uint32_t set, bool writeBack) {
  // The base is tested before count or any address is computed. The IA forms also pass the base to
  // thumbMultipleMisaligned before the thumbAccessMisaligned call that all directions share.
  const uint32_t base = thumbReg(L, n);
  if (__builtin_expect(base & 3, 0)) {
    if (d == Dir::IA) thumbMultipleMisaligned(L.cpu, L.pc, handler, base);
    thumbAccessMisaligned(L.cpu, L.pc, handler);
  }
  const uint32_t count = static_cast<uint32_t>(oxle_popcount32(set));
  uint32_t addr = firstAddress(d, base, count);
  // Only r0 to r14 are loaded here. Bit 15 still counts in count, so addr ends at the PC word.
  for (uint32_t rest = set & 0x7FFF; rest; rest &= rest - 1, addr += 4) setReg(L, lowest(rest), read32(L, addr));
  if (writeBack) {
    const uint32_t wb = writeBackAddress(d, base, count);
    if (n == 15) return thumbPcWrite(L, wb);
    setReg(L, n, wb);
  }
  // The PC load returns through thumbInterworkingPcWrite without calling itAdvance; only the paths
  // that fall through reach it.
  if (set & 0x8000) return thumbInterworkingPcWrite(L, read32(L, addr));
  itAdvance(L);
  return Exit::Next;
}

// Stores walk r0 to r14 only; a listed r15 still counts in the addresses.
template <Dir d, bool push>
[[gnu::always_inline]] inline Exit thumbStore(Loop& L, const char* handler, uint32_t n, uint32_t set,
                                              bool writeBack) {
  // PUSH forms first pass a misaligned base to requireAligned, then to thumbAccessMisaligned; the
  // other stores go straight to thumbAccessMisaligned.
  const uint32_t base = thumbReg(L, n);
  if (__builtin_expect(base & 3, 0)) {
    if (push) requireAligned(L, base, 3, "missaligned word write");
    thumbAccessMisaligned(L.cpu, L.pc, handler);
  }
  const uint32_t count = static_cast<uint32_t>(oxle_popcount32(set));
  uint32_t addr = firstAddress(d, base, count);
  // Values come from thumbReg. Write-back follows every store, so a base in the list is stored
  // unchanged.
  for (uint32_t rest = set & 0x7FFF; rest; rest &= rest - 1, addr += 4) write32(L, addr, thumbReg(L, lowest(rest)));
  if (writeBack) {
    const uint32_t wb = writeBackAddress(d, base, count);
    if (n == 15) return thumbPcWrite(L, wb);
    setReg(L, n, wb);
  }
  itAdvance(L);
  return Exit::Next;
}

}  // namespace ldm

// ---- A32 forms.

#define OXLE_LDM_FIELD(form, f) emu__getField_##form##_##f##_u(instr)

// Expands to a handler that passes Rn and register_list. The trailing arguments become body's
// template arguments: the direction and, where present, the write-back flag.
#define OXLE_LDM_A32(form, body, ...)                                                                   \
  OXLE_HANDLER(form) {                                                                                  \
    return ldm::body<__VA_ARGS__>(L, OXLE_LDM_FIELD(form, Rn), OXLE_LDM_FIELD(form, register_list));    \
  }

OXLE_LDM_A32(ldmi_a, a32Load, ldm::Dir::IA, false)
OXLE_LDM_A32(ldmiw_a, a32Load, ldm::Dir::IA, true)
OXLE_LDM_A32(ldmib, a32Load, ldm::Dir::IB, false)
OXLE_LDM_A32(ldmibw, a32Load, ldm::Dir::IB, true)
OXLE_LDM_A32(ldmd_a1, a32Load, ldm::Dir::DA, false)
OXLE_LDM_A32(ldmdw_a1, a32Load, ldm::Dir::DA, true)
OXLE_LDM_A32(ldmdb_a1, a32Load, ldm::Dir::DB, false)
OXLE_LDM_A32(ldmdbw_a1, a32Load, ldm::Dir::DB, true)
OXLE_LDM_A32(stmi_a1, a32Store, ldm::Dir::IA, false)
OXLE_LDM_A32(stmiw_a1, a32Store, ldm::Dir::IA, true)
OXLE_LDM_A32(stmib, a32Store, ldm::Dir::IB, false)
OXLE_LDM_A32(stmibw, a32Store, ldm::Dir::IB, true)
OXLE_LDM_A32(stmd_a1, a32Store, ldm::Dir::DA, false)
OXLE_LDM_A32(stmdw_a1, a32Store, ldm::Dir::DA, true)
OXLE_LDM_A32(stmdb_a1, a32Store, ldm::Dir::DB, false)
OXLE_LDM_A32(stmdbw_a1, a32Store, ldm::Dir::DB, true)

OXLE_LDM_A32(ldmia_user_a1, a32LoadUser, ldm::Dir::IA)
OXLE_LDM_A32(ldmib_user_a1, a32LoadUser, ldm::Dir::IB)
OXLE_LDM_A32(ldmda_user_a1, a32LoadUser, ldm::Dir::DA)
OXLE_LDM_A32(ldmdb_user_a1, a32LoadUser, ldm::Dir::DB)
OXLE_LDM_A32(stmia_user_a1, a32StoreUser, ldm::Dir::IA)
OXLE_LDM_A32(stmib_user_a1, a32StoreUser, ldm::Dir::IB)
OXLE_LDM_A32(stmda_user_a1, a32StoreUser, ldm::Dir::DA)
OXLE_LDM_A32(stmdb_user_a1, a32StoreUser, ldm::Dir::DB)

OXLE_LDM_A32(ldmia_eret_a1, a32ExceptionReturn, ldm::Dir::IA, false)
OXLE_LDM_A32(ldmib_eret_a1, a32ExceptionReturn, ldm::Dir::IB, false)
OXLE_LDM_A32(ldmda_eret_a1, a32ExceptionReturn, ldm::Dir::DA, false)
OXLE_LDM_A32(ldmdb_eret_a1, a32ExceptionReturn, ldm::Dir::DB, false)
OXLE_LDM_A32(ldmia_eret_w_a1, a32ExceptionReturn, ldm::Dir::IA, true)
OXLE_LDM_A32(ldmib_eret_w_a1, a32ExceptionReturn, ldm::Dir::IB, true)
OXLE_LDM_A32(ldmda_eret_w_a1, a32ExceptionReturn, ldm::Dir::DA, true)
OXLE_LDM_A32(ldmdb_eret_w_a1, a32ExceptionReturn, ldm::Dir::DB, true)

OXLE_HANDLER(pop_a1) {
  // The encoded list goes to a32Pop as it stands, bit 15 included.
  return ldm::a32Pop(L, OXLE_LDM_FIELD(pop_a1, register_list));
}
OXLE_HANDLER(pop_a2) {
  // The single-register form becomes a one-bit list: Rt 4 gives 0x10, and Rt 15 gives 0x8000,
  // which pops the PC.
  return ldm::a32Pop(L, 1u << OXLE_LDM_FIELD(pop_a2, Rt));
}
OXLE_HANDLER(push_a1) {
  return ldm::a32Push(L, OXLE_LDM_FIELD(push_a1, register_list));
}
OXLE_HANDLER(push_a2) {
  // As with pop_a2, Rt becomes a one-bit list; Rt 15 makes a32Push store the instruction's address
  // plus 8.
  return ldm::a32Push(L, 1u << OXLE_LDM_FIELD(push_a2, Rt));
}

// ---- Thumb forms: the register set with the extra bits placed (M at r14, P at r15).

#define OXLE_LDM_THUMB_LOAD(form, dir, n, set, writeBack)                                    \
  OXLE_HANDLER(form) {                                                                      \
    OXLE_THUMB_CONDITION(L);                                                                \
    return ldm::thumbLoad<ldm::Dir::dir>(L, "instr__" #form, n, set, writeBack);             \
  }
// push selects the requireAligned step for a misaligned base. The form name is stringified after
// "instr__" for the stop message.
#define OXLE_LDM_THUMB_STORE(form, dir, push, n, set, writeBack)                             \
  OXLE_HANDLER(form) {                                                                      \
    OXLE_THUMB_CONDITION(L);                                                                \
    return ldm::thumbStore<ldm::Dir::dir, push>(L, "instr__" #form, n, set, writeBack);      \
  }

// ldm_t1 with Rn 2 and list 0b0110 loads r1 and r2 and keeps r2 as loaded, with no write-back.
// pop_t1 places M_P at bit 15 (the PC), while push_t1 places it at bit 14 (r14).
#define OXLE_LDM_LIST(form) OXLE_LDM_FIELD(form, register_list)

// 16-bit LDM writes its base back only when the base is not in the list.
OXLE_LDM_THUMB_LOAD(ldm_t1, IA, OXLE_LDM_FIELD(ldm_t1, Rn), OXLE_LDM_LIST(ldm_t1),
                    !((OXLE_LDM_LIST(ldm_t1) >> OXLE_LDM_FIELD(ldm_t1, Rn)) & 1))
OXLE_LDM_THUMB_STORE(stm_t1, IA, false, OXLE_LDM_FIELD(stm_t1, Rn), OXLE_LDM_LIST(stm_t1), true)
OXLE_LDM_THUMB_LOAD(ldm_t2, IA, OXLE_LDM_FIELD(ldm_t2, Rn),
                    OXLE_LDM_LIST(ldm_t2) | OXLE_LDM_FIELD(ldm_t2, M) << 14 | OXLE_LDM_FIELD(ldm_t2, P) << 15,
                    OXLE_LDM_FIELD(ldm_t2, W))
OXLE_LDM_THUMB_STORE(stm_t2, IA, false, OXLE_LDM_FIELD(stm_t2, Rn),
                     OXLE_LDM_LIST(stm_t2) | OXLE_LDM_FIELD(stm_t2, M) << 14, OXLE_LDM_FIELD(stm_t2, W))
OXLE_LDM_THUMB_LOAD(ldmdb_t1, DB, OXLE_LDM_FIELD(ldmdb_t1, Rn),
                    OXLE_LDM_LIST(ldmdb_t1) | OXLE_LDM_FIELD(ldmdb_t1, M) << 14 | OXLE_LDM_FIELD(ldmdb_t1, P) << 15,
                    OXLE_LDM_FIELD(ldmdb_t1, W))
OXLE_LDM_THUMB_STORE(stmdb_t1, DB, false, OXLE_LDM_FIELD(stmdb_t1, Rn),
                     OXLE_LDM_LIST(stmdb_t1) | OXLE_LDM_FIELD(stmdb_t1, M) << 14, OXLE_LDM_FIELD(stmdb_t1, W))

OXLE_LDM_THUMB_LOAD(pop_t1, IA, 13, OXLE_LDM_LIST(pop_t1) | OXLE_LDM_FIELD(pop_t1, M_P) << 15, true)
OXLE_LDM_THUMB_LOAD(pop_t2, IA, 13,
                    OXLE_LDM_LIST(pop_t2) | OXLE_LDM_FIELD(pop_t2, m) << 14 | OXLE_LDM_FIELD(pop_t2, p) << 15, true)
OXLE_LDM_THUMB_LOAD(pop_t3, IA, 13, 1u << OXLE_LDM_FIELD(pop_t3, Rt), true)
OXLE_LDM_THUMB_STORE(push_t1, DB, true, 13, OXLE_LDM_LIST(push_t1) | OXLE_LDM_FIELD(push_t1, M_P) << 14, true)
OXLE_LDM_THUMB_STORE(push_t2, DB, true, 13, OXLE_LDM_LIST(push_t2) | OXLE_LDM_FIELD(push_t2, M) << 14, true)
OXLE_LDM_THUMB_STORE(push_t3, DB, true, 13, 1u << OXLE_LDM_FIELD(push_t3, Rt), true)

}  // namespace oxle::arm::loop

#endif
