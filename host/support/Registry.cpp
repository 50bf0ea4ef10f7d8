// Class registry, objects, properties and connections of the stand-in framework.
#include <algorithm>
#include <bit>
#include <cstring>
#include <cstddef>
#include <map>
#include <memory>
#include <set>

#include "oxle-c/Target/Cpu.h"
#include "oxle-host/Host.h"

namespace oxle::host {
namespace {

// Each live object's record holds the name given to createObject, which nothing checks for
// uniqueness, and the class whose create made it.
struct ObjectRecord {
  std::string name;
  const ClassInfo* cls;
};

// Only oxle_registerClass changes current. It swaps a same-named entry in place, keeping its
// position. The old ClassInfo stays owned by every, so objects made from it and handles already
// given out stay valid.
struct Registry {
  std::vector<ClassInfo*> current;               // in registration order
  std::vector<std::unique_ptr<ClassInfo>> every; // replaced classes stay alive
  // Keyed by object address. Only createObject adds entries and only destroyObject removes them,
  // so a key here means the object is live.
  std::map<const void*, ObjectRecord> objects;
};

// A function-local static is built on first use, whether that is a plug-in's registration call or
// a lookup.
Registry& registry() {
  static Registry r;
  return r;
}

// The opaque handles given to plug-ins are the ClassInfo, BankInfo and RegisterInfo addresses
// themselves, so turning one back is a plain cast with no lookup or check.
ClassInfo* toInfo(oxle_Class* cls) { return reinterpret_cast<ClassInfo*>(cls); }
BankInfo* toInfo(oxle_RegisterBank* bank) { return reinterpret_cast<BankInfo*>(bank); }
RegisterInfo* toInfo(oxle_Register* reg) { return reinterpret_cast<RegisterInfo*>(reg); }

// A null C string becomes an empty name or doc.
std::string text(const char* s) { return s ? s : ""; }

bool fail(std::string* err, const std::string& msg) {
  if (err) *err = msg;
  return false;
}

// A size of 0 marks a type the registry cannot address. oxle_addProperty turns that into a count
// of 0, so element() then rejects every index.
size_t elementSize(int type) {
  switch (type) {
    case oxPT_UInt32:
    case oxPT_Int32: return 4;
    case oxPT_UInt64:
    case oxPT_Int64: return 8;
    case oxPT_Object: return sizeof(void*);
    case oxPT_IfaceRef: return sizeof(oxle_IfaceRef);
    default: return 0;
  }
}

bool isInteger(int type) {
  return type == oxPT_UInt32 || type == oxPT_UInt64 || type == oxPT_Int32 || type == oxPT_Int64;
}

// Widens to 64 bits by copying bytes, so no alignment is assumed. A stored 0xFFFFFFFF reads as
// 0xFFFFFFFFFFFFFFFF for Int32 and as 0xFFFFFFFF for UInt32.
uint64_t loadInteger(const char* at, int type) {
  if (elementSize(type) == 8) {
    uint64_t v;
    std::memcpy(&v, at, 8);
    return v;
  }
  uint32_t v;
  std::memcpy(&v, at, 4);
  return type == oxPT_Int32 ? static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(v))) : v;
}

bool storeInteger(char* at, int type, uint64_t value, std::string* err) {
  if (elementSize(type) == 8) {
    std::memcpy(at, &value, 8);
    return true;
  }
  // A 32-bit element takes any value that fits as unsigned or, sign-extended, as signed.
  int64_t sv = static_cast<int64_t>(value);
  // The element's own signedness is not consulted. For example, 0xFFFFFFFFFFFFFFFF (-1) is stored
  // as 0xFFFFFFFF, while 0x100000000 (sv >= 0) and 0xFFFFFFFF7FFFFFFF (below INT32_MIN) are
  // refused.
  if (value > 0xFFFFFFFFu && (sv >= 0 || sv < INT32_MIN))
    return fail(err, "value does not fit in 32 bits");
  uint32_t v = static_cast<uint32_t>(value);
  std::memcpy(at, &v, 4);
  return true;
}

// Asks a write hook, when there is one, to let element index of what (a property or a
// register) become value, which the hook may change.
bool hookAllows(void* obj, oxle_PropertyWriteHook hook, const std::string& what, int index, void* value,
                std::string* err) {
  // With no hook every write passes. A hook that answers nonzero may already have rewritten value,
  // which the caller then copies as left.
  if (!hook || hook(obj, index, value)) return true;
  return fail(err, "write of " + what + " refused by its class");
}
bool hookAllows(void* obj, const PropertyInfo* p, int index, void* value, std::string* err) {
  return hookAllows(obj, p->writeHook, "property " + p->name, index, value, err);
}

// Finds property name of obj's class, checks index, answers the element's address.
char* element(const void* obj, const std::string& name, int index, const PropertyInfo** prop,
              std::string* err) {
  const ClassInfo* cls = classOf(obj);
  if (!cls) return fail(err, "unknown object"), nullptr;
  const PropertyInfo* p = cls->findProperty(name);
  if (!p) return fail(err, "class " + cls->name + " has no property " + name), nullptr;
  // A property registered with an unsupported type has count 0, so every index fails here.
  if (index < 0 || index >= p->count)
    return fail(err, "index " + std::to_string(index) + " out of range for " + name), nullptr;
  *prop = p;
  return const_cast<char*>(static_cast<const char*>(obj)) + p->offset + index * elementSize(p->type);
}

// Resolves "reg" or "reg.field".
char* registerAt(const void* obj, const std::string& name, const RegisterInfo** reg,
                 const FieldInfo** field, std::string* err) {
  const ClassInfo* cls = classOf(obj);
  if (!cls) return fail(err, "unknown object"), nullptr;
  // Only the first dot splits the name: "cpsr.m" looks up register "cpsr" and field "m", and
  // "a.b.c" looks for field "b.c". With no dot, substr(0, npos) is the whole name.
  size_t dot = name.find('.');
  const RegisterInfo* r = cls->findRegister(name.substr(0, dot));
  if (!r) return fail(err, "class " + cls->name + " has no register " + name.substr(0, dot)), nullptr;
  // Only element 0 at r->offset is ever read or written, whatever the count.
  if (!isInteger(r->type) || r->count < 1) return fail(err, "register " + r->name + " is not an integer"), nullptr;
  *field = nullptr;
  if (dot != std::string::npos) {
    std::string f = name.substr(dot + 1);
    auto it = std::find_if(r->fields.begin(), r->fields.end(), [&](const FieldInfo& x) { return x.name == f; });
    // A zero mask is refused because the field accessors shift by countr_zero(mask), which would
    // be 64.
    if (it == r->fields.end() || it->mask == 0) return fail(err, "register " + r->name + " has no field " + f), nullptr;
    *field = &*it;
  }
  *reg = r;
  return const_cast<char*>(static_cast<const char*>(obj)) + r->offset;
}

}  // namespace

// The CpuIface of a processor's class, through its vtable record.
static const oxle_CpuIface* cpuIfaceOf(const void* obj) {
  // The vtable is cast without testing isCpu. destroyObject and endRunsOn test isCpu first;
  // oxle_cpuGetPc and oxle_disassemble do not.
  const ClassInfo* cls = classOf(obj);
  auto* vt = cls ? static_cast<const oxle_CpuVTable*>(cls->vtable) : nullptr;
  return vt ? vt->Cpu : nullptr;
}

// ---- ClassInfo lookups ----

const InterfaceInfo* ClassInfo::findInterface(const std::string& n) const {
  // A linear search where the first match wins, so a later interface, property or register of the
  // same name is never found.
  for (auto& i : interfaces)
    if (i.name == n) return &i;
  return nullptr;
}

const PropertyInfo* ClassInfo::findProperty(const std::string& n) const {
  for (auto& p : properties)
    if (p.name == n) return &p;
  return nullptr;
}

// Banks are searched in the order they were added, then registers within each bank.
const RegisterInfo* ClassInfo::findRegister(const std::string& n) const {
  for (auto& b : banks)
    for (auto& r : b.registers)
      if (r.name == n) return &r;
  return nullptr;
}

// ---- Classes ----

const ClassInfo* findClass(const std::string& name) {
  // Only sees current classes, so a replaced class stays reachable only through objects created
  // from it.
  for (ClassInfo* c : registry().current)
    if (c->name == name) return c;
  return nullptr;
}

std::vector<const ClassInfo*> classes() {
  // Returns a copy, so later registrations do not disturb the caller's vector.
  return {registry().current.begin(), registry().current.end()};
}

// Live objects only: a destroyed object's memory is never read.
const ClassInfo* classOf(const void* obj) {
  // Every property, register and connection call uses this as its liveness test.
  auto& objects = registry().objects;
  auto it = objects.find(obj);
  return it != objects.end() ? it->second.cls : nullptr;
}

// ---- Objects ----

oxle_Object* createObject(const std::string& cls, const std::string& name) {
  const ClassInfo* c = findClass(cls);
  if (!c) {
    oxle_logError(nullptr, "no class %s", cls.c_str());
    return nullptr;
  }
  // The class's create receives its own name, 0 and nullptr. A null result is returned without
  // logging.
  auto* obj = static_cast<oxle_Object*>(c->create(c->name.c_str(), 0, nullptr));
  if (!obj) return nullptr;
  // The object's Class handle points at the exact ClassInfo that made it, even if that class is
  // later replaced.
  obj->Class = reinterpret_cast<oxle_Class*>(const_cast<ClassInfo*>(c));
  // The name is not checked against other objects. An address already in the map gets its record
  // overwritten.
  registry().objects[obj] = {name, c};
  return obj;
}

namespace {

// A live object whose class answers that it is busy, or null.
const void* busyObject() {
  // Objects are visited in address order. A class without a busy query never counts as busy.
  for (auto& [obj, rec] : registry().objects)
    if (rec.cls->busy && rec.cls->busy(obj)) return obj;
  return nullptr;
}

// Clears every element of other's reference and object properties that names obj; the
// write hook sees the change, and the reference goes whatever it answers.
void dropReferences(void* other, const ClassInfo* cls, const void* obj) {
  // An IfaceRef element and an Object element both begin with the pointer, so one memcpy of
  // sizeof(void*) reads the target of either type.
  static_assert(offsetof(oxle_IfaceRef, Obj) == 0, "a reference starts with its object, as an object property");
  for (const PropertyInfo& p : cls->properties) {
    if (p.type != oxPT_IfaceRef && p.type != oxPT_Object) continue;
    for (int i = 0; i < p.count; ++i) {
      char* at = static_cast<char*>(other) + p.offset + static_cast<size_t>(i) * elementSize(p.type);
      void* named;
      std::memcpy(&named, at, sizeof named);
      if (named != obj) continue;
      oxle_IfaceRef none{nullptr, nullptr};
      // Even an Object property's hook gets the two-null IfaceRef. Its first word is the null
      // object pointer. The hook's answer is ignored: the element is zeroed regardless.
      if (p.writeHook) p.writeHook(other, i, &none);
      std::memset(at, 0, elementSize(p.type));
    }
  }
}

}  // namespace

void destroyObject(oxle_Object* obj) {
  auto& objects = registry().objects;
  auto it = objects.find(obj);
  if (it == objects.end()) {
    oxle_logError(nullptr, "destroy of %p refused: not a live object", static_cast<void*>(obj));
    return;
  }
  // While any object is busy, every destruction is refused, not only that of the busy object.
  if (const void* busy = busyObject()) {
    oxle_logError(obj, "destroy refused while %s runs", objectName(busy));
    return;
  }
  const ClassInfo* c = it->second.cls;
  // Erased first, so classOf(obj) fails from here on. The loops below never visit obj, and hooks
  // they call cannot look up its properties.
  objects.erase(it);
  for (auto& [other, rec] : objects) dropReferences(const_cast<void*>(other), rec.cls, obj);
  // Pages a processor cached may have come from the object, whatever led there.
  for (auto& [other, rec] : objects)
    if (const oxle_CpuIface* cpu = rec.cls->isCpu ? cpuIfaceOf(other) : nullptr; cpu && cpu->invalidateAtc)
      cpu->invalidateAtc(const_cast<void*>(other), 0, 0, 0);
  // Pending events and notifications go before dispose, so none can reach the object once its
  // class has freed it.
  dropEvents(obj);
  dropNotifications(obj);
  if (c->dispose) c->dispose(obj);
}

// Each processor whose oxle_Cpu Queue field equals queue and that offers forceEarlyExit is asked
// to leave its run early.
void endRunsOn(const oxle_EventQueue* queue) {
  for (auto& [obj, rec] : registry().objects) {
    const oxle_CpuIface* cpu = rec.cls->isCpu ? cpuIfaceOf(obj) : nullptr;
    if (cpu && cpu->forceEarlyExit && static_cast<const oxle_Cpu*>(obj)->Queue == queue)
      cpu->forceEarlyExit(const_cast<void*>(obj));
  }
}

const char* objectName(const void* obj) {
  auto& objects = registry().objects;
  auto it = objects.find(obj);
  // The pointer is into the record's string and stays valid only until the object is destroyed.
  return it == objects.end() ? nullptr : it->second.name.c_str();
}

oxle_Object* findObject(const std::string& name) {
  for (auto& [obj, rec] : registry().objects)
    if (rec.name == name) return static_cast<oxle_Object*>(const_cast<void*>(obj));
  return nullptr;
}

// ---- Properties and registers ----

bool getProperty(const void* obj, const std::string& name, int index, uint64_t* out, std::string* err) {
  const PropertyInfo* p;
  char* at = element(obj, name, index, &p, err);
  if (!at) return false;
  // Object and reference properties are refused only after the name and index checks pass.
  if (!isInteger(p->type)) return fail(err, "property " + name + " is not an integer");
  *out = loadInteger(at, p->type);
  return true;
}

bool setProperty(void* obj, const std::string& name, int index, uint64_t value, std::string* err) {
  const PropertyInfo* p;
  char* at = element(obj, name, index, &p, err);
  if (!at) return false;
  if (!isInteger(p->type)) return fail(err, "property " + name + " is not an integer");
  // The new element is staged in an aligned buffer so the hook can see and edit it before it
  // reaches the object. A refusal stores nothing.
  alignas(8) char element[8];
  if (!storeInteger(element, p->type, value, err) || !hookAllows(obj, p, index, element, err)) return false;
  std::memcpy(at, element, elementSize(p->type));
  return true;
}

bool getRegister(const void* obj, const std::string& name, uint64_t* out, std::string* err) {
  const RegisterInfo* r;
  const FieldInfo* f;
  char* at = registerAt(obj, name, &r, &f, err);
  if (!at) return false;
  uint64_t v = loadInteger(at, r->type);
  *out = f ? (v & f->mask) >> std::countr_zero(f->mask) : v;
  return true;
}

bool setRegister(void* obj, const std::string& name, uint64_t value, std::string* err) {
  const RegisterInfo* r;
  const FieldInfo* f;
  char* at = registerAt(obj, name, &r, &f, err);
  if (!at) return false;
  if (f) {
    int shift = std::countr_zero(f->mask);
    // With mask 0x1E0 (shift 5), the largest value accepted is 0xF, and 0x10 is refused.
    if (value > (f->mask >> shift)) return fail(err, "value does not fit in field " + name);
    const uint64_t v = (loadInteger(at, r->type) & ~f->mask) | (value << shift);
    // loadInteger sign-extends an Int32 register, so the merge can set bits above 31. Truncating
    // keeps storeInteger from refusing the merged word.
    value = elementSize(r->type) == 8 ? v : static_cast<uint32_t>(v);
  }
  alignas(8) char element[8];
  if (!storeInteger(element, r->type, value, err) ||
      !hookAllows(obj, r->writeHook, "register " + r->name, 0, element, err))
    return false;
  std::memcpy(at, element, elementSize(r->type));
  return true;
}

// ---- Interfaces and connections ----

const void* getInterface(const void* obj, const std::string& name) {
  const ClassInfo* cls = classOf(obj);
  const InterfaceInfo* i = cls ? cls->findInterface(name) : nullptr;
  // Answers the table pointer given to oxle_addInterface, or null for an unknown object or
  // interface.
  return i ? i->table : nullptr;
}

const char* getInterfaceType(const void* obj, const std::string& name) {
  const ClassInfo* cls = classOf(obj);
  const InterfaceInfo* i = cls ? cls->findInterface(name) : nullptr;
  return i ? i->typeName.c_str() : nullptr;
}

namespace {

const InterfaceInfo* peerInterface(void* peer, const std::string& iface, std::string* err) {
  const ClassInfo* cls = classOf(peer);
  if (!cls) return fail(err, "unknown peer object"), nullptr;
  const InterfaceInfo* i = cls->findInterface(iface);
  if (!i) return fail(err, "class " + cls->name + " has no interface " + iface), nullptr;
  return i;
}

bool typeMatches(const PropertyInfo* p, const InterfaceInfo* i, std::string* err) {
  // A property with no required type accepts an interface of any type.
  if (p->requiredType.empty() || p->requiredType == i->typeName) return true;
  return fail(err, "property " + p->name + " requires " + p->requiredType + ", interface " + i->name +
                       " is " + i->typeName);
}

std::string label(const void* obj) {
  const char* name = objectName(obj);
  return name ? name : "an unnamed object";
}

// The type of the interface of peer whose table is table, or null.
const std::string* typeOfTable(const void* peer, const void* table) {
  const ClassInfo* cls = classOf(peer);
  if (!cls) return nullptr;
  for (const InterfaceInfo& i : cls->interfaces)
    if (i.table == table) return &i.typeName;
  return nullptr;
}

// Whether peer is obj or leads to it through references to interfaces of type typeName: a
// call through a new reference from obj to peer would then come back to obj.
bool leadsBack(const void* peer, const void* obj, const std::string& typeName) {
  // A depth-first walk in which seen stops cycles. It follows only IfaceRef elements whose target
  // interface has exactly typeName, never Object properties. If A.x refers to B through type T and
  // B.y refers to A through T, then connecting A.x to B runs leadsBack(B, A, T), which reaches A
  // and refuses.
  std::vector<const void*> todo{peer};
  std::set<const void*> seen;
  while (!todo.empty()) {
    const void* at = todo.back();
    todo.pop_back();
    if (at == obj) return true;
    const ClassInfo* cls = classOf(at);
    if (!cls || !seen.insert(at).second) continue;
    for (const PropertyInfo& p : cls->properties) {
      if (p.type != oxPT_IfaceRef) continue;
      for (int i = 0; i < p.count; ++i) {
        oxle_IfaceRef ref;
        std::memcpy(&ref, static_cast<const char*>(at) + p.offset + static_cast<size_t>(i) * sizeof ref, sizeof ref);
        const std::string* type = ref.Obj ? typeOfTable(ref.Obj, ref.Iface) : nullptr;
        if (type && *type == typeName) todo.push_back(ref.Obj);
      }
    }
  }
  return false;
}

bool endsElsewhere(const void* obj, const std::string& property, const void* peer, const std::string& typeName,
                   std::string* err) {
  if (!leadsBack(peer, obj, typeName)) return true;
  return fail(err, "property " + property + " of " + label(obj) + " refused: " +
                       (peer == obj ? "it would refer to its own object"
                                    : label(peer) + " leads back to " + label(obj) + " through " + typeName +
                                          " references"));
}

}  // namespace

bool connect(void* obj, const std::string& property, int index, void* peer, const std::string& peerIface,
             std::string* err) {
  const PropertyInfo* p;
  char* at = element(obj, property, index, &p, err);
  if (!at) return false;
  if (p->type != oxPT_IfaceRef) return fail(err, "property " + property + " is not an interface reference");
  oxle_IfaceRef ref{nullptr, nullptr};
  // A null peer clears the reference: the hook sees {null, null}, and no type or cycle check is
  // made.
  if (peer) {
    const InterfaceInfo* i = peerInterface(peer, peerIface, err);
    // The order is peer interface, then required type, then cycle, and the first failure sets err.
    if (!i || !typeMatches(p, i, err) || !endsElsewhere(obj, property, peer, i->typeName, err)) return false;
    ref = {peer, i->table};
  }
  if (!hookAllows(obj, p, index, &ref, err)) return false;
  std::memcpy(at, &ref, sizeof ref);
  return true;
}

bool connectPort(void* obj, const std::string& port, void* peer, const std::string& peerIface,
                 const std::string& peerProperty, std::string* err) {
  const PropertyInfo* p;
  char* at = element(obj, port, 0, &p, err);
  if (!at) return false;
  if (p->type != oxPT_IfaceRef || !p->isPort) return fail(err, "property " + port + " is not a port");
  const InterfaceInfo* theirs = peerInterface(peer, peerIface, err);
  if (!theirs || !typeMatches(p, theirs, err)) return false;
  // Cannot be null here: element() already found obj's class.
  const InterfaceInfo* mine = classOf(obj)->findInterface(p->portIface);
  if (!mine) return fail(err, "port " + port + " names no interface of its class: " + p->portIface);
  const PropertyInfo* pp;
  char* peerAt = element(peer, peerProperty, 0, &pp, err);
  if (!peerAt) return false;
  if (pp->type != oxPT_IfaceRef) return fail(err, "property " + peerProperty + " is not an interface reference");
  // Both directions are checked for a path back, each through the type of the interface the new
  // reference would name.
  if (!typeMatches(pp, mine, err) || !endsElsewhere(obj, port, peer, theirs->typeName, err) ||
      !endsElsewhere(peer, peerProperty, obj, mine->typeName, err))
    return false;
  oxle_IfaceRef ref{peer, theirs->table}, back{obj, mine->table};
  // Both hooks are asked before either store. If the peer's hook refuses, obj's hook has already
  // run but neither side changes.
  if (!hookAllows(obj, p, 0, &ref, err) || !hookAllows(peer, pp, 0, &back, err)) return false;
  std::memcpy(at, &ref, sizeof ref);
  std::memcpy(peerAt, &back, sizeof back);
  return true;
}

bool setObjectProperty(void* obj, const std::string& property, int index, void* peer, std::string* err) {
  const PropertyInfo* p;
  char* at = element(obj, property, index, &p, err);
  if (!at) return false;
  if (p->type != oxPT_Object) return fail(err, "property " + property + " is not an object");
  // Only a direct self-reference is refused. There is no cycle walk, and peer is not checked for
  // liveness, so null clears the element.
  if (peer == obj) return fail(err, "property " + property + " of " + label(obj) + " refused: it would refer to its own object");
  if (!hookAllows(obj, p, index, &peer, err)) return false;
  std::memcpy(at, &peer, sizeof peer);
  return true;
}

bool getReference(const void* obj, const std::string& property, int index, oxle_IfaceRef* out,
                  std::string* err) {
  const PropertyInfo* p;
  char* at = element(obj, property, index, &p, err);
  if (!at) return false;
  if (p->type != oxPT_IfaceRef) return fail(err, "property " + property + " is not an interface reference");
  // The raw stored pair is copied out, with no check that its object is still live.
  std::memcpy(out, at, sizeof *out);
  return true;
}

}  // namespace oxle::host

using namespace oxle::host;

// ---- Registration calls of the framework ----

extern "C" {

oxle_Class* oxle_registerClass(const char* name, oxle_CreateFunc create, oxle_DisposeFunc dispose) {
  auto& r = registry();
  auto info = std::make_unique<ClassInfo>();
  info->name = text(name);
  info->create = create;
  info->dispose = dispose;
  ClassInfo* cls = info.get();
  // Every registration makes a new ClassInfo, even under a name already used. If "cpu" is
  // registered twice, findClass answers the second, while objects made earlier still report the
  // first through classOf.
  r.every.push_back(std::move(info));
  auto same = std::find_if(r.current.begin(), r.current.end(), [&](ClassInfo* c) { return c->name == cls->name; });
  if (same != r.current.end())
    *same = cls;
  else
    r.current.push_back(cls);
  return reinterpret_cast<oxle_Class*>(cls);
}

void oxle_qualifyAsCpu(oxle_Class* cls) {
  if (cls) toInfo(cls)->isCpu = true;
}

void oxle_setVTable(oxle_Class* cls, const void* vtable) {
  if (cls) toInfo(cls)->vtable = vtable;
}

#ifndef OXLE_NO_ADDITIONS
void oxle_setBusyQuery(oxle_Class* cls, oxle_BusyQuery query) {
  if (cls) toInfo(cls)->busy = query;
}
#endif

void oxle_addInterface(oxle_Class* cls, const char* name, const char* typeName, const void* table, int flags,
                       const char* doc) {
  if (!cls) return;
  // No duplicate check. findInterface answers the earliest interface of a name.
  toInfo(cls)->interfaces.push_back({text(name), text(typeName), table, flags, text(doc)});
}

void oxle_addProperty(oxle_Class* cls, const char* name, size_t offset, int typeCode, int count, int flags,
                      int reserved, const char* doc) {
  if (!cls) return;
  // The property is still added after the log, with count 0, so its name exists but every access
  // fails the index check.
  if (elementSize(typeCode) == 0 || count < 1)
    oxle_logError(nullptr, "property %s of class %s: type %d count %d not supported", text(name).c_str(),
                  toInfo(cls)->name.c_str(), typeCode, count);
  PropertyInfo p;
  p.name = text(name);
  p.offset = offset;
  p.type = typeCode;
  p.count = elementSize(typeCode) ? count : 0;
  p.flags = flags;
  p.reserved = reserved;
  p.doc = text(doc);
  toInfo(cls)->properties.push_back(std::move(p));
}

oxle_RegisterBank* oxle_addRegisterBank(oxle_Class* cls, const char* name, int flags) {
  if (!cls) return nullptr;
  auto& banks = toInfo(cls)->banks;
  banks.push_back({text(name), flags, {}});
  return reinterpret_cast<oxle_RegisterBank*>(&banks.back());
}

oxle_Register* oxle_addRegister(oxle_RegisterBank* bank, const char* name, size_t offset, int typeCode, int count,
                                int flags, int reserved, const char* doc, int reserved2, int reserved3) {
  if (!bank) return nullptr;
  auto& regs = toInfo(bank)->registers;
  // A new register starts with no fields and a null write hook.
  regs.push_back({text(name), offset, typeCode, count, flags, reserved, text(doc), reserved2, reserved3, {}, nullptr});
  return reinterpret_cast<oxle_Register*>(&regs.back());
}

void oxle_addField(oxle_Register* reg, const char* name, uint64_t mask, uint64_t value, uint64_t resetValue,
                   int flags, const char* doc) {
  if (!reg) return;
  // A field with mask 0 is kept but registerAt refuses it.
  toInfo(reg)->fields.push_back({text(name), mask, value, resetValue, flags, text(doc)});
}

}  // extern "C"

namespace {

// The property that a declaration names, or null (logged) when the class has none.
PropertyInfo* declared(oxle_Class* cls, const char* propertyName, const char* call) {
  // A null class yields null silently. A missing property is logged with the calling declaration's
  // name.
  if (!cls) return nullptr;
  auto* p = const_cast<PropertyInfo*>(toInfo(cls)->findProperty(text(propertyName)));
  if (!p)
    oxle_logError(nullptr, "%s: class %s has no property %s", call, toInfo(cls)->name.c_str(),
                  text(propertyName).c_str());
  return p;
}

}  // namespace

extern "C" {

void oxle_requireInterface(oxle_Class* cls, const char* propertyName, const char* typeName) {
  // Sets the type that typeMatches compares against in connect and connectPort.
  if (PropertyInfo* p = declared(cls, propertyName, "requireInterface")) p->requiredType = text(typeName);
}

#ifndef OXLE_NO_ADDITIONS
void oxle_setPropertyWriteHook(oxle_Class* cls, const char* propertyName, oxle_PropertyWriteHook hook) {
  if (PropertyInfo* p = declared(cls, propertyName, "setPropertyWriteHook")) p->writeHook = hook;
}

void oxle_setRegisterWriteHook(oxle_Class* cls, const char* registerName, oxle_PropertyWriteHook hook) {
  if (!cls) return;
  // Searches every bank in order and sets the hook on the first register of that name.
  auto* r = const_cast<RegisterInfo*>(toInfo(cls)->findRegister(text(registerName)));
  if (!r) {
    oxle_logError(nullptr, "setRegisterWriteHook: class %s has no register %s", toInfo(cls)->name.c_str(),
                  text(registerName).c_str());
    return;
  }
  r->writeHook = hook;
}
#endif

void oxle_addPort(oxle_Class* cls, const char* propertyName, const char* ifaceName, const char* doc) {
  if (PropertyInfo* p = declared(cls, propertyName, "addPort")) {
    // portIface names this class's own interface, which connectPort stores in the peer's property
    // as the way back.
    p->isPort = true;
    p->portIface = text(ifaceName);
    p->portDoc = text(doc);
  }
}

// ---- Processor queries through the class's vtable record ----

uint64_t oxle_cpuGetPc(void* obj) {
  const oxle_CpuIface* cpu = cpuIfaceOf(obj);
  // Answers 0 when the object has no processor interface or no getPc.
  return cpu && cpu->getPc ? cpu->getPc(obj) : 0;
}

char* oxle_disassemble(void* obj, uint32_t word) {
  const oxle_CpuIface* cpu = cpuIfaceOf(obj);
  // Without a processor interface or disassemble, it answers a strdup'd empty string rather than
  // null.
  return cpu && cpu->disassemble ? cpu->disassemble(obj, word) : strdup("");
}

}  // extern "C"
