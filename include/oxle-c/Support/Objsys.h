/* Object system of the oxle framework: objects, classes, properties,
   interface references, logging and notifications.

   A plug-in links no support library: the framework's functions declared in these headers
   must be in the process's global scope (the support library linked by the executable, or
   loaded with RTLD_GLOBAL) before the plug-in is loaded; its symbols bind there, all at load.
   The framework then calls the plug-in's entry once, which registers its classes:

     oxle_Class* oxle_pluginInit(void);

   exported with C linkage under that name (the framework finds it with dlsym). This
   plug-in's registers "ARMv7-R", then "PMSA-cp15", and answers the class handle that
   oxle_registerClass gave for "PMSA-cp15", the last class it registered; it has no failure
   answer. */
#ifndef OXLE_SUPPORT_OBJSYS_H
#define OXLE_SUPPORT_OBJSYS_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct oxle_Class oxle_Class;
typedef struct oxle_Component oxle_Component;
typedef struct oxle_RegisterBank oxle_RegisterBank;
typedef struct oxle_Register oxle_Register;

/* First member of every framework object. Owned by the framework. */
typedef struct oxle_Object {
  oxle_Class* Class;
  void* TimeSource;
  oxle_Component* Component;
  uint64_t LoggingFlags;
  int64_t WillDisposeNotification;
  int64_t DisposedNotification;
} oxle_Object;

/* One creation argument handed to a class constructor. */
typedef struct oxle_CreateArg {
  const char* Name;
  const char* Value;
} oxle_CreateArg;

typedef void* (*oxle_CreateFunc)(const char* className, int argc, const oxle_CreateArg* argv);
typedef void (*oxle_DisposeFunc)(void* obj);

/* Interface reference: an object and one of its interface tables. */
typedef struct oxle_IfaceRef {
  void* Obj;
  const void* Iface;
} oxle_IfaceRef;

#define OXLE_DECLARE_IFACE_REF(T) \
  typedef struct T##Ref {         \
    void* Obj;                    \
    const T* Iface;               \
  } T##Ref

/* Property type codes. */
enum {
  oxPT_UInt32 = 7,
  oxPT_UInt64 = 8,
  oxPT_Int32 = 11,
  oxPT_Int64 = 12,
  oxPT_Object = 13,
  oxPT_IfaceRef = 15
};

/* Class registration. */
oxle_Class* oxle_registerClass(const char* name, oxle_CreateFunc create, oxle_DisposeFunc dispose);
void oxle_qualifyAsCpu(oxle_Class* cls);
void oxle_setVTable(oxle_Class* cls, const void* vtable);
void oxle_addInterface(oxle_Class* cls, const char* name, const char* typeName, const void* table,
                       int flags, const char* doc);
void oxle_addProperty(oxle_Class* cls, const char* name, size_t offset, int typeCode, int count,
                      int flags, int reserved, const char* doc);
oxle_RegisterBank* oxle_addRegisterBank(oxle_Class* cls, const char* name, int flags);
oxle_Register* oxle_addRegister(oxle_RegisterBank* bank, const char* name, size_t offset, int typeCode,
                                int count, int flags, int reserved, const char* doc, int reserved2,
                                int reserved3);
void oxle_addField(oxle_Register* reg, const char* name, uint64_t mask, uint64_t value,
                   uint64_t resetValue, int flags, const char* doc);
void oxle_requireInterface(oxle_Class* cls, const char* propertyName, const char* typeName);

void oxle_addPort(oxle_Class* cls, const char* propertyName, const char* ifaceName, const char* doc);

/* Logging. Each takes the source object (or null) and a printf format. */
#if defined(__GNUC__)
#define OXLE_PRINTF(f, a) __attribute__((format(printf, f, a)))
#define OXLE_NORETURN __attribute__((noreturn))
#else
#define OXLE_PRINTF(f, a)
#define OXLE_NORETURN
#endif

OXLE_NORETURN void oxle_logFatal(const void* src, const char* fmt, ...) OXLE_PRINTF(2, 3);
void oxle_logError(const void* src, const char* fmt, ...) OXLE_PRINTF(2, 3);
void oxle_logTargetError(const void* src, const char* fmt, ...) OXLE_PRINTF(2, 3);
void oxle_logWarning(const void* src, const char* fmt, ...) OXLE_PRINTF(2, 3);
void oxle_logInfo(const void* src, const char* fmt, ...) OXLE_PRINTF(2, 3);
void oxle_logDebugFunc(const void* src, const char* fmt, ...) OXLE_PRINTF(2, 3);

/* Notifications. A published notification's id is nonzero: the processor keeps 0 for "not
   published" and sends nothing while an id is 0. */
int64_t oxle_publishNotification(const char* name, void* obj);
void oxle_notify(int64_t id, const void* info);

#ifdef __cplusplus
}

#include <string>
#include <string_view>

namespace oxle {

/* Text stream of the framework. */
class OutStream {
 public:
  explicit OutStream(int channel) : Channel(channel) {}
  OutStream& operator<<(std::string_view text);
  OutStream& operator<<(const char* text) { return *this << std::string_view(text ? text : ""); }
  OutStream& operator<<(const std::string& text) { return *this << std::string_view(text); }
  OutStream& operator<<(char c) { return *this << std::string_view(&c, 1); }
  OutStream& operator<<(long long v);
  OutStream& operator<<(unsigned long long v);
  OutStream& operator<<(int v) { return *this << static_cast<long long>(v); }
  OutStream& operator<<(unsigned v) { return *this << static_cast<unsigned long long>(v); }
  OutStream& operator<<(long v) { return *this << static_cast<long long>(v); }
  OutStream& operator<<(unsigned long v) { return *this << static_cast<unsigned long long>(v); }

 private:
  int Channel;
};

/* The framework's error stream. */
OutStream errs();

}  // namespace oxle
#endif

#endif
