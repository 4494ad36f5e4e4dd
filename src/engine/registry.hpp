// The registry of component types: for each type its name, how to make one, its fields (read from
// and written to scene JSON) and its bindable operations (at most one argument: int, float, string,
// bool or object). One registration serves loading, copying, checking and error messages.
//
//   Registry::Global().Add<Image>("Image")
//       .Field("sprite", &Image::sprite)
//       .Field("color", &Image::color)
//       .Op("Show", &Image::Show);
//
// This header knows no JSON: a field is registered with a description of its type (FieldType), and
// only the scene loader and checker (engine/registry_json.hpp) turn descriptions into reading and
// writing, so the many files that register types stay cheap to compile.
#pragma once
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/component.hpp"
#include "engine/object.hpp"

namespace plat {
class Log;
}

namespace eng {

struct TemplateData;
using Template = std::shared_ptr<const TemplateData>;
struct Event;

enum class ArgKind { None, Int, Float, String, Bool, Object };
const char* ArgKindName(ArgKind k);

struct OpArg {
    ArgKind kind = ArgKind::None;
    int i = 0;
    float f = 0;
    std::string s;
    bool b = false;
    Ref<Object> o;
};

// Enumerations are registered with their names.
template <class E>
struct EnumNames;  // specialise: static const std::vector<std::pair<const char*, E>>& Get();

struct CustomFieldCodec;  // engine/registry_json.hpp

// How a field's value is kept, for the loader: the scalar kinds it reads itself, choices by name,
// references to objects or components, lists, and types that bring their own codec.
struct FieldType {
    enum class Kind { Int, Float, Bool, String, Vec2, Vec3, Color, Template, Event, Choice, Reference, List, Custom };
    Kind kind = Kind::Int;
    const char* name = "";  // for messages: "float", "object", "list"...

    // Choice: the names in order, and the enumeration read and written as int.
    std::vector<std::pair<std::string, int>> choices;
    int (*getChoice)(const void* field) = nullptr;
    void (*setChoice)(void* field, int value) = nullptr;

    // Reference: points the field at the object or, for a component reference, at its component of
    // the field's type (false with a message if it has none); reads back the object referred to.
    bool (*setReference)(void* field, Object* target, std::string& err) = nullptr;
    Object* (*getReference)(const void* field) = nullptr;

    // List of element: size, resize and element access.
    const FieldType* element = nullptr;
    size_t (*size)(const void* list) = nullptr;
    void (*resize)(void* list, size_t n) = nullptr;
    void* (*at)(void* list, size_t i) = nullptr;
    const void* (*atConst)(const void* list, size_t i) = nullptr;

    const CustomFieldCodec* custom = nullptr;
};

// The description of a field type F: specialised below for the engine's types, and by a type with
// a codec of its own next to its declaration (see AnimControllerPtr).
template <class F, class Enable = void>
struct FieldTypeOf;

#define ENG_SCALAR_FIELD_TYPE(T)       \
    template <>                        \
    struct FieldTypeOf<T> {            \
        static const FieldType& Get(); \
    };
ENG_SCALAR_FIELD_TYPE(int)
ENG_SCALAR_FIELD_TYPE(float)
ENG_SCALAR_FIELD_TYPE(bool)
ENG_SCALAR_FIELD_TYPE(std::string)
ENG_SCALAR_FIELD_TYPE(Vec2)
ENG_SCALAR_FIELD_TYPE(Vec3)
ENG_SCALAR_FIELD_TYPE(Color)
ENG_SCALAR_FIELD_TYPE(Template)
ENG_SCALAR_FIELD_TYPE(Event)
#undef ENG_SCALAR_FIELD_TYPE

struct FieldInfo {
    std::string name;
    std::string kind;  // for messages: "float", "object", "list of string"...
    const FieldType* type = nullptr;
    // The field inside a component of the registered type.
    std::function<void*(Component&)> at;
};

struct OpInfo {
    std::string name;
    ArgKind arg = ArgKind::None;
    std::function<void(Component&, const OpArg&)> call;
};

struct TypeInfo {
    std::string name;
    std::type_index cpp = typeid(void);
    std::function<std::unique_ptr<Component>()> make;
    std::vector<FieldInfo> fields;
    std::vector<OpInfo> ops;
    // Checks that need the whole tree (state names, looked-up objects); used by the scene checker.
    std::function<void(const Component&, std::vector<std::string>&)> check;
    // The type overrides a pointer hook, so the object it sits on is something to touch: the scene
    // checker holds such objects to the smallest touch target (see scene_data.hpp).
    bool takesPointer = false;
    const FieldInfo* field(std::string_view n) const;
    const OpInfo* op(std::string_view n) const;
};

// A bound call: an operation of a component on a target object, with its argument.
struct BoundCall {
    Ref<Object> target;
    std::string component;  // type name; empty: the first component with that operation
    std::string op;
    OpArg arg;
};

// A list of bound calls: button clicks, pointer events, animation events.
struct Event {
    std::vector<BoundCall> calls;
    void Invoke(plat::Log* log = nullptr) const;
    bool empty() const { return calls.empty(); }
};

template <class E>
struct FieldTypeOf<E, std::enable_if_t<std::is_enum_v<E>>> {
    static const FieldType& Get() {
        static const FieldType t = [] {
            FieldType f;
            f.kind = FieldType::Kind::Choice;
            f.name = "choice";
            for (auto& [n, e] : EnumNames<E>::Get()) f.choices.emplace_back(n, int(e));
            f.getChoice = [](const void* v) { return int(*static_cast<const E*>(v)); };
            f.setChoice = [](void* v, int e) { *static_cast<E*>(v) = E(e); };
            return f;
        }();
        return t;
    }
};

// The registered name of component type U, for messages.
template <class U>
const char* ComponentKindName();

// References to objects, or to a component type on the referenced object.
template <class T>
struct FieldTypeOf<Ref<T>> {
    static const FieldType& Get() {
        static const FieldType t = [] {
            FieldType f;
            f.kind = FieldType::Kind::Reference;
            f.name = std::is_same_v<T, Object> ? "object" : "component reference";
            f.setReference = [](void* v, Object* o, std::string& err) {
                auto& field = *static_cast<Ref<T>*>(v);
                if (!o) {
                    field = nullptr;
                    return true;
                }
                if constexpr (std::is_same_v<T, Object>) {
                    field = Ref<Object>(o);
                } else {
                    T* c = o->Get<T>();
                    if (!c) {
                        err = "object \"" + o->path() + "\" has no " + std::string(ComponentKindName<T>());
                        return false;
                    }
                    field = Ref<T>(c);
                }
                return true;
            };
            f.getReference = [](const void* v) -> Object* {
                auto& field = *static_cast<const Ref<T>*>(v);
                if constexpr (std::is_same_v<T, Object>) {
                    return field.get();
                } else {
                    return field ? &field->object() : nullptr;
                }
            };
            return f;
        }();
        return t;
    }
};

template <class T>
struct FieldTypeOf<std::vector<T>> {
    static const FieldType& Get() {
        static const FieldType t = [] {
            FieldType f;
            f.kind = FieldType::Kind::List;
            f.name = "list";
            f.element = &FieldTypeOf<T>::Get();
            f.size = [](const void* v) { return static_cast<const std::vector<T>*>(v)->size(); };
            f.resize = [](void* v, size_t n) {
                auto& vec = *static_cast<std::vector<T>*>(v);
                vec.clear();
                vec.resize(n);
            };
            f.at = [](void* v, size_t i) -> void* { return &(*static_cast<std::vector<T>*>(v))[i]; };
            f.atConst = [](const void* v, size_t i) -> const void* {
                return &(*static_cast<const std::vector<T>*>(v))[i];
            };
            return f;
        }();
        return t;
    }
};

template <class T>
struct ArgOf;
template <>
struct ArgOf<int> {
    static constexpr ArgKind kind = ArgKind::Int;
    static int Get(const OpArg& a) { return a.i; }
};
template <>
struct ArgOf<float> {
    static constexpr ArgKind kind = ArgKind::Float;
    static float Get(const OpArg& a) { return a.f; }
};
template <>
struct ArgOf<bool> {
    static constexpr ArgKind kind = ArgKind::Bool;
    static bool Get(const OpArg& a) { return a.b; }
};
template <>
struct ArgOf<std::string> {
    static constexpr ArgKind kind = ArgKind::String;
    static std::string Get(const OpArg& a) { return a.s; }
};
template <>
struct ArgOf<const std::string&> : ArgOf<std::string> {};
template <>
struct ArgOf<Object*> {
    static constexpr ArgKind kind = ArgKind::Object;
    static Object* Get(const OpArg& a) { return a.o.get(); }
};

class Registry;

template <class T>
class TypeBuilder {
public:
    TypeBuilder(TypeInfo& info) : info_(info) {}

    template <class F>
    TypeBuilder& Field(std::string name, F T::*member) {
        FieldInfo f;
        f.name = std::move(name);
        f.type = &FieldTypeOf<F>::Get();
        f.kind = f.type->name;
        f.at = [member](Component& c) -> void* { return &(static_cast<T&>(c).*member); };
        info_.fields.push_back(std::move(f));
        return *this;
    }

    TypeBuilder& Op(std::string name, void (T::*fn)()) {
        info_.ops.push_back({std::move(name), ArgKind::None, [fn](Component& c, const OpArg&) {
                                 (static_cast<T&>(c).*fn)();
                             }});
        return *this;
    }
    template <class A>
    TypeBuilder& Op(std::string name, void (T::*fn)(A)) {
        info_.ops.push_back({std::move(name), ArgOf<A>::kind, [fn](Component& c, const OpArg& a) {
                                 (static_cast<T&>(c).*fn)(ArgOf<A>::Get(a));
                             }});
        return *this;
    }

    // A checker run on every instance after its scene or template has been built.
    TypeBuilder& Check(std::vector<std::string> (T::*fn)() const) {
        info_.check = [fn](const Component& c, std::vector<std::string>& out) {
            for (auto& m : (static_cast<const T&>(c).*fn)()) out.push_back(std::move(m));
        };
        return *this;
    }

private:
    TypeInfo& info_;
};

// Whether T (or a base between it and Component) declares one of the pointer hooks: &T::Hook then
// names a member of that class rather than of Component.
template <class T>
constexpr bool OverridesPointerHook() {
    using Hook = void (Component::*)(const PointerEvent&);
    return !std::is_same_v<decltype(&T::OnPointerPress), Hook> ||
           !std::is_same_v<decltype(&T::OnPointerDragBegin), Hook> ||
           !std::is_same_v<decltype(&T::OnPointerDrag), Hook> ||
           !std::is_same_v<decltype(&T::OnPointerDragEnd), Hook> ||
           !std::is_same_v<decltype(&T::OnPointerRelease), Hook> ||
           !std::is_same_v<decltype(&T::OnPointerClick), Hook>;
}

class Registry {
public:
    static Registry& Global();

    template <class T>
    TypeBuilder<T> Add(std::string name) {
        if (byName_.count(name)) {
            // Registered already: live components point at the first record, so it stays; the
            // repeated registration fills a record nobody reads.
            spare_.push_back(std::make_unique<TypeInfo>());
            return TypeBuilder<T>(*spare_.back());
        }
        auto info = std::make_unique<TypeInfo>();
        info->name = name;
        info->cpp = typeid(T);
        info->make = [] { return std::unique_ptr<Component>(new T()); };
        info->takesPointer = OverridesPointerHook<T>();
        TypeInfo& ref = *info;
        byCpp_[typeid(T)] = &ref;
        byName_[name] = std::move(info);
        nameIndex_[ref.name] = &ref;
        return TypeBuilder<T>(ref);
    }
    const TypeInfo* Find(std::string_view name) const;
    // For adding checks from outside a type's own registration (asset checks need the platform).
    TypeInfo* FindMutable(std::string_view name) {
        auto it = byName_.find(name);
        return it == byName_.end() ? nullptr : it->second.get();
    }
    const TypeInfo* Find(std::type_index t) const;
    std::vector<const TypeInfo*> All() const;

private:
    std::map<std::string, std::unique_ptr<TypeInfo>, std::less<>> byName_;
    // Lookups while scenes are built, by hash: every component read names its type, and every one
    // attached looks up its class. The names are the records' own (they never move).
    std::unordered_map<std::string_view, const TypeInfo*> nameIndex_;
    std::unordered_map<std::type_index, TypeInfo*> byCpp_;
    std::vector<std::unique_ptr<TypeInfo>> spare_;
};

template <class U>
const char* ComponentKindName() {
    const TypeInfo* t = Registry::Global().Find(typeid(U));
    return t ? t->name.c_str() : "component of the expected type";
}

// Calls op on the first enabled-or-not component of obj that has it (or on the named type).
// Returns false if no component of obj has the operation.
bool CallOnObject(Object& obj, std::string_view component, std::string_view op, const OpArg& arg,
                  plat::Log* log = nullptr);

}  // namespace eng
