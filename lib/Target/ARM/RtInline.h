// Linkage of the runtime operations defined in headers: inline for the interpreter,
// and the one exported copy of each where IntrinsicsInline.cpp defines OXLE_RT_EMIT.
#ifndef OXLE_LIB_TARGET_ARM_RTINLINE_H
#define OXLE_LIB_TARGET_ARM_RTINLINE_H

#ifdef OXLE_RT_EMIT
#define OXLE_RT_INLINE
#else
#define OXLE_RT_INLINE inline __attribute__((gnu_inline))
#endif

#define OXLE_RT_NORETURN __attribute__((noreturn))

#endif
