// Host side of the stand-in framework: plug-in loading, the class registry,
// objects, properties, connections, and what tests inspect (logs, notifications).
#ifndef OXLE_HOST_HOST_H
#define OXLE_HOST_HOST_H

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "oxle-c/Support/Additions.h"
#include "oxle-c/Support/Events.h"
#include "oxle-c/Support/Objsys.h"

namespace oxle::host {

// ---- Registry: what the registration calls recorded, in call order. ----

struct FieldInfo {
  std::string name;
  uint64_t mask = 0;
  uint64_t value = 0;
  uint64_t resetValue = 0;
  int flags = 0;
  std::string doc;
};

struct RegisterInfo {
  std::string name;
  size_t offset = 0;
  int type = 0;
  int count = 0;
  int flags = 0;
  int reserved = 0;
  std::string doc;
  int reserved2 = 0;
  int reserved3 = 0;
  std::deque<FieldInfo> fields;
  oxle_PropertyWriteHook writeHook = nullptr;  // oxle_setRegisterWriteHook
};

struct BankInfo {
  std::string name;
  int flags = 0;
  std::deque<RegisterInfo> registers;
};

struct InterfaceInfo {
  std::string name;
  std::string typeName;
  const void* table = nullptr;
  int flags = 0;
  std::string doc;
};

struct PropertyInfo {
  std::string name;
  size_t offset = 0;
  int type = 0;
  int count = 0;
  int flags = 0;
  int reserved = 0;
  std::string doc;
  std::string requiredType;  // oxle_requireInterface, empty when none
  bool isPort = false;       // oxle_addPort
  std::string portIface;     // the paired interface of this object
  std::string portDoc;
  oxle_PropertyWriteHook writeHook = nullptr;  // oxle_setPropertyWriteHook
};

struct ClassInfo {
  std::string name;
  oxle_CreateFunc create = nullptr;
  oxle_DisposeFunc dispose = nullptr;
  bool isCpu = false;
  const void* vtable = nullptr;
  oxle_BusyQuery busy = nullptr;  // oxle_setBusyQuery
  std::deque<InterfaceInfo> interfaces;
  std::deque<PropertyInfo> properties;
  std::deque<BankInfo> banks;

  const InterfaceInfo* findInterface(const std::string& n) const;
  const PropertyInfo* findProperty(const std::string& n) const;
  const RegisterInfo* findRegister(const std::string& n) const;
};

// dlopen(RTLD_NOW | RTLD_LOCAL) the plug-in and call its oxle_pluginInit.
bool loadPlugin(const std::string& path, std::string* err = nullptr);
// Loads the plug-in from a regular file; anything else is refused at once (dlopen would wait
// for ever opening a FIFO with no writer), and so is a file cut short. The check opens the
// file without blocking; the load goes by the name, not through /proc/self/fd, so that the
// dynamic loader's trace and debuggers name the file itself: a FIFO swapped in between
// stalls the loading, and a file cut short in between faults in it. A bare name is a file in
// the working directory. Messages name the file as given.
bool loadPluginFile(const std::string& name, std::string* err);
// The plug-in beside the running program (the build tree), else where an installation puts it.
std::string defaultPlugin();

// Opens a regular file for reading, close-on-exec, without blocking (a FIFO with no writer is
// refused at once): its descriptor, with its size in *size; else -1, and *err names the file
// as given ("cannot open F: ...", "cannot read F: ...", "F: not a regular file").
int openRegularFile(const std::string& path, uint64_t* size, std::string* err = nullptr);

// Registering a name again replaces the class (objects of the old one stay valid).
const ClassInfo* findClass(const std::string& name);
std::vector<const ClassInfo*> classes();
const ClassInfo* classOf(const void* obj);

// ---- Objects ----

oxle_Object* createObject(const std::string& cls, const std::string& name);
// Refused, with an error, while any object is busy (a processor inside its run) and for an
// object that is not live (destroyed already). Otherwise every reference to the object that
// other objects hold is cleared (their write hooks see the change), every processor's
// address-translation caches are emptied and the events and notifications that name the
// object are unpublished before the object is disposed.
void destroyObject(oxle_Object* obj);
const char* objectName(const void* obj);  // null for an unknown object
oxle_Object* findObject(const std::string& name);

// ---- Properties (type codes 7, 8, 11, 12), registers and fields ----

bool getProperty(const void* obj, const std::string& name, int index, uint64_t* out,
                 std::string* err = nullptr);
bool setProperty(void* obj, const std::string& name, int index, uint64_t value,
                 std::string* err = nullptr);
// "cpsr" reads the whole register, "cpsr.m" its field right-aligned.
bool getRegister(const void* obj, const std::string& name, uint64_t* out, std::string* err = nullptr);
bool setRegister(void* obj, const std::string& name, uint64_t value, std::string* err = nullptr);

// ---- Interfaces and connections ----

const void* getInterface(const void* obj, const std::string& name);
const char* getInterfaceType(const void* obj, const std::string& name);
template <class T>
const T* getInterfaceAs(const void* obj, const std::string& name) {
  return static_cast<const T*>(getInterface(obj, name));
}

// Sets element index of a reference property (type 15) to {peer, peer's interface}.
// A null peer clears it. Refused when peer is obj, or when peer leads back to obj through
// references of the same interface type (a call through it would never end).
bool connect(void* obj, const std::string& property, int index, void* peer,
             const std::string& peerIface, std::string* err = nullptr);
// Sets obj's port to {peer, peerIface} and peer's peerProperty to {obj, the port's paired interface}.
bool connectPort(void* obj, const std::string& port, void* peer, const std::string& peerIface,
                 const std::string& peerProperty, std::string* err = nullptr);
bool setObjectProperty(void* obj, const std::string& property, int index, void* peer,
                       std::string* err = nullptr);
bool getReference(const void* obj, const std::string& property, int index, oxle_IfaceRef* out,
                  std::string* err = nullptr);

// ---- Events ----

// Unpublishes every event whose record names obj: descheduled, its id unknown from then on.
// The record stays readable, as it was, until a later publish reuses it: a handler that
// destroyed its own object may still read the record it was handed.
void dropEvents(const void* obj);
// Rounds of dispatch at one cycle (events due there, then those their handlers posted
// there, ...) before oxle_eventTrigger deschedules the events that keep posting there, with
// an error naming each, and ends the runs on the queue.
inline constexpr int MaxRoundsPerCycle = 10000;
// Asks every live processor whose own queue is queue to end its run early.
void endRunsOn(const oxle_EventQueue* queue);

// ---- Logging ----

enum class LogLevel { Fatal, Error, TargetError, Warning, Info, Debug };
const char* logLevelName(LogLevel level);

struct LogRecord {
  LogLevel level;
  const void* source;
  std::string text;
};

std::vector<LogRecord>& logRecords();
void clearLogs();
size_t countLogs(LogLevel level);
void setLogQuiet(bool quiet);      // stop printing to stderr (fatal messages still print)
void setLogPrinted(LogLevel least);  // print only this level and the more severe ones
void setLogCapture(bool capture);  // stop keeping records (long runs)
// Called by oxle_logFatal with the message; must not return (tests throw).
// An empty function restores the default: print and exit with status 70.
void setFatalHandler(std::function<void(const std::string&)> handler);
// What was written to oxle::errs(), the latest ErrsTextKept bytes at most: past that the
// older half goes, whole lines at a time. A piece of text longer than ErrsQuotedMost (a quoted
// input) is cut there, with its length said.
inline constexpr size_t ErrsTextKept = 64 * 1024;
inline constexpr size_t ErrsQuotedMost = 256;
std::string& errsText();

// ---- Notifications ----

struct NotificationInfo {
  int64_t id;
  std::string name;
  void* object;
};
struct NotifyRecord {
  int64_t id;
  const void* info;
};
// The published notifications, in publishing order.
std::vector<NotificationInfo> notifications();
// Unpublishes every notification whose record names obj.
void dropNotifications(const void* obj);
std::vector<NotifyRecord>& notifyRecords();

}  // namespace oxle::host

#endif
