/*
 * Looks up registered component types and runs their operations by name. The two Find overloads
 * and All read the records that Registry::Add stores, while FieldTypeOf supplies the shared
 * descriptions those records point to. An Event goes through its bound calls and hands each to
 * CallOnObject, which finds a component whose record lists the operation.
 */
#include "engine/registry.hpp"

#include "engine/world.hpp"
#include "platform/log.hpp"

namespace eng {

const char* ArgKindName(ArgKind k) {
    switch (k) {
    case ArgKind::None: return "none";
    case ArgKind::Int: return "int";
    case ArgKind::Float: return "float";
    case ArgKind::String: return "string";
    case ArgKind::Bool: return "bool";
    case ArgKind::Object: return "object";
    }
    // Reached only by a value outside the enumeration.
    return "?";
}

// Exact match in registration order, so the first of two equal names wins. The pointer leads into
// the vector and is invalid once another field is added.
const FieldInfo* TypeInfo::field(std::string_view n) const {
    for (auto& f : fields)
        if (f.name == n) return &f;
    return nullptr;
}

const OpInfo* TypeInfo::op(std::string_view n) const {
    for (auto& o : ops)
        if (o.name == n) return &o;
    return nullptr;
}

// Built on first use, so types can register before any other setup.
Registry& Registry::Global() {
    static Registry r;
    return r;
}

const TypeInfo* Registry::Find(std::string_view name) const {
    auto it = nameIndex_.find(name);
    return it == nameIndex_.end() ? nullptr : it->second;
}

// If one class is registered under two names, the later record is found here, while both names
// still work.
const TypeInfo* Registry::Find(std::type_index t) const {
    auto it = byCpp_.find(t);
    return it == byCpp_.end() ? nullptr : it->second;
}

// Ordered by name, since byName_ is a sorted map; records from repeated registrations are left
// out.
std::vector<const TypeInfo*> Registry::All() const {
    std::vector<const TypeInfo*> out;
    for (auto& [n, t] : byName_) out.push_back(t.get());
    return out;
}

// ---- field types the loader knows without help

namespace {
// The name pointer is kept, not copied, so pass a string literal.
FieldType Scalar(FieldType::Kind kind, const char* name) {
    FieldType t;
    t.kind = kind;
    t.name = name;
    return t;
}
}  // namespace

// Static because each FieldInfo keeps the address of its description; the getters below follow the
// same pattern.
const FieldType& FieldTypeOf<int>::Get() {
    static const FieldType t = Scalar(FieldType::Kind::Int, "int");
    return t;
}
const FieldType& FieldTypeOf<float>::Get() {
    static const FieldType t = Scalar(FieldType::Kind::Float, "float");
    return t;
}
const FieldType& FieldTypeOf<bool>::Get() {
    static const FieldType t = Scalar(FieldType::Kind::Bool, "bool");
    return t;
}
const FieldType& FieldTypeOf<std::string>::Get() {
    static const FieldType t = Scalar(FieldType::Kind::String, "string");
    return t;
}
const FieldType& FieldTypeOf<Vec2>::Get() {
    static const FieldType t = Scalar(FieldType::Kind::Vec2, "2-vector");
    return t;
}
const FieldType& FieldTypeOf<Vec3>::Get() {
    static const FieldType t = Scalar(FieldType::Kind::Vec3, "3-vector");
    return t;
}
const FieldType& FieldTypeOf<Color>::Get() {
    static const FieldType t = Scalar(FieldType::Kind::Color, "colour");
    return t;
}
const FieldType& FieldTypeOf<Template>::Get() {
    static const FieldType t = Scalar(FieldType::Kind::Template, "template");
    return t;
}
const FieldType& FieldTypeOf<Event>::Get() {
    static const FieldType t = Scalar(FieldType::Kind::Event, "event");
    return t;
}

// Tries components in order and stops at the first match. With a type name given, others are
// skipped; a component without a type record is passed over. The loop returns straight after the
// call, so it touches neither the list nor c once the operation may have changed them.
bool CallOnObject(Object& obj, std::string_view component, std::string_view op, const OpArg& arg, plat::Log* log) {
    Ref<Object> self(&obj);
    for (size_t i = 0; i < obj.components().size(); ++i) {
        Component* c = obj.components()[i].get();
        if (!component.empty() && c->typeName() != component) continue;
        if (!c->typeInfo() || !c->typeInfo()->op(op)) continue;
        c->CallOperation(op, &arg);
        return true;
    }
    if (log) log->Error("no component on \"" + obj.path() + "\" has the operation \"" + std::string(op) + "\"");
    return false;
}

void Event::Invoke(plat::Log* log) const {
    // Copy: a call may change the event's owner.
    auto calls = this->calls;
    for (auto& c : calls) {
        // Checked just before its own call, because an earlier one may have ended this target's
        // life. A lost target or a missing operation is reported if there is a log, and the
        // remaining calls still run.
        Object* t = c.target.get();
        if (!t) {
            if (log) log->Error("bound call \"" + c.op + "\": its target is gone");
            continue;
        }
        CallOnObject(*t, c.component, c.op, c.arg, log);
    }
}

}  // namespace eng
