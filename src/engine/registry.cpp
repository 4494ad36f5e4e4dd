#include "engine/registry.hpp"

#include <cmath>
#include <cstdio>
#include <limits>

#include "engine/world.hpp"
#include "platform/log.hpp"

namespace eng {

size_t JsonTooDeep(std::string_view text, size_t limit) {
    size_t depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (inString) {
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit) return i;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return std::string_view::npos;
}

bool JsonToFloat(const Json& j, float& out) {
    if (!j.is_number()) return false;
    double d = j.get<double>();
    if (!std::isfinite(d) || std::fabs(d) > double(std::numeric_limits<float>::max())) return false;
    out = float(d);
    return true;
}

bool JsonToInt(const Json& j, int& out) {
    constexpr int lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
    if (j.is_number_unsigned()) {
        if (j.get<uint64_t>() > uint64_t(hi)) return false;
        out = int(j.get<uint64_t>());
        return true;
    }
    if (j.is_number_integer()) {
        int64_t v = j.get<int64_t>();
        if (v < lo || v > hi) return false;
        out = int(v);
        return true;
    }
    if (j.is_number_float()) {
        double d = j.get<double>();
        if (!std::isfinite(d) || d < double(lo) || d > double(hi) || d != std::trunc(d)) return false;
        out = int(d);
        return true;
    }
    return false;
}

const char* ArgKindName(ArgKind k) {
    switch (k) {
    case ArgKind::None: return "none";
    case ArgKind::Int: return "int";
    case ArgKind::Float: return "float";
    case ArgKind::String: return "string";
    case ArgKind::Bool: return "bool";
    case ArgKind::Object: return "object";
    }
    return "?";
}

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

Registry& Registry::Global() {
    static Registry r;
    return r;
}

const TypeInfo* Registry::Find(std::string_view name) const {
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : it->second.get();
}

const TypeInfo* Registry::Find(std::type_index t) const {
    auto it = byCpp_.find(t);
    return it == byCpp_.end() ? nullptr : it->second;
}

std::vector<const TypeInfo*> Registry::All() const {
    std::vector<const TypeInfo*> out;
    for (auto& [n, t] : byName_) out.push_back(t.get());
    return out;
}

// ---- codecs

bool FieldCodec<int>::Read(int& v, const Json& j, LoadContext&, std::string& err, const std::function<void(int)>&) {
    if (JsonToInt(j, v)) return true;
    err = std::string(j.is_number() ? "expected a whole number within the int range" : "expected a whole number") +
          ", got " + j.dump();
    return false;
}

bool FieldCodec<float>::Read(float& v, const Json& j, LoadContext&, std::string& err, const std::function<void(float)>&) {
    if (!j.is_number()) {
        err = "expected a number, got " + j.dump();
        return false;
    }
    if (!JsonToFloat(j, v)) {
        err = "number beyond the float range, got " + j.dump();
        return false;
    }
    return true;
}

bool FieldCodec<bool>::Read(bool& v, const Json& j, LoadContext&, std::string& err, const std::function<void(bool)>&) {
    if (!j.is_boolean()) {
        err = "expected true or false, got " + j.dump();
        return false;
    }
    v = j.get<bool>();
    return true;
}

bool FieldCodec<std::string>::Read(std::string& v, const Json& j, LoadContext&, std::string& err,
                                   const std::function<void(std::string)>&) {
    if (!j.is_string()) {
        err = "expected a string, got " + j.dump();
        return false;
    }
    v = j.get<std::string>();
    return true;
}

namespace {
bool ReadFloats(const Json& j, size_t minN, size_t maxN, float* out, std::string& err) {
    if (!j.is_array() || j.size() < minN || j.size() > maxN) {
        err = "expected a list of " + std::to_string(minN) + (minN == maxN ? "" : " to " + std::to_string(maxN)) +
              " numbers, got " + j.dump();
        return false;
    }
    for (size_t i = 0; i < j.size(); ++i) {
        if (!JsonToFloat(j[i], out[i])) {
            err = "expected numbers within the float range, got " + j.dump();
            return false;
        }
    }
    return true;
}
}  // namespace

bool FieldCodec<Vec2>::Read(Vec2& v, const Json& j, LoadContext&, std::string& err, const std::function<void(Vec2)>&) {
    float f[2];
    if (!ReadFloats(j, 2, 2, f, err)) return false;
    v = {f[0], f[1]};
    return true;
}

bool FieldCodec<Vec3>::Read(Vec3& v, const Json& j, LoadContext&, std::string& err, const std::function<void(Vec3)>&) {
    float f[3] = {0, 0, 0};
    if (!ReadFloats(j, 2, 3, f, err)) return false;
    v = {f[0], f[1], f[2]};
    return true;
}

bool ParseColor(const Json& j, Color& out, std::string& err) {
    if (j.is_string()) {
        std::string s = j.get<std::string>();
        unsigned r = 0, g = 0, b = 0, a = 255;
        bool ok = false;
        auto hex = [](const std::string& t) {
            for (char ch : t)
                if (!std::isxdigit(static_cast<unsigned char>(ch))) return false;
            return true;
        };
        if (s.size() == 7 && s[0] == '#' && hex(s.substr(1)))
            ok = std::sscanf(s.c_str(), "#%02x%02x%02x", &r, &g, &b) == 3;
        else if (s.size() == 9 && s[0] == '#' && hex(s.substr(1)))
            ok = std::sscanf(s.c_str(), "#%02x%02x%02x%02x", &r, &g, &b, &a) == 4;
        if (!ok) {
            err = "expected a colour \"#rrggbb\" or \"#rrggbbaa\", got " + j.dump();
            return false;
        }
        out = {float(r) / 255.f, float(g) / 255.f, float(b) / 255.f, float(a) / 255.f};
        return true;
    }
    float f[4] = {1, 1, 1, 1};
    if (!ReadFloats(j, 3, 4, f, err)) {
        err = "expected a colour \"#rrggbb\" or [r, g, b, a], got " + j.dump();
        return false;
    }
    out = {f[0], f[1], f[2], f[3]};
    return true;
}

bool FieldCodec<Color>::Read(Color& v, const Json& j, LoadContext&, std::string& err, const std::function<void(Color)>&) {
    return ParseColor(j, v, err);
}

bool FieldCodec<Template>::Read(Template& v, const Json& j, LoadContext& ctx, std::string& err,
                                const std::function<void(Template)>&) {
    if (j.is_null()) {
        v = nullptr;
        return true;
    }
    if (!j.is_string()) {
        err = "expected a template file name (string), got " + j.dump();
        return false;
    }
    v = ctx.LoadTemplate(j.get<std::string>(), err);
    return v != nullptr;
}

// An event is a list of calls: {"target": PATH, "component": TYPE?, "op": NAME, "arg": VALUE?}.
// The target is checked once the tree exists; the argument is read by the operation's kind.
bool FieldCodec<Event>::Read(Event& v, const Json& j, LoadContext& ctx, std::string& err,
                             const std::function<void(Event)>&) {
    if (!j.is_array()) {
        err = "expected a list of calls";
        return false;
    }
    v.calls.clear();
    v.calls.resize(j.size());
    for (size_t i = 0; i < j.size(); ++i) {
        const Json& c = j[i];
        std::string where = "call " + std::to_string(i) + ": ";
        if (!c.is_object() || !c.contains("target") || !c.contains("op") || !c["target"].is_string() ||
            !c["op"].is_string()) {
            err = where + "expected {\"target\": path, \"op\": name, ...}";
            return false;
        }
        for (auto& [k, val] : c.items()) {
            (void)val;
            if (k != "target" && k != "component" && k != "op" && k != "arg") {
                err = where + "unknown key \"" + k + "\"";
                return false;
            }
        }
        BoundCall& bc = v.calls[i];
        bc.op = c["op"].get<std::string>();
        if (c.contains("component")) {
            if (!c["component"].is_string()) {
                err = where + "component must be a type name";
                return false;
            }
            bc.component = c["component"].get<std::string>();
            if (!Registry::Global().Find(bc.component)) {
                err = where + "unknown component type \"" + bc.component + "\"";
                return false;
            }
        }
        Json arg = c.contains("arg") ? c["arg"] : Json();
        auto* vec = &v.calls;
        ctx.Defer(c["target"].get<std::string>(), [vec, i, arg, where, &ctx](Object* o, std::string& e) -> bool {
            if (!o) {
                e = where + "target is null";
                return false;
            }
            BoundCall& call = (*vec)[i];
            // Find the operation to learn its argument kind.
            const OpInfo* info = nullptr;
            for (auto& comp : o->components()) {
                if (!call.component.empty() && comp->typeName() != call.component) continue;
                if (comp->typeInfo())
                    if (auto* op = comp->typeInfo()->op(call.op)) {
                        info = op;
                        break;
                    }
            }
            if (!info) {
                e = where + "no component " + (call.component.empty() ? "" : "\"" + call.component + "\" ") +
                    "on \"" + o->path() + "\" has the operation \"" + call.op + "\"";
                return false;
            }
            call.target = o;
            call.arg.kind = info->arg;
            switch (info->arg) {
            case ArgKind::None:
                if (!arg.is_null()) {
                    e = where + "\"" + call.op + "\" takes no argument";
                    return false;
                }
                return true;
            case ArgKind::Int:
                if (!arg.is_number_integer() || !JsonToInt(arg, call.arg.i)) break;
                return true;
            case ArgKind::Float:
                if (!JsonToFloat(arg, call.arg.f)) break;
                return true;
            case ArgKind::String:
                if (!arg.is_string()) break;
                call.arg.s = arg.get<std::string>();
                return true;
            case ArgKind::Bool:
                if (!arg.is_boolean()) break;
                call.arg.b = arg.get<bool>();
                return true;
            case ArgKind::Object:
                if (arg.is_null()) return true;
                if (!arg.is_string()) break;
                ctx.Defer(arg.get<std::string>(), [vec, i](Object* target, std::string&) {
                    (*vec)[i].arg.o = target;
                    return true;
                });
                return true;
            }
            e = where + "\"" + call.op + "\" takes " + ArgKindName(info->arg) + ", got " + arg.dump();
            return false;
        });
    }
    return true;
}

Json FieldCodec<Event>::Write(const Event& v, SaveContext& ctx) {
    Json a = Json::array();
    for (auto& c : v.calls) {
        Json o;
        o["target"] = ctx.PathOf(c.target.get());
        if (!c.component.empty()) o["component"] = c.component;
        o["op"] = c.op;
        switch (c.arg.kind) {
        case ArgKind::None: break;
        case ArgKind::Int: o["arg"] = c.arg.i; break;
        case ArgKind::Float: o["arg"] = c.arg.f; break;
        case ArgKind::String: o["arg"] = c.arg.s; break;
        case ArgKind::Bool: o["arg"] = c.arg.b; break;
        case ArgKind::Object: o["arg"] = ctx.PathOf(c.arg.o.get()); break;
        }
        a.push_back(o);
    }
    return a;
}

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
        Object* t = c.target.get();
        if (!t) {
            if (log) log->Error("bound call \"" + c.op + "\": its target is gone");
            continue;
        }
        CallOnObject(*t, c.component, c.op, c.arg, log);
    }
}

}  // namespace eng
