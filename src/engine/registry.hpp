// The registry of component types: for each type its name, how to make one, its fields (read from
// and written to scene JSON) and its bindable operations (at most one argument: int, float, string,
// bool or object). One registration serves loading, copying, checking and error messages.
//
//   Registry::Global().Add<Image>("Image")
//       .Field("sprite", &Image::sprite)
//       .Field("color", &Image::color)
//       .Op("Show", &Image::Show);
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "engine/component.hpp"
#include "engine/object.hpp"

namespace plat {
class Log;
}

namespace eng {

using Json = nlohmann::json;
struct TemplateData;
using Template = std::shared_ptr<const TemplateData>;

// Deepest nesting of arrays and objects accepted in data files: printing and copying JSON recurse.
constexpr size_t kMaxJsonDepth = 256;
// The offset of the first bracket in text that opens a level deeper than limit, or npos.
size_t JsonTooDeep(std::string_view text, size_t limit);
// Numbers from data files: false when j is not a number or its value does not fit (a float beyond
// the float range, an int that is not whole or beyond the int range).
bool JsonToFloat(const Json& j, float& out);
bool JsonToInt(const Json& j, int& out);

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

// Reads field values and defers object references until the whole tree exists (two-phase build).
class LoadContext {
public:
    virtual ~LoadContext() = default;
    // Queues a path to resolve; the callback gets the object (nullptr for an explicit null) or
    // reports through err.
    virtual void Defer(std::string path, std::function<bool(Object*, std::string& err)> set) = 0;
    virtual Template LoadTemplate(const std::string& file, std::string& err) = 0;
    // For copies of live objects: maps an original object to the path written for it.
    virtual bool checking() const { return false; }
};

class SaveContext {
public:
    virtual ~SaveContext() = default;
    // A path that finds obj again when the copy is built (relative inside the copied subtree).
    virtual Json PathOf(const Object* obj) = 0;
    virtual Json TemplateName(const Template& t) = 0;
};

struct FieldInfo {
    std::string name;
    std::string kind;  // for messages: "float", "object", "list of string"...
    std::function<bool(Component&, const Json&, LoadContext&, std::string& err)> read;
    std::function<Json(const Component&, SaveContext&)> write;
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

// ---- codecs: how a C++ field type reads and writes JSON
template <class T, class Enable = void>
struct FieldCodec;

template <>
struct FieldCodec<int> {
    static constexpr const char* kind = "int";
    static bool Read(int& v, const Json& j, LoadContext&, std::string& err, const std::function<void(int)>&);
    static Json Write(const int& v, SaveContext&) { return v; }
};
template <>
struct FieldCodec<float> {
    static constexpr const char* kind = "float";
    static bool Read(float& v, const Json& j, LoadContext&, std::string& err, const std::function<void(float)>&);
    static Json Write(const float& v, SaveContext&) { return v; }
};
template <>
struct FieldCodec<bool> {
    static constexpr const char* kind = "bool";
    static bool Read(bool& v, const Json& j, LoadContext&, std::string& err, const std::function<void(bool)>&);
    static Json Write(const bool& v, SaveContext&) { return v; }
};
template <>
struct FieldCodec<std::string> {
    static constexpr const char* kind = "string";
    static bool Read(std::string& v, const Json& j, LoadContext&, std::string& err,
                     const std::function<void(std::string)>&);
    static Json Write(const std::string& v, SaveContext&) { return v; }
};
template <>
struct FieldCodec<Vec2> {
    static constexpr const char* kind = "2-vector";
    static bool Read(Vec2& v, const Json& j, LoadContext&, std::string& err, const std::function<void(Vec2)>&);
    static Json Write(const Vec2& v, SaveContext&) { return Json::array({v.x, v.y}); }
};
template <>
struct FieldCodec<Vec3> {
    static constexpr const char* kind = "3-vector";
    static bool Read(Vec3& v, const Json& j, LoadContext&, std::string& err, const std::function<void(Vec3)>&);
    static Json Write(const Vec3& v, SaveContext&) { return Json::array({v.x, v.y, v.z}); }
};
template <>
struct FieldCodec<Color> {
    static constexpr const char* kind = "colour";
    static bool Read(Color& v, const Json& j, LoadContext&, std::string& err, const std::function<void(Color)>&);
    static Json Write(const Color& v, SaveContext&) { return Json::array({v.r, v.g, v.b, v.a}); }
};
// "#rrggbb", "#rrggbbaa" or [r, g, b(, a)] in 0..1.
bool ParseColor(const Json& j, Color& out, std::string& err);

// References to objects, or to a component type on the referenced object.
template <class T>
struct FieldCodec<Ref<T>> {
    static constexpr const char* kind = std::is_same_v<T, Object> ? "object" : "component reference";
    // The setter is called later, once the path has been resolved.
    static bool Read(Ref<T>& field, const Json& j, LoadContext& ctx, std::string& err,
                     const std::function<void(Ref<T>)>& set) {
        if (j.is_null()) {
            field = nullptr;
            return true;
        }
        if (!j.is_string()) {
            err = "expected an object path (string) or null";
            return false;
        }
        ctx.Defer(j.get<std::string>(), [set](Object* o, std::string& e) -> bool {
            if (!o) {
                set(nullptr);
                return true;
            }
            if constexpr (std::is_same_v<T, Object>) {
                set(Ref<Object>(o));
                return true;
            } else {
                T* c = o->Get<T>();
                if (!c) {
                    e = "object \"" + o->path() + "\" has no " + std::string(ComponentKindName<T>());
                    return false;
                }
                set(Ref<T>(c));
                return true;
            }
        });
        return true;
    }
    static Json Write(const Ref<T>& v, SaveContext& ctx) {
        if (!v) return nullptr;
        if constexpr (std::is_same_v<T, Object>) {
            return ctx.PathOf(v.get());
        } else {
            return ctx.PathOf(&v->object());
        }
    }
    template <class U>
    static const char* ComponentKindName();
};

template <>
struct FieldCodec<Template> {
    static constexpr const char* kind = "template";
    static bool Read(Template& v, const Json& j, LoadContext& ctx, std::string& err,
                     const std::function<void(Template)>&);
    static Json Write(const Template& v, SaveContext& ctx) { return ctx.TemplateName(v); }
};

template <>
struct FieldCodec<Event> {
    static constexpr const char* kind = "event";
    static bool Read(Event& v, const Json& j, LoadContext& ctx, std::string& err, const std::function<void(Event)>&);
    static Json Write(const Event& v, SaveContext& ctx);
};

template <class T>
struct FieldCodec<std::vector<T>> {
    static constexpr const char* kind = "list";
    static bool Read(std::vector<T>& v, const Json& j, LoadContext& ctx, std::string& err,
                     const std::function<void(std::vector<T>)>&) {
        if (!j.is_array()) {
            err = std::string("expected a list of ") + FieldCodec<T>::kind;
            return false;
        }
        v.clear();
        v.resize(j.size());
        for (size_t i = 0; i < j.size(); ++i) {
            std::string e;
            // Deferred element setters write through the vector, which no longer resizes.
            auto* vec = &v;
            auto set = [vec, i](T x) {
                if (i < vec->size()) (*vec)[i] = std::move(x);
            };
            if (!FieldCodec<T>::Read(v[i], j[i], ctx, e, set)) {
                err = "element " + std::to_string(i) + ": " + e;
                return false;
            }
        }
        return true;
    }
    static Json Write(const std::vector<T>& v, SaveContext& ctx) {
        Json a = Json::array();
        for (auto& x : v) a.push_back(FieldCodec<T>::Write(x, ctx));
        return a;
    }
};

// Enumerations are registered with their names.
template <class E>
struct EnumNames;  // specialise: static const std::vector<std::pair<const char*, E>>& Get();

template <class E>
struct FieldCodec<E, std::enable_if_t<std::is_enum_v<E>>> {
    static constexpr const char* kind = "choice";
    static bool Read(E& v, const Json& j, LoadContext&, std::string& err, const std::function<void(E)>&) {
        if (!j.is_string()) {
            err = "expected one of: " + Names();
            return false;
        }
        for (auto& [n, e] : EnumNames<E>::Get())
            if (j.get<std::string>() == n) {
                v = e;
                return true;
            }
        err = "\"" + j.get<std::string>() + "\" is not one of: " + Names();
        return false;
    }
    static Json Write(const E& v, SaveContext&) {
        for (auto& [n, e] : EnumNames<E>::Get())
            if (e == v) return n;
        return nullptr;
    }
    static std::string Names() {
        std::string s;
        for (auto& [n, e] : EnumNames<E>::Get()) s += (s.empty() ? "" : ", ") + std::string(n);
        return s;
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
        f.name = name;
        f.kind = FieldCodec<F>::kind;
        f.read = [member](Component& c, const Json& j, LoadContext& ctx, std::string& err) {
            T& t = static_cast<T&>(c);
            Ref<T> self(&t);
            auto set = [self, member](F v) {
                if (T* p = self.get()) p->*member = std::move(v);
            };
            return FieldCodec<F>::Read(t.*member, j, ctx, err, set);
        };
        f.write = [member](const Component& c, SaveContext& ctx) {
            return FieldCodec<F>::Write(static_cast<const T&>(c).*member, ctx);
        };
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
    std::map<std::type_index, TypeInfo*> byCpp_;
    std::vector<std::unique_ptr<TypeInfo>> spare_;
};

template <class T>
template <class U>
const char* FieldCodec<Ref<T>>::ComponentKindName() {
    const TypeInfo* t = Registry::Global().Find(typeid(U));
    return t ? t->name.c_str() : "component of the expected type";
}

// Calls op on the first enabled-or-not component of obj that has it (or on the named type).
// Returns false if no component of obj has the operation.
bool CallOnObject(Object& obj, std::string_view component, std::string_view op, const OpArg& arg,
                  plat::Log* log = nullptr);

}  // namespace eng
