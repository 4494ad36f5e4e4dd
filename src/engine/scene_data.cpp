/*
 * Turns JSON scene and template files into live objects, checks such files for mistakes, and
 * writes live objects back to JSON so that they can be copied. A build runs through a
 * BuildContext: BuildObject creates objects from the top down, references between objects are
 * deferred meanwhile, and ResolveAll binds them once the whole tree stands. SceneData keeps parsed
 * documents and templates in maps shared by its builds, and templates point into those documents
 * instead of copying them. Copying a live object takes the same road: it is written as JSON,
 * wrapped in a temporary template and built like one from a file. Mistakes in the data are
 * gathered as messages, so one run can report many of them.
 */
#include "engine/scene_data.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <utility>

#include "engine/trigger.hpp"
#include "engine/ui.hpp"
#include "engine/view.hpp"
#include "platform/log.hpp"
#include "platform/asset_paths.hpp"

namespace eng {

namespace fs = std::filesystem;

namespace {

// Far above any real scene; a hostile file is refused rather than read into memory.
constexpr uintmax_t kMaxJsonFileBytes = 16u << 20;
// Templates that copy each other several times grow exponentially; one build stops here.
constexpr size_t kMaxObjectsPerBuild = 100000;

// A reference to bind once the tree exists: ResolvePath looks up `path`, then `set` stores the
// object found or fills in an error. `where` is finished text, because the ObjectAt it is made
// from lives in a BuildObject call that has returned by then.
struct Deferred {
    std::string path;
    std::function<bool(Object*, std::string&)> set;
    std::string where;
    Object* scope;  // template root, or nullptr in a scene
};

// One build: a scene, a template copy or a check. Collects deferred references and errors.
struct ObjectKeys;

// Where an object being built is written in its file ("Canvas/Panel/Button"), put together only
// when a message, a deferred reference or the checker asks: most objects never need it. Each link
// reads its object's name when asked, as the name stands once the object's own keys are applied.
struct PathLink {
    // Links live on the stack of the BuildObject calls in progress, so a chain is valid only while
    // those calls run. A template's root starts with a null `up`, which makes paths inside a
    // template begin at its own file.
    const PathLink* up;
    const Object* object;
    std::string str() const {
        std::string path;
        AppendTo(path);
        return path;
    }
    // Goes up to the outermost link before adding its own name, so names come out from root to
    // leaf. The slash is added only after something has been written, so a path never starts with
    // one.
    void AppendTo(std::string& path) const {
        if (up) up->AppendTo(path);
        if (!path.empty()) path += '/';
        path += object->name();
    }
};

// What messages about an object start with: "file: path/name".
struct ObjectAt {
    // `file` is a reference and `name` a view into the JSON, so both must outlive this object. The
    // name is the one in the data, since a message may be needed before any object has been
    // created.
    const std::string& file;
    const PathLink* parent;
    std::string_view name;
    // Put together on the first call of str() and kept for later messages about the same object.
    // Empty can mean "not built yet" because finished text holds at least the colon after the
    // file.
    mutable std::string text;
    const std::string& str() const {
        if (text.empty()) {
            std::string path = parent ? parent->str() : "";
            if (!path.empty()) path += '/';
            path += name.empty() ? std::string_view("(unnamed)") : name;
            text.reserve(file.size() + 2 + path.size());
            text.append(file).append(": ").append(path);
        }
        return text;
    }
};

class BuildContext : public LoadContext {
public:
    // The references are kept, so the data, the world and the error list must outlive the context.
    // Errors are appended to the caller's list, never cleared here.
    BuildContext(SceneData& data, World& world, std::vector<std::string>& errors, bool checking)
        : data_(data), world_(world), errors_(errors), checking_(checking) {}

    // Takes the place and the scope as they are at this moment. Both change as the build moves on,
    // so a reference must be deferred while its own field is being read or its own setter runs.
    void Defer(std::string path, std::function<bool(Object*, std::string&)> set) override {
        deferred_.push_back({std::move(path), std::move(set), Where(), scope});
    }
    // For fields: a field may name a template the game never copies.
    Template LoadTemplate(const std::string& file, std::string& err) override {
        // The last argument lets the template's text stay unparsed when a quick skim accepts it;
        // TemplateObject::get then reads it on first use.
        return data_.LoadTemplate(file, err, true);
    }
    bool checking() const override { return checking_; }
    std::shared_ptr<const void>* Kept(const std::string& key) override { return &data_.Kept(key); }

    void Error(const std::string& msg) { errors_.push_back(msg); }

    // templateRoot: this object is the root of a template copy, so references inside it resolve
    // from it. parentPath: where the parent is written in file (null at the file's root).
    Object* BuildObject(const Json& j, Object* parent, const std::string& file, const PathLink* parentPath,
                        int depth, bool templateRoot = false);
    // To be called after the last root is built and sceneRoots is filled, since a reference may
    // name an object written later in the file.
    void ResolveAll();
    void RunChecks(Object& root, const std::string& file);
    void CheckTouchTargets(const std::vector<Object*>& roots, const std::string& file);

    // What references deferred now are reported against: the field being read, or the reference
    // being resolved. A field's is put together only when asked for, since most fields defer nothing.
    std::string where;
    // Holds views and a pointer into the BuildObject call that reads the field, which is why that
    // call resets it right after ReadField.
    struct FieldAt {
        const ObjectAt* at = nullptr;  // the object's; null when no field is being read
        std::string_view type, key;
    } field;
    // Gives text such as "file: Canvas/Panel: Image.key" while a field is being read, otherwise
    // the place stored in `where`. The reserved length counts two characters for the colon and
    // space and one for the dot.
    std::string Where() const {
        if (!field.at) return where;
        const std::string& at = field.at->str();
        std::string w;
        w.reserve(at.size() + 2 + field.type.size() + 1 + field.key.size());
        w.append(at).append(": ").append(field.type).append(".").append(field.key);
        return w;
    }
    // Root of the template copy whose contents are being read, null for objects written directly
    // in a scene. BuildObject sets it at a copy's root and puts the old value back when the copy
    // is done.
    Object* scope = nullptr;
    std::vector<Object*> sceneRoots;
    // Where each object is written: (file, path in that file), the innermost template first. The
    // touch-target rule finds the exceptions a file lists for its own objects through it.
    std::map<const Object*, std::vector<std::pair<std::string, std::string>>> origins;

private:
    // Files of the template copies being built, outermost first: a file already on it includes itself.
    std::vector<std::string> templateChain_;
    // Objects created so far in the whole build, template copies included. It is not reset between
    // top-level objects, so the limit holds for the scene as a whole.
    size_t built_ = 0;

    Object* ResolvePath(const std::string& path, Object* scope, std::string& err);
    bool ApplyObjectKeys(Object& o, const ObjectKeys& keys, const ObjectAt& at);

    SceneData& data_;
    World& world_;
    std::vector<std::string>& errors_;
    // When set, BuildObject also fills `origins`, which the touch-target rule depends on; field
    // readers can ask for it through checking().
    bool checking_;
    std::vector<Deferred> deferred_;
};

// Used to list the known keys in messages. Matching is done by ObjectKeys::Take, so a new key has
// to be added in both places.
const std::set<std::string> kObjectKeys{"name",  "tag",        "active",   "position", "rotation",
                                        "scale", "rect",       "components", "children", "template"};
// Likewise for messages: RectSlot matches the directly stored keys and ApplyObjectKeys the two
// offsets, so a new key belongs there as well.
const std::set<std::string> kRectKeys{"anchorMin", "anchorMax", "pivot", "size", "anchored", "offsetMin", "offsetMax"};

// Accepts from 2 to n numbers and leaves the remaining places of `out` untouched, so callers fill
// in defaults first. With n = 3 and defaults of 1, [2, 3] gives 2, 3, 1. After a failure `out` may
// already hold the numbers read before the bad one.
bool ReadVec(const Json& j, size_t n, float* out) {
    if (!j.is_array()) return false;
    const auto& list = j.get_ref<const Json::array_t&>();
    if (list.size() < 2 || list.size() > n) return false;
    for (size_t i = 0; i < list.size(); ++i)
        if (!JsonToFloat(list[i], out[i])) return false;
    return true;
}

// One spelling for one path, so that "templates/../templates/a.json" and "templates/a.json" count
// as the same file when looking for a template that includes itself. The work is done on the text
// alone; symbolic links are not followed.
std::string ChainKey(const SceneData& data, const std::string& file) {
    return fs::path(data.Resolve(file)).lexically_normal().string();
}

// The field a rectangle key sets directly; null for the offsets and for unknown keys. Chosen by
// length first: every object of a canvas has a rectangle.
Vec2* RectSlot(RectTransform& rt, std::string_view k) {
    switch (k.size()) {
    case 4: return k == "size" ? &rt.sizeDelta : nullptr;
    case 5: return k == "pivot" ? &rt.pivot : nullptr;
    case 8: return k == "anchored" ? &rt.anchoredPosition : nullptr;
    case 9: return k == "anchorMin" ? &rt.anchorMin : k == "anchorMax" ? &rt.anchorMax : nullptr;
    default: return nullptr;
    }
}

// The keys of an object in the data, found in one pass over it: looking each one up by name would
// compare strings again for every key of every object a scene builds.
struct ObjectKeys {
    // Pointers into the object given to Take, so they are valid no longer than that JSON. Null
    // means the key was not written, which leaves the matching property as it is.
    const Json *name = nullptr, *tag = nullptr, *active = nullptr, *position = nullptr, *rotation = nullptr,
               *scale = nullptr, *rect = nullptr, *components = nullptr, *children = nullptr, *tmpl = nullptr;
    // Notes the value of a known key; false for a key objects do not have.
    bool Take(std::string_view k, const Json& v) {
        const Json** slot = nullptr;
        switch (k.size()) {
        case 3: slot = k == "tag" ? &tag : nullptr; break;
        case 4: slot = k == "name" ? &name : k == "rect" ? &rect : nullptr; break;
        case 5: slot = k == "scale" ? &scale : nullptr; break;
        case 6: slot = k == "active" ? &active : nullptr; break;
        case 8:
            slot = k == "position" ? &position : k == "rotation" ? &rotation : k == "children" ? &children
                 : k == "template" ? &tmpl : nullptr;
            break;
        case 10: slot = k == "components" ? &components : nullptr; break;
        default: break;
        }
        if (!slot) return false;
        *slot = &v;
        return true;
    }
};

// BuildObject binds a reference to this when the data gives no usable name; a temporary would not
// outlive the ObjectAt that views it.
const std::string kNoName;

std::string Known(const std::set<std::string>& keys) {
    std::string s;
    for (auto& k : keys) s += (s.empty() ? "" : ", ") + k;
    return s;
}

}  // namespace

// Applies the plain properties; template, components and children are left to BuildObject. It runs
// on a fresh object or on a finished template copy, where the keys present override what the
// template set and absent ones leave it alone. A bad value is reported and the remaining keys are
// still applied.
bool BuildContext::ApplyObjectKeys(Object& o, const ObjectKeys& keys, const ObjectAt& at) {
    bool ok = true;
    auto bad = [&](const std::string& key, const std::string& what) {
        Error(at.str() + ": " + key + ": " + what);
        ok = false;
    };
    if (keys.name) {
        if (keys.name->is_string()) o.SetName(keys.name->get<std::string>());
        else bad("name", "expected a string");
    }
    if (keys.tag) {
        if (keys.tag->is_string()) o.SetTag(keys.tag->get<std::string>());
        else bad("tag", "expected a string");
    }
    if (keys.active) {
        if (keys.active->is_boolean()) o.SetActive(keys.active->get<bool>());
        else bad("active", "expected true or false");
    }
    if (keys.rect) {
        const Json& r = *keys.rect;
        if (!r.is_object()) {
            bad("rect", "expected an object");
        } else {
            RectTransform& rt = o.rect();
            // Offsets depend on anchors and pivot, so they go last.
            bool hasOffsetMin = false, hasOffsetMax = false;
            Vec2 offsetMin, offsetMax;
            for (auto& [k, v] : r.items()) {
                Vec2* slot = RectSlot(rt, k);
                const bool isMin = std::string_view(k) == "offsetMin", isMax = !isMin && std::string_view(k) == "offsetMax";
                if (!slot && !isMin && !isMax) {
                    bad("rect." + k, "unknown key (known: " + Known(kRectKeys) + ")");
                    continue;
                }
                float f[2];
                if (!ReadVec(v, 2, f)) {
                    bad("rect." + k, "expected [x, y], got " + v.dump());
                    continue;
                }
                const Vec2 val{f[0], f[1]};
                if (slot) *slot = val;
                else if (isMin) hasOffsetMin = true, offsetMin = val;
                else hasOffsetMax = true, offsetMax = val;
            }
            if (hasOffsetMin) o.SetOffsetMin(offsetMin);
            if (hasOffsetMax) o.SetOffsetMax(offsetMax);
        }
    }
    if (keys.position) {
        // Depth starts at 0, so a position of two numbers also sets the depth: [5, 6] puts an
        // object without a rectangle at (5, 6, 0), even if its template had placed it deeper.
        float f[3] = {0, 0, 0};
        if (!ReadVec(*keys.position, 3, f)) {
            bad("position", "expected [x, y] or [x, y, z], got " + keys.position->dump());
        } else if (o.hasRect()) {
            // For rectangles x and y come from the layout; only the depth is taken.
            Vec3 p = o.localPosition();
            o.SetLocalPosition({p.x, p.y, f[2]});
        } else {
            o.SetLocalPosition({f[0], f[1], f[2]});
        }
    }
    if (keys.rotation) {
        float r;
        if (JsonToFloat(*keys.rotation, r)) o.SetLocalRotation(r);
        else bad("rotation", "expected degrees (a number within the float range)");
    }
    if (keys.scale) {
        const Json& s = *keys.scale;
        // A single number scales all three axes, so 2 gives (2, 2, 2). A list of two keeps the
        // depth at 1, so [2, 3] gives (2, 3, 1).
        float f[3] = {1, 1, 1};
        float v;
        if (JsonToFloat(s, v)) {
            o.SetLocalScale({v, v, v});
        } else if (ReadVec(s, 3, f)) {
            o.SetLocalScale({f[0], f[1], f[2]});
        } else {
            bad("scale", "expected a number or [x, y, z], got " + s.dump());
        }
    }
    return ok;
}

// Builds one object and everything below it, returning null when the object itself cannot be made.
// Most mistakes in keys, components or fields are reported and skipped instead, so the rest of the
// tree is still built and its own mistakes are found too.
Object* BuildContext::BuildObject(const Json& j, Object* parent, const std::string& file,
                                  const PathLink* parentPath, int depth, bool templateRoot) {
    ObjectKeys keys;
    bool unknownKeys = false;
    // Keys are collected before anything is reported, because messages need the name. Take stands
    // left of the || so that it runs for each key even after an unknown one has been met.
    if (j.is_object())
        for (auto& [k, v] : j.items()) unknownKeys = !keys.Take(k, v) || unknownKeys;
    const std::string& name = keys.name && keys.name->is_string() ? keys.name->get_ref<const std::string&>() : kNoName;
    const ObjectAt at{file, parentPath, name, {}};
    // Tested only after `at` exists, so that the message can tell where the wrong value is. Its
    // dump is cut to 60 characters, since it may be a large list.
    if (!j.is_object()) {
        Error(at.str() + ": expected an object, got " + j.dump().substr(0, 60));
        return nullptr;
    }
    // Both a step to a child and a step into a template add one level. Roots start at 0, so level
    // 64 is still built and level 65 is refused, which keeps the recursion bounded.
    if (depth > 64) {
        Error(at.str() + ": objects nested too deeply (a template that includes itself?)");
        return nullptr;
    }
    // A second pass, made only when some key was refused, tries each key on a throwaway probe to
    // name the unknown ones. They do not stop the object from being built.
    if (unknownKeys)
        for (auto& [k, v] : j.items())
            if (ObjectKeys probe; !probe.Take(k, v))
                Error(at.str() + ": unknown key \"" + k + "\" (known: " + Known(kObjectKeys) + ")");
    Object* o = nullptr;
    if (keys.tmpl) {
        if (!keys.tmpl->is_string()) {
            Error(at.str() + ": template: expected a file name");
            return nullptr;
        }
        std::string err;
        Template t = data_.LoadTemplate(keys.tmpl->get<std::string>(), err);
        if (!t) {
            Error(at.str() + ": template: " + err);
            return nullptr;
        }
        // LoadTemplate fills in chainKey; a template made from a live object has none, so its key
        // is worked out from its name here.
        std::string key = t->chainKey.empty() ? ChainKey(data_, t->file) : t->chainKey;
        // The chain holds only the templates being built at this moment. Using one template twice
        // side by side is fine, because the first copy has left the chain before the second
        // begins.
        if (std::find(templateChain_.begin(), templateChain_.end(), key) != templateChain_.end()) {
            Error(at.str() + ": template: \"" + t->file + "\" includes itself");
            return nullptr;
        }
        templateChain_.push_back(key);
        // Building the copy moves the scope to the copy's root. Without putting it back,
        // references in the objects that follow would be looked up inside this copy.
        Object* savedScope = scope;
        // The copy is built under the real parent but with a null path, as its messages name
        // places in the template's own file. The flag makes the created object the scope for
        // references inside it.
        o = BuildObject(*t->object, parent, t->file, nullptr, depth + 1, true);
        scope = savedScope;
        templateChain_.pop_back();
        if (!o) return nullptr;
        // The copy's own internal references were deferred with the copy as their scope.
        ApplyObjectKeys(*o, keys, at);
    } else {
        // Reports only a missing key. A name that is not a string is reported by ApplyObjectKeys,
        // and in both cases the object is still created with an empty name.
        if (name.empty() && !keys.name) Error(at.str() + ": name: missing");
        // Object 100001 reports the limit; later ones return null silently, so a runaway build
        // leaves one message about it and not thousands.
        if (++built_ > kMaxObjectsPerBuild) {
            if (built_ == kMaxObjectsPerBuild + 1)
                Error(at.str() + ": more than " + std::to_string(kMaxObjectsPerBuild) +
                      " objects in one build (templates that copy each other many times?)");
            return nullptr;
        }
        o = &world_.Create(name, parent);
        // Must be set before components are read, since Defer stores the scope with each
        // reference.
        if (templateRoot) scope = o;
        ApplyObjectKeys(*o, keys, at);
        if (keys.components) {
            const Json& comps = *keys.components;
            if (!comps.is_array()) {
                Error(at.str() + ": components: expected a list");
            } else {
                for (size_t i = 0; i < comps.size(); ++i) {
                    const Json& c = comps[i];
                    const auto typeAt = c.find("type");  // end() for anything but an object
                    if (typeAt == c.end() || !typeAt->is_string()) {
                        Error(at.str() + ": components[" + std::to_string(i) + "]: expected {\"type\": name, ...}");
                        continue;
                    }
                    const std::string& type = typeAt->get_ref<const std::string&>();
                    const TypeInfo* info = Registry::Global().Find(type);
                    if (!info) {
                        Error(at.str() + ": components[" + std::to_string(i) + "]: unknown component type \"" + type + "\"");
                        continue;
                    }
                    // Attached before its fields are read, so a field that fails leaves the
                    // component in place with whatever value it had for that field.
                    Component& comp = o->Attach(info->make());
                    for (const auto& entry : c.get_ref<const Json::object_t&>()) {
                        const std::string& k = entry.first;
                        const Json& v = entry.second;
                        if (std::string_view(k) == "type") continue;
                        auto fat = [&] { return at.str() + ": " + type + "." + k; };
                        // Handled before the field lookup, as it belongs to components in general
                        // and is not listed among a type's fields.
                        if (std::string_view(k) == "enabled") {
                            if (v.is_boolean()) comp.SetEnabled(v.get<bool>());
                            else Error(fat() + ": expected true or false");
                            continue;
                        }
                        const FieldInfo* f = info->field(k);
                        if (!f) {
                            std::string known;
                            for (auto& fi : info->fields) known += (known.empty() ? "" : ", ") + fi.name;
                            Error(fat() + ": unknown field (known: " + (known.empty() ? "none" : known) + ")");
                            continue;
                        }
                        // Lets Defer name this field if ReadField meets a reference. It is cleared
                        // before the error check, as Where() would otherwise go on naming a field
                        // that is finished.
                        field = {&at, type, k};
                        std::string err;
                        const bool read = ReadField(*f, comp, v, *this, err);
                        field = {};
                        if (!read) Error(fat() + ": " + err);
                    }
                }
            }
        }
    }
    const PathLink myPath{parentPath, o};
    // A template's root is recorded once by the inner call and again by the call that copied it.
    // If a scene's "Canvas/Ok" copies a template whose root is "Button", the list is first the
    // template file with "Button", then the scene file with "Canvas/Ok". Objects deeper in the
    // template get just the first kind of entry.
    if (checking_) origins[o].emplace_back(file, myPath.str());
    if (keys.children) {
        const Json& ch = *keys.children;
        if (!ch.is_array()) {
            Error(at.str() + ": children: expected a list");
        } else {
            // Children are written in `file` even when the parent is a template copy, so they are
            // added to the copy and reported against this file. A child that fails returns null
            // and its siblings are still built.
            for (auto& c : ch) BuildObject(c, o, file, &myPath, depth + 1);
        }
    }
    return o;
}

// Finds the object a reference names. A leading '^' looks from the world, so "^Hud/Score" can
// leave a template. Otherwise, inside a template copy the path starts below the copy's root, and
// an empty path or "." means the root itself. In a scene it starts with the name of a root, and an
// empty path is an error.
Object* BuildContext::ResolvePath(const std::string& path, Object* sc, std::string& err) {
    if (!path.empty() && path[0] == '^') {
        Object* o = world_.Find(path.substr(1));
        if (!o) err = "no object \"" + path.substr(1) + "\"";
        return o;
    }
    if (sc) {
        if (path.empty() || path == ".") return sc;
        Object* o = sc->Find(path);
        if (!o) err = "no object \"" + path + "\" below the template root \"" + sc->name() + "\"";
        return o;
    }
    if (path.empty()) {
        err = "empty object path";
        return nullptr;
    }
    size_t slash = path.find('/');
    std::string rootName = path.substr(0, slash);
    // Several roots may share a name, so one that lacks the rest of the path does not end the
    // search. For "Hud/Bar" each root called "Hud" is asked for "Bar" until one has it.
    for (Object* r : sceneRoots) {
        if (r->name() != rootName) continue;
        if (slash == std::string::npos) return r;
        if (Object* o = r->Find(path.substr(slash + 1))) return o;
    }
    // A path with a slash gets a second try against the whole world, which may hold objects this
    // scene did not build. A bare name that matches no root stays an error.
    if (Object* o = world_.Find(path); o && path.find('/') != std::string::npos) return o;
    err = "no object \"" + path + "\" in the scene";
    return nullptr;
}

void BuildContext::ResolveAll() {
    // Resolving may defer more (an event's object argument), so drain until empty.
    for (int round = 0; round < 8 && !deferred_.empty(); ++round) {
        // The list is moved out before the loop because a setter may call Defer, and growing the
        // vector being walked would invalidate the iteration.
        auto items = std::move(deferred_);
        deferred_.clear();
        // Place and scope are restored for each item, so a reference deferred by its setter is
        // reported against the same field and looked up from the same root.
        for (auto& d : items) {
            where = d.where;
            scope = d.scope;
            std::string err;
            Object* o = ResolvePath(d.path, d.scope, err);
            if (!o) {
                Error(d.where + ": " + err);
                continue;
            }
            std::string e;
            if (!d.set(o, e)) Error(d.where + ": " + e);
        }
    }
}

// Runs the check function of each component type in the tree that has one. It belongs after
// ResolveAll, so that the checks see references already bound.
void BuildContext::RunChecks(Object& root, const std::string& file) {
    std::vector<Object*> all{&root};
    // Walks by index because the list grows while it is read; iterators would not survive the
    // push_back. Parents come before their children.
    for (size_t i = 0; i < all.size(); ++i)
        for (Object* c : all[i]->children()) all.push_back(c);
    for (Object* o : all)
        for (auto& c : o->components()) {
            if (!c->typeInfo() || !c->typeInfo()->check) continue;
            std::vector<std::string> problems;
            c->typeInfo()->check(*c, problems);
            for (auto& p : problems) Error(file + ": " + o->path() + ": " + c->typeName() + ": " + p);
        }
}

// ---------------------------------------------------------------- touch targets

namespace {

// Starts inside out, so the first point added sets both corners. Testing x alone is enough for
// empty(), since Add always moves both axes; a box of one point has no size but is not empty.
struct Box {
    Vec2 lo{1e30f, 1e30f}, hi{-1e30f, -1e30f};
    bool empty() const { return lo.x > hi.x; }
    void Add(Vec2 p) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
    }
};

// Asks only about the component's type, so a disabled component still makes its object a pointer
// target.
bool TakesPointer(const Object& o) {
    for (auto& c : o.components())
        if (c->typeInfo() && c->typeInfo()->takesPointer) return true;
    return false;
}

// The parts of `part` that take the pointer, as corners in the target's local space (m maps the
// part's local space into it).
void AddHitShapes(const Object& part, const Affine& m, Box& box) {
    // All four corners are mapped because m may rotate: a 100 x 100 square turned by 45 degrees
    // covers about 141 x 141 along the target's axes, which two opposite corners would not show.
    auto addRect = [&](Rect r) {
        for (Vec2 p : {Vec2{r.x, r.y}, Vec2{r.x + r.w, r.y}, Vec2{r.x, r.y + r.h}, Vec2{r.x + r.w, r.y + r.h}})
            box.Add(m.apply({p.x, p.y, 0}).xy());
    };
    for (auto& c : part.components()) {
        if (!c->enabled()) continue;
        if (auto* img = dynamic_cast<const Image*>(c.get()); img && img->raycastTarget && part.hasRect())
            addRect(part.localRect());
        else if (auto* t = dynamic_cast<const Text*>(c.get()); t && t->raycastTarget && part.hasRect())
            addRect(part.localRect());
        else if (auto* a = dynamic_cast<const TriggerArea*>(c.get()); a && a->pointerTarget) {
            // A circle is measured by the square around it: radius 30 gives 60 x 60. Absolute
            // values keep a negative size from turning the rectangle inside out.
            Vec2 half = a->shape == AreaShape::Circle ? Vec2{a->radius, a->radius}
                                                      : Vec2{std::fabs(a->size.x) / 2, std::fabs(a->size.y) / 2};
            addRect({a->offset.x - half.x, a->offset.y - half.y, 2 * half.x, 2 * half.y});
        }
    }
}

// Presses on a child bubble up to the nearest object that takes them, so a target's area is its
// own shapes and those of the children that do not take the pointer themselves.
void CollectArea(const Object& o, const Affine& m, Box& box, bool self) {
    // `self` lets the target itself through; any other object that takes the pointer ends its
    // branch, so nothing below it counts towards this target. Whether an object is active plays no
    // part.
    if (!self && TakesPointer(o)) return;
    AddHitShapes(o, m, box);
    // Multiplying by the child's local matrix on the right keeps m mapping from the current object
    // into the target's space, however deep the walk goes.
    for (Object* c : o.children()) CollectArea(*c, m * c->localMatrix(), box, false);
}

std::string Num(float v) {
    std::ostringstream os;
    os << std::lround(v);
    return os.str();
}

}  // namespace

// Reports objects that take the pointer but whose area is too small to press. It needs the
// `origins` filled by a checking build, and rectangles that have been laid out where a canvas
// decides their size.
void BuildContext::CheckTouchTargets(const std::vector<Object*>& roots, const std::string& file) {
    // The exceptions each file lists: path -> reason.
    std::map<std::string, std::map<std::string, std::string>> listed;
    // Reads a file's exceptions when first asked and remembers them. Malformed entries are
    // reported only for the file being checked, so a template's mistakes come up in its own check
    // and not in that of each scene using it. The references returned stay valid, as inserting
    // into a std::map does not move its elements.
    auto exceptionsOf = [&](const std::string& f) -> const std::map<std::string, std::string>& {
        auto it = listed.find(f);
        if (it != listed.end()) return it->second;
        // Entered before the file is read, so an early return leaves an empty list behind and
        // neither the reading nor its messages are repeated.
        auto& out = listed[f];
        std::string err;
        const Json* j = data_.LoadJson(f, err);
        if (!j || !j->is_object() || !j->contains("smallTargets")) return out;
        const Json& list = (*j)["smallTargets"];
        if (!list.is_array()) {
            if (f == file) Error(file + ": smallTargets: expected a list of {\"path\": ..., \"reason\": ...}");
            return out;
        }
        for (size_t i = 0; i < list.size(); ++i) {
            const Json& e = list[i];
            std::string at = file + ": smallTargets[" + std::to_string(i) + "]";
            if (!e.is_object() || !e.contains("path") || !e["path"].is_string() || !e.contains("reason") ||
                !e["reason"].is_string() || e["reason"].get<std::string>().empty()) {
                if (f == file) Error(at + ": expected {\"path\": ..., \"reason\": why this target may be small}");
                continue;
            }
            out[e["path"].get<std::string>()] = e["reason"].get<std::string>();
        }
        return out;
    };

    std::set<std::string> used;  // paths of this file's own list that name an object
    std::vector<Object*> all(roots.begin(), roots.end());
    for (size_t i = 0; i < all.size(); ++i)
        for (Object* c : all[i]->children()) all.push_back(c);
    for (Object* o : all) {
        auto origin = origins.find(o);
        // An entry counts as used as soon as it names an object, even one that is large enough or
        // takes no pointer. What is looked for at the end is an entry that names nothing.
        if (origin != origins.end())
            for (auto& [f, path] : origin->second)
                if (f == file && exceptionsOf(f).count(path)) used.insert(path);
        if (!TakesPointer(*o)) continue;
        Box box;
        // Starting from the identity measures the box in the object's own space, before its own
        // scale; the loop below multiplies that in.
        CollectArea(*o, Affine{}, box, true);
        if (box.empty()) continue;  // nothing of it can be hit
        // Sizes in reference units, along the object's own axes: the scales up to its canvas (a
        // scale near 0 is the hidden pose an animation grows it from, and counts as 1); objects in
        // the world rather than on a canvas measure in world units, 100 reference units each.
        Vec2 scale{1, 1};
        bool onCanvas = false;
        const Object* top = o;
        // Stops at the canvas before taking its scale. A target 40 wide at scale 2 under a panel
        // at scale 0.5 counts as 40 x 2 x 0.5 = 40, while a scale of 0.02 counts as 1.
        for (const Object* a = o; a; a = a->parent()) {
            if (a->Get<Canvas>()) {
                onCanvas = true;
                break;
            }
            Vec3 ls = a->localScale();
            scale.x *= std::fabs(ls.x) >= 0.05f ? std::fabs(ls.x) : 1.0f;
            scale.y *= std::fabs(ls.y) >= 0.05f ? std::fabs(ls.y) : 1.0f;
            // Without a canvas this ends at the outermost ancestor, which then decides the units
            // below.
            top = a;
        }
        constexpr float kReferencePerWorldUnit = 100;  // the default camera shows 19.2 units of 1920
        // A root with a rectangle but no canvas, such as an interface template checked by itself,
        // is already in reference units. In other trees a trigger area 0.5 wide counts as 50.
        if (!onCanvas && !top->hasRect()) scale = scale * kReferencePerWorldUnit;
        float w = (box.hi.x - box.lo.x) * scale.x;
        float h = (box.hi.y - box.lo.y) * scale.y;
        // The half unit lets through a side that Num would round up to the limit, so a message
        // does not call a size too small while printing the limit itself. If the limit were 88,
        // 87.5 would pass and 87.4 would not.
        if (std::min(w, h) + 0.5f >= kMinTouchTarget) continue;
        bool excepted = false;
        // A listing in any file that writes the object is enough: a template can excuse its root
        // for all its users, and a scene can excuse just its own copy of it.
        if (origin != origins.end())
            for (auto& [f, path] : origin->second)
                if (exceptionsOf(f).count(path)) excepted = true;
        if (excepted) continue;
        std::string where = origin != origins.end() ? origin->second.back().second : o->path();
        Error(file + ": " + where + ": touch target " + Num(w) + " x " + Num(h) +
              " reference units; its shorter side must be at least " + Num(kMinTouchTarget) +
              " (enlarge its image or trigger area, or list it under \"smallTargets\" with the reason)");
    }
    // Reported so that an entry does not linger after its object has been renamed or removed.
    for (auto& [path, reason] : exceptionsOf(file))
        if (!used.count(path)) Error(file + ": smallTargets: \"" + path + "\": no such object in this file");
}

// ---------------------------------------------------------------- SceneData

SceneData::SceneData(std::string assetRoot) : root_(std::move(assetRoot)) {}

// Turns a name from the data into a path to open. An absolute path stays as it is, and one
// starting with "./" is taken from the working directory if it exists there. Others go below the
// asset root: with root "assets", "templates/a.json" becomes "assets/templates/a.json".
std::string SceneData::Resolve(const std::string& file) const {
    fs::path p(file);
    if (p.is_absolute()) return file;
    std::error_code ec;  // a name too long for the file system is simply not found
    if (file.rfind("./", 0) == 0 && fs::exists(p, ec)) return file;
    return (fs::path(root_) / p).string();
}

const Json* SceneData::LoadJson(const std::string& file, std::string& err) {
    std::string full = Resolve(file);
    // Keyed by the resolved path. The pointer returned belongs to the cache entry; a failure is
    // not remembered, so the next call tries the file again.
    auto it = cache_.find(full);
    if (it != cache_.end()) return it->second.get();
    std::string text;
    if (!ReadText(file, full, text, err)) return nullptr;
    return ParseText(file, full, text, err);
}

bool SceneData::ReadText(const std::string& file, const std::string& full, std::string& text, std::string& err) {
    // Only plain files: a device or a pipe named as a template would be read for ever.
    std::error_code ec;
    // A missing file is let through here, so that it gets the message about reading further down.
    if (fs::exists(full, ec) && !fs::is_regular_file(full, ec)) {
        err = file + ": not a regular file";
        return false;
    }
    const auto size = fs::file_size(full, ec);
    // If the size cannot be found, the buffer starts empty and the whole content comes through the
    // second read.
    const bool sized = !ec;
    if (sized && size > kMaxJsonFileBytes) {
        err = file + ": too large for a scene file (" + std::to_string(size) + " bytes, at most " +
              std::to_string(kMaxJsonFileBytes) + ")";
        return false;
    }
    std::ifstream in(full, std::ios::binary);
    if (!in) {
        err = file + ": cannot be read (no such file?)";
        return false;
    }
    // Read at its size in one go; whatever is there beyond it (a file still being written) follows.
    text.assign(sized ? size_t(size) : 0, '\0');
    in.read(text.data(), std::streamsize(text.size()));
    text.resize(size_t(in.gcount()));
    // Still good only if the full size was read. A file that turned out shorter has set the fail
    // state, and the text has already been cut to what arrived.
    if (in) {
        std::stringstream rest;
        rest << in.rdbuf();
        text += rest.str();
    }
    return true;
}

const Json* SceneData::ParseText(const std::string& file, const std::string& full, const std::string& text,
                                 std::string& err) {
    // The quick reader takes the common case; whatever it refuses goes on to the library, which
    // yields either a value or an exact message. Both ways store a success under the full path, as
    // LoadTemplate expects to find it there.
    if (auto quick = std::make_shared<Json>(); ParseJsonQuick(text, kMaxJsonDepth, *quick)) {
        cache_[full] = quick;
        return quick.get();
    }
    // Printing and copying JSON values recurse, so very deep nesting would overflow the stack.
    if (size_t at = JsonTooDeep(text, kMaxJsonDepth); at != std::string::npos) {
        size_t line = 1 + size_t(std::count(text.begin(), text.begin() + long(at), '\n'));
        err = file + ":" + std::to_string(line) + ": nested more than " + std::to_string(kMaxJsonDepth) + " levels deep";
        return nullptr;
    }
    try {
        auto j = std::make_shared<Json>(Json::parse(text));
        cache_[full] = j;
        return j.get();
    } catch (const Json::out_of_range& e) {
        // A number too large for a double ("1e999"); the library gives no position for it.
        std::string what = e.what();
        // Cuts off the library's bracketed exception name and number, which say nothing to someone
        // editing a scene.
        auto pos = what.find("] ");
        err = file + ": malformed JSON: " + (pos != std::string::npos ? what.substr(pos + 2) : what);
        return nullptr;
    } catch (const Json::parse_error& e) {
        // Turn the byte offset into a line and column for the message.
        size_t line = 1, col = 1;
        for (size_t i = 0; i < e.byte && i < text.size(); ++i) {
            if (text[i] == '\n') {
                ++line;
                col = 1;
            } else {
                ++col;
            }
        }
        std::string what = e.what();
        // Keeps what follows the first semicolon in the library's text, since the position is
        // already given in front. Without one, the message ends at "malformed JSON".
        auto pos = what.find("; ");
        err = file + ":" + std::to_string(line) + ":" + std::to_string(col) + ": malformed JSON" +
              (pos != std::string::npos ? ": " + what.substr(pos + 2) : "");
        return nullptr;
    } catch (const Json::exception& e) {
        // The base class of the two exceptions above, so it has to come last or it would catch
        // them as well.
        err = file + ": malformed JSON: " + e.what();
        return nullptr;
    }
}

// Reads the scene list, numbering scenes from 0 in the order written. One malformed entry fails
// the whole call; `out` then holds the entries before it, so it should be used only after a true
// result.
bool SceneData::LoadSceneList(std::vector<SceneEntry>& out, std::string& err) {
    const Json* j = LoadJson("scenes/scenes.json", err);
    if (!j) return false;
    if (!j->is_object() || !j->contains("scenes") || !(*j)["scenes"].is_array()) {
        err = "scenes/scenes.json: expected {\"scenes\": [{\"name\": ..., \"file\": ...}]}";
        return false;
    }
    out.clear();
    int n = 0;
    for (auto& s : (*j)["scenes"]) {
        if (!s.is_object() || !s.contains("name") || !s.contains("file") || !s["name"].is_string() ||
            !s["file"].is_string()) {
            err = "scenes/scenes.json: scene " + std::to_string(n) + ": expected {\"name\": ..., \"file\": ...}";
            return false;
        }
        out.push_back({n++, s["name"].get<std::string>(), s["file"].get<std::string>()});
    }
    return true;
}

// An entry for a scene outside the list, marked by number -1: "scenes/test.json" is named "test".
// The path is made absolute so that Resolve leaves it alone and does not look below the asset
// root.
SceneEntry SceneData::EntryForFile(const std::string& path) const {
    SceneEntry e;
    e.number = -1;
    e.name = fs::path(path).stem().string();
    std::error_code ec;
    fs::path abs = fs::absolute(path, ec);
    e.file = ec ? path : abs.string();
    return e;
}

// Parses a scene and checks its outer shape without building anything. The document stays cached,
// so a later Build does not read the file again.
bool SceneData::Prepare(const SceneEntry& scene, std::string& err) {
    const Json* j = LoadJson(scene.file, err);
    if (!j) return false;
    if (!j->is_object() || !j->contains("objects") || !(*j)["objects"].is_array()) {
        err = scene.file + ": expected {\"objects\": [...]}";
        return false;
    }
    return true;
}

// Fills the world from a scene. On failure `err` holds all messages, one per line, and the objects
// created so far remain in the world.
bool SceneData::Build(World& world, const SceneEntry& scene, std::string& err) {
    if (!Prepare(scene, err)) return false;
    // Dereferenced without a test because Prepare has just put this document in the cache.
    const Json& j = *LoadJson(scene.file, err);
    std::vector<std::string> errors;
    BuildContext ctx(*this, world, errors, false);
    for (auto& o : j["objects"]) {
        ctx.scope = nullptr;
        if (Object* built = ctx.BuildObject(o, nullptr, scene.file, nullptr, 0)) ctx.sceneRoots.push_back(built);
    }
    ctx.ResolveAll();
    if (!errors.empty()) {
        err.clear();
        for (auto& e : errors) err += (err.empty() ? "" : "\n") + e;
        return false;
    }
    return true;
}

// `object` must point into `document`; holding the document keeps that pointer valid even if its
// owner elsewhere lets go. Clearing the text tells get() that there is nothing left to parse.
void TemplateObject::Set(std::shared_ptr<const Json> document, const Json* object) {
    document_ = std::move(document);
    object_ = object;
    text_.clear();
}

// The opposite state to Set: only text, with parsing left to the first get().
void TemplateObject::SetText(std::string text) {
    document_.reset();
    object_ = nullptr;
    text_ = std::move(text);
}

// Parses kept text on the first call and then drops it, so later calls return the same pointer.
// With neither text nor object it returns null.
const Json* TemplateObject::get() const {
    if (!object_ && !text_.empty()) {
        auto document = std::make_shared<Json>();
        // The text passed the same reader's skim, so this reads it.
        ParseJsonQuick(text_, kMaxJsonDepth, *document);
        document_ = document;
        // Going through const picks the lookup that does not insert. That lookup requires the key
        // to exist, which the shape test in LoadTemplate settled before the text was stored.
        object_ = &std::as_const(*document)["object"];
        text_ = {};
    }
    return object_;
}

// Returns the template for a name, loading it once and sharing it afterwards; failures are not
// stored. With checkOnly the text may be kept unparsed after a skim, so a wrong shape is still
// reported now while the cost of parsing waits for the first copy.
Template SceneData::LoadTemplate(const std::string& file, std::string& err, bool checkOnly) {
    auto it = templates_.find(file);
    if (it != templates_.end()) return it->second;
    const std::string full = Resolve(file);
    const std::string shapeError = file + ": expected {\"object\": {...}}";
    auto t = std::make_shared<TemplateData>();
    const Json* j = nullptr;
    // A document already parsed is used even when a skim would do, since there is nothing left to
    // save.
    if (auto cached = cache_.find(full); cached != cache_.end()) {
        j = cached->second.get();
    } else {
        std::string text;
        if (!ReadText(file, full, text, err)) return nullptr;
        bool shaped = false;
        if (checkOnly && SkimJsonQuick(text, kMaxJsonDepth, shaped)) {
            if (!shaped) {
                err = shapeError;
                return nullptr;
            }
            t->object.SetText(std::move(text));
        } else {
            // Read now; or text the quick reader leaves to the library, for its value or its message.
            j = ParseText(file, full, text, err);
            if (!j) return nullptr;
        }
    }
    if (j) {
        if (!j->is_object() || !j->contains("object") || !(*j)["object"].is_object()) {
            err = shapeError;
            return nullptr;
        }
        // Shares ownership of the cached document, because the object pointer leads into it.
        t->object.Set(cache_.at(full), &(*j)["object"]);
    }
    t->file = file;
    // World::Instantiate comes back through this pointer, so this SceneData must still exist when
    // the template is copied.
    t->loader = this;
    t->chainKey = ChainKey(*this, file);
    templates_[file] = t;
    return t;
}


// Builds one copy under `parent` and binds its references. Errors do not imply a null result: a
// copy with a bad field is returned along with its messages.
Object* SceneData::BuildTemplate(World& world, const Template& t, Object* parent, std::vector<std::string>& errors) {
    BuildContext ctx(*this, world, errors, false);
    Json wrapper = {{"template", t->file}};
    // BuildObject finds templates by name through LoadTemplate. One made from a live object has no
    // file behind its name, so it must be entered here first.
    if (templates_.find(t->file) == templates_.end()) templates_[t->file] = t;
    // Built as an object naming the template, so the copy's references resolve from its own root.
    Object* root = ctx.BuildObject(wrapper, parent, t->file, nullptr, 0);
    ctx.ResolveAll();
    // The name of a live object's copy is numbered and not used again, so its entry is dropped;
    // otherwise the map would grow with each copy made.
    if (t->file.rfind("(copy", 0) == 0) templates_.erase(t->file);
    return root;
}

// Builds the file in a throwaway world with a silent log and returns what is wrong with it. Scenes
// and templates are told apart by their outer key, "objects" or "object".
std::vector<std::string> SceneData::CheckFile(const std::string& file) {
    std::vector<std::string> errors;
    std::string err;
    const Json* j = LoadJson(file, err);
    if (!j) return {err};
    plat::Log quiet;
    quiet.SetQuiet(true);
    Services s;
    s.log = &quiet;
    World world(s);
    world.BeginBuild();
    BuildContext ctx(*this, world, errors, true);
    if (j->is_object() && j->contains("objects")) {
        if (!(*j)["objects"].is_array()) return {file + ": objects: expected a list"};
        for (auto& o : (*j)["objects"])
            if (Object* built = ctx.BuildObject(o, nullptr, file, nullptr, 0)) ctx.sceneRoots.push_back(built);
        ctx.ResolveAll();
        // Comes after binding and before the checks, because the touch-target rule measures the
        // rectangles this lays out.
        world.LayoutCanvases();
        for (Object* r : ctx.sceneRoots) ctx.RunChecks(*r, file);
        ctx.CheckTouchTargets(ctx.sceneRoots, file);
    } else if (j->is_object() && j->contains("object")) {
        Template t = LoadTemplate(file, err);
        if (!t) return {err};
        Object* root = ctx.BuildObject(Json{{"template", file}}, nullptr, file, nullptr, 0);
        ctx.ResolveAll();
        if (root) {
            ctx.RunChecks(*root, file);
            ctx.CheckTouchTargets({root}, file);
        }
    } else {
        errors.push_back(file + ": expected a scene {\"objects\": [...]} or a template {\"object\": {...}}");
    }
    world.EndBuild();
    return errors;
}

// Checks the listed scenes first, then other JSON files under the two folders, then the extra
// files. A broken list is reported without stopping the rest.
std::vector<std::string> SceneData::CheckAll(const std::vector<std::string>& extraFiles) {
    std::vector<std::string> errors;
    std::vector<SceneEntry> list;
    std::string err;
    std::set<std::string> checked;
    if (!LoadSceneList(list, err)) {
        errors.push_back(err);
    } else {
        for (auto& s : list) {
            // Resolved paths are compared, so a listed scene is not checked again when the folder
            // walk meets it under the same path.
            checked.insert(Resolve(s.file));
            for (auto& e : CheckFile(s.file)) errors.push_back(e);
        }
    }
    std::error_code ec;
    for (const char* dir : {"templates", "scenes"}) {
        fs::path base = fs::path(root_) / dir;
        if (!fs::exists(base, ec)) continue;
        std::vector<std::string> files;
        for (auto& entry : fs::recursive_directory_iterator(base, ec))
            if (entry.is_regular_file() && entry.path().extension() == ".json")
                files.push_back(fs::relative(entry.path(), root_).string());
        // Directory order is unspecified; sorting keeps the messages in the same order from run to
        // run.
        std::sort(files.begin(), files.end());
        for (auto& f : files) {
            // The list itself lies in the scenes folder but is neither a scene nor a template.
            if (f == "scenes/scenes.json" || checked.count(Resolve(f))) continue;
            checked.insert(Resolve(f));
            for (auto& e : CheckFile(f)) errors.push_back(e);
        }
    }
    // These are checked as asked, without looking at whether the folders already covered them.
    for (auto& f : extraFiles)
        for (auto& e : CheckFile(f)) errors.push_back(e);
    return errors;
}

// ---------------------------------------------------------------- copies

namespace {
// Writes references in the forms ResolvePath reads. When "Hud/Panel" is copied, the panel itself
// becomes "", its descendant "Hud/Panel/Icon/Glow" becomes "Icon/Glow", and "Hud/Score" becomes
// "^Hud/Score". So links inside the original lead into the copy, while links to the outside still
// reach the same object.
class CopySave : public SaveContext {
public:
    explicit CopySave(const Object& root) : root_(root) {}
    Json PathOf(const Object* obj) override {
        if (!obj) return nullptr;
        if (obj == &root_) return "";
        if (obj->IsChildOf(root_)) {
            std::string p = obj->name();
            for (const Object* o = obj->parent(); o && o != &root_; o = o->parent()) p = o->name() + "/" + p;
            return p;
        }
        return "^" + obj->path();
    }
    Json TemplateName(const Template& t) override { return t ? Json(t->file) : Json(); }

private:
    const Object& root_;
};

// Writes an object in the form BuildObject reads, so the keys here must match the ones taken
// there. The usual tag, active objects and enabled components are left unwritten, since a new
// object is expected to start that way.
Json SerializeObject(const Object& o, SaveContext& ctx) {
    Json j;
    j["name"] = o.name();
    if (o.tag() != "Untagged") j["tag"] = o.tag();
    if (!o.activeSelf()) j["active"] = false;
    // The offsets are not written, as anchors, pivot, size and anchored position already fix the
    // rectangle.
    if (const RectTransform* r = o.rectOrNull()) {
        j["rect"] = {{"anchorMin", {r->anchorMin.x, r->anchorMin.y}},
                     {"anchorMax", {r->anchorMax.x, r->anchorMax.y}},
                     {"pivot", {r->pivot.x, r->pivot.y}},
                     {"size", {r->sizeDelta.x, r->sizeDelta.y}},
                     {"anchored", {r->anchoredPosition.x, r->anchoredPosition.y}}};
    }
    // For an object with a rectangle only the depth of this is used when it is read back; x and y
    // come from the layout.
    Vec3 p = o.localPosition();
    j["position"] = {p.x, p.y, p.z};
    j["rotation"] = o.localRotation();
    Vec3 s = o.localScale();
    j["scale"] = {s.x, s.y, s.z};
    Json comps = Json::array();
    for (auto& c : o.components()) {
        const TypeInfo* t = c->typeInfo();
        // Without type information there is no name to find the component by when building, so the
        // copy goes without it.
        if (!t) continue;
        Json cj;
        cj["type"] = t->name;
        if (!c->enabled()) cj["enabled"] = false;
        for (auto& f : t->fields) cj[f.name] = WriteField(f, *c, ctx);
        comps.push_back(cj);
    }
    if (!comps.empty()) j["components"] = comps;
    Json children = Json::array();
    for (Object* c : o.children()) children.push_back(SerializeObject(*c, ctx));
    if (!children.empty()) j["children"] = children;
    return j;
}
}  // namespace

Json SerializeTree(const Object& root) {
    CopySave ctx(root);
    return SerializeObject(root, ctx);
}

// World's copies live here because they need the data loader.

Object& World::Instantiate(const Template& tmpl, Object* parent) {
    // A placeholder object is returned in place of null, since the result is a reference and
    // callers have no other sign of failure than the log.
    if (!tmpl || !tmpl->loader) {
        log().Error("copy of a missing template");
        return Create("(missing template)", parent);
    }
    std::vector<std::string> errors;
    BeginBuild();
    Object* o = tmpl->loader->BuildTemplate(*this, tmpl, parent, errors);
    EndBuild();
    // Logged but not fatal: if a root was built, the copy is used with whatever could be applied.
    for (auto& e : errors) log().Error(e);
    if (!o) return Create("(broken template)", parent);
    StructureChanged();
    // Done after references are bound and the build has ended, so components do not wake up in a
    // half-built tree.
    ActivateTree(*o);
    return *o;
}

Object& World::Instantiate(const Object& original, Object* parent) {
    static int copies = 0;
    // Gives null when the world's source is absent or of another kind; a shared loader on the
    // asset root then takes its place.
    auto* loader = dynamic_cast<SceneData*>(source_);
    static SceneData fallback(plat::Assets().root);
    if (!loader) loader = &fallback;
    auto t = std::make_shared<TemplateData>();
    // The running number keeps names apart, as in "(copy 3 of Hud/Panel)". BuildTemplate
    // recognises the opening "(copy" when it drops the entry, so the two texts must stay in step.
    t->file = "(copy " + std::to_string(++copies) + " of " + original.path() + ")";
    auto document = std::make_shared<const Json>(SerializeTree(original));
    // The tree's root is the template object itself, so the same document serves as owner and
    // target.
    t->object.Set(document, document.get());
    t->loader = loader;
    Object& o = Instantiate(Template(t), parent);
    // Renamed after the build, so a copy of "Coin" ends up as "Coin(Clone)" while the JSON carries
    // the original name.
    o.SetName(original.name() + "(Clone)");
    return o;
}

}  // namespace eng
