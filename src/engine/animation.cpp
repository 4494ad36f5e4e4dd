/*
 * Reads animation controllers from JSON, checks them, writes them back and plays them on scene
 * objects. Animator binds the controller in its field on first use. Each OnAnimate takes
 * transitions, advances the layers and fires the events they pass, takes transitions again, and
 * writes the sampled track values to the objects below it. Event handlers and writes can run code
 * that changes the state, the object tree or the controller, so generation counters are compared
 * after them. The same kind of counter lets an unchanged step skip the transition check and the
 * target lookups.
 */
#include "engine/animation.hpp"

#include "engine/animation_json.hpp"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>

#include "engine/object.hpp"
#include "engine/sprite.hpp"
#include "engine/ui.hpp"
#include "engine/world.hpp"
#include "platform/log.hpp"
#include "platform/asset_paths.hpp"

namespace eng {

namespace {

// Frame times are sums of float steps (1/60 is not exact): an event or an end this close to the
// playhead counts as reached, so a key time on a frame boundary is not a frame late.
constexpr float kEps = 1e-5f;
// A tiny looping clip under a long frame must not spin; beyond this many loops a step skips ahead.
constexpr int kMaxWraps = 64;

// One row for each animatable property: its name in JSON and the kind of value its keys hold.
struct PropertyName {
    const char* name;
    AnimProperty property;
    AnimValueKind kind;
};
constexpr PropertyName kProperties[] = {
    {"position", AnimProperty::Position, AnimValueKind::Vec3},
    {"anchoredPosition", AnimProperty::AnchoredPosition, AnimValueKind::Vec2},
    {"scale", AnimProperty::Scale, AnimValueKind::Vec3},
    {"rotation", AnimProperty::Rotation, AnimValueKind::Float},
    {"color", AnimProperty::Color, AnimValueKind::Color},
    {"alpha", AnimProperty::Alpha, AnimValueKind::Float},
    {"sprite", AnimProperty::Sprite, AnimValueKind::String},
    {"active", AnimProperty::Active, AnimValueKind::Bool},
    {"imageEnabled", AnimProperty::ImageEnabled, AnimValueKind::Bool},
};
// In the order of the enumeration, so that a property's row is found by its value.
constexpr bool InEnumOrder() {
    for (size_t i = 0; i < std::size(kProperties); ++i)
        if (kProperties[i].property != AnimProperty(i)) return false;
    return true;
}
// The build stops when a row is missing or out of place. The size is measured against the last
// enumerator by name, so a property added after ImageEnabled needs this line changed as well.
static_assert(InEnumOrder() && std::size(kProperties) == size_t(AnimProperty::ImageEnabled) + 1);

const char* KindName(AnimValueKind k) {
    switch (k) {
    case AnimValueKind::Vec3: return "3-vector";
    case AnimValueKind::Vec2: return "2-vector";
    case AnimValueKind::Float: return "number";
    case AnimValueKind::Color: return "colour";
    case AnimValueKind::String: return "sprite name";
    case AnimValueKind::Bool: return "true or false";
    }
    return "?";
}

std::string Quote(const std::string& s) { return "\"" + s + "\""; }

std::string PropertyList() {
    std::string s;
    for (auto& p : kProperties) s += (s.empty() ? "" : ", ") + std::string(p.name);
    return s;
}

// Stream formatting keeps messages short: 0.5 prints as 0.5, where std::to_string would give
// 0.500000.
std::string Num(float f) {
    std::ostringstream o;
    o << f;
    return o.str();
}

// Every key of obj must be one of the allowed ones: a misspelt key is an error, not a silent default.
bool OnlyKeys(const Json& obj, std::initializer_list<const char*> allowed, std::string& err) {
    for (auto& [k, v] : obj.items()) {
        (void)v;
        bool ok = false;
        for (const char* a : allowed) ok = ok || k == a;
        if (!ok) {
            std::string list;
            for (const char* a : allowed) list += (list.empty() ? "" : ", ") + std::string(a);
            err = "unknown key " + Quote(k) + " (expected " + list + ")";
            return false;
        }
    }
    return true;
}

// The type is tested first, so that the message can tell a value of the wrong type from a number
// that JsonToFloat refuses.
bool ReadNumber(const Json& j, float& out, const char* what, std::string& err) {
    if (!j.is_number()) {
        err = std::string(what) + " must be a number, got " + j.dump();
        return false;
    }
    if (!JsonToFloat(j, out)) {
        err = std::string(what) + " must be a finite number";
        return false;
    }
    return true;
}

bool ReadBool(const Json& j, bool& out, const char* what, std::string& err) {
    if (!j.is_boolean()) {
        err = std::string(what) + " must be true or false, got " + j.dump();
        return false;
    }
    out = j.get<bool>();
    return true;
}

// The kind comes from the property and not from the JSON, so a value of another shape is an error
// instead of being taken as something else. The helper fail writes the message and returns false,
// which lets a case end in "read it or fail".
bool ReadKeyValue(AnimProperty p, const Json& j, AnimKey& k, std::string& err) {
    k.kind = ValueKindOf(p);
    auto fail = [&] {
        err = "property " + Quote(AnimPropertyName(p)) + " takes a " + KindName(k.kind) + ", got " + j.dump();
        return false;
    };
    // Slots beyond the array's size are not touched, which is why the default z is set before the
    // call: a scale of [2, 3] ends as 2, 3, 1.
    auto numbers = [&](size_t minN, size_t maxN) {
        if (!j.is_array() || j.size() < minN || j.size() > maxN) return false;
        for (size_t i = 0; i < j.size(); ++i) {
            if (!JsonToFloat(j[i], k.v[i])) return false;
        }
        return true;
    };
    switch (k.kind) {
    case AnimValueKind::Vec3:
        // A 2-vector leaves depth alone: z 0 for positions, 1 for scales.
        k.v[2] = p == AnimProperty::Scale ? 1.0f : 0.0f;
        return numbers(2, 3) || fail();
    case AnimValueKind::Vec2: return numbers(2, 2) || fail();
    case AnimValueKind::Float:
        return JsonToFloat(j, k.v[0]) || fail();
    case AnimValueKind::Color: {
        Color c;
        std::string e;
        // The parser's own message is dropped for the one that names the property and the value.
        if (!ParseColor(j, c, e)) return fail();
        k.v[0] = c.r, k.v[1] = c.g, k.v[2] = c.b, k.v[3] = c.a;
        return true;
    }
    case AnimValueKind::String:
        if (!j.is_string()) return fail();
        k.s = j.get<std::string>();
        return true;
    case AnimValueKind::Bool:
        if (!j.is_boolean()) return fail();
        // Bools share the number slots as 1 or 0; only sprite names use the string.
        k.v[0] = j.get<bool>() ? 1.0f : 0.0f;
        return true;
    }
    return fail();
}

// The way back from ReadKeyValue. Three-part vectors are written in full, so a position read as
// [1, 2] is written as [1, 2, 0].
Json KeyValueJson(const AnimKey& k) {
    switch (k.kind) {
    case AnimValueKind::Vec3: return Json::array({k.v[0], k.v[1], k.v[2]});
    case AnimValueKind::Vec2: return Json::array({k.v[0], k.v[1]});
    case AnimValueKind::Float: return k.v[0];
    case AnimValueKind::Color: return Json::array({k.v[0], k.v[1], k.v[2], k.v[3]});
    case AnimValueKind::String: return k.s;
    case AnimValueKind::Bool: return k.v[0] != 0;
    }
    return nullptr;
}

// On failure t may be partly filled, and ReadState then drops it. Each level puts its own place in
// front of the message, so an error reads like: state "Open": track 0: key 2: time must be a
// number, got true.
bool ReadTrack(const Json& j, AnimTrack& t, std::string& err) {
    if (!j.is_object()) {
        err = "expected {\"path\": ..., \"property\": ..., \"keys\": [[time, value], ...]}";
        return false;
    }
    if (!OnlyKeys(j, {"path", "property", "stepped", "keys"}, err)) return false;
    if (j.contains("path")) {
        if (!j["path"].is_string()) {
            err = "path must be a string (\"\" for the animator's own object), got " + j["path"].dump();
            return false;
        }
        t.path = j["path"].get<std::string>();
    }
    if (!j.contains("property") || !j["property"].is_string()) {
        err = "property must be one of: " + PropertyList();
        return false;
    }
    // The property has to be known before the keys are read, because it decides what kind of value
    // each key takes.
    std::string prop = j["property"].get<std::string>();
    if (!AnimPropertyFromName(prop, t.property)) {
        err = "unknown property " + Quote(prop) + " (expected one of: " + PropertyList() + ")";
        return false;
    }
    if (j.contains("stepped") && !ReadBool(j["stepped"], t.stepped, "stepped", err)) return false;
    // SampleRef needs at least one key. Validate tests this again for controllers built in code.
    if (!j.contains("keys") || !j["keys"].is_array() || j["keys"].empty()) {
        err = "keys must be a non-empty list of [time, value]";
        return false;
    }
    const Json& keys = j["keys"];
    for (size_t i = 0; i < keys.size(); ++i) {
        std::string where = "key " + std::to_string(i) + ": ";
        const Json& kj = keys[i];
        if (!kj.is_array() || kj.size() != 2) {
            err = where + "expected [time, value], got " + kj.dump();
            return false;
        }
        AnimKey k;
        std::string e;
        if (!ReadNumber(kj[0], k.time, "time", e) || !ReadKeyValue(t.property, kj[1], k, e)) {
            err = where + e;
            return false;
        }
        t.keys.push_back(std::move(k));
    }
    return true;
}

// Whether the operation exists cannot be told here, as it depends on the object that carries the
// Animator; Animator::Check tests that. The component's type is looked up at once.
bool ReadEvent(const Json& j, AnimEvent& ev, std::string& err) {
    if (!j.is_object()) {
        err = "expected {\"time\": seconds, \"op\": name, \"arg\": value?}";
        return false;
    }
    if (!OnlyKeys(j, {"time", "op", "component", "arg"}, err)) return false;
    if (!j.contains("time")) {
        err = "time is missing";
        return false;
    }
    if (!ReadNumber(j["time"], ev.time, "time", err)) return false;
    if (!j.contains("op") || !j["op"].is_string()) {
        err = "op must be an operation name";
        return false;
    }
    ev.op = j["op"].get<std::string>();
    if (j.contains("component")) {
        if (!j["component"].is_string()) {
            err = "component must be a type name, got " + j["component"].dump();
            return false;
        }
        ev.component = j["component"].get<std::string>();
        // Component types therefore have to be registered before a controller that names them is
        // read.
        if (!Registry::Global().Find(ev.component)) {
            err = "unknown component type " + Quote(ev.component);
            return false;
        }
    }
    // A null leaves the argument as constructed, just as leaving out the key does.
    if (j.contains("arg")) {
        const Json& a = j["arg"];
        // Numbers fill both slots: the operation's own argument kind decides which it reads.
        if (a.is_number_integer()) {
            ev.arg.kind = ArgKind::Int;
            if (!JsonToInt(a, ev.arg.i)) {
                err = "arg beyond the int range, got " + a.dump();
                return false;
            }
            ev.arg.f = float(ev.arg.i);
        } else if (a.is_number()) {
            // A fractional number fills only the float slot. Animator::Check accordingly lets a
            // whole number go to a float operation, but not a fractional one to an int operation.
            ev.arg.kind = ArgKind::Float;
            if (!JsonToFloat(a, ev.arg.f)) {
                err = "arg beyond the float range, got " + a.dump();
                return false;
            }
        } else if (a.is_string()) {
            ev.arg.kind = ArgKind::String;
            ev.arg.s = a.get<std::string>();
        } else if (a.is_boolean()) {
            ev.arg.kind = ArgKind::Bool;
            ev.arg.b = a.get<bool>();
        } else if (!a.is_null()) {
            err = "arg must be a number, a string or true / false, got " + a.dump();
            return false;
        }
    }
    return true;
}

// Judges only the shape of the JSON. Negative lengths, keys out of order and events outside the
// clip are left to Validate, which serves controllers built in code too.
bool ReadState(const Json& j, AnimClip& clip, std::string& err) {
    if (!j.is_object()) {
        err = "expected {\"length\": seconds, \"loop\": bool, \"tracks\": [...], \"events\": [...]}";
        return false;
    }
    if (!OnlyKeys(j, {"length", "loop", "tracks", "events"}, err)) return false;
    if (j.contains("length") && !ReadNumber(j["length"], clip.length, "length", err)) return false;
    if (j.contains("loop") && !ReadBool(j["loop"], clip.loop, "loop", err)) return false;
    if (j.contains("tracks")) {
        if (!j["tracks"].is_array()) {
            err = "tracks must be a list";
            return false;
        }
        for (size_t i = 0; i < j["tracks"].size(); ++i) {
            AnimTrack t;
            std::string e;
            if (!ReadTrack(j["tracks"][i], t, e)) {
                err = "track " + std::to_string(i) + ": " + e;
                return false;
            }
            clip.tracks.push_back(std::move(t));
        }
    }
    if (j.contains("events")) {
        if (!j["events"].is_array()) {
            err = "events must be a list";
            return false;
        }
        for (size_t i = 0; i < j["events"].size(); ++i) {
            AnimEvent ev;
            std::string e;
            if (!ReadEvent(j["events"][i], ev, e)) {
                err = "event " + std::to_string(i) + ": " + e;
                return false;
            }
            clip.events.push_back(std::move(ev));
        }
        // Fired in time order; equal times keep their file order.
        std::stable_sort(clip.events.begin(), clip.events.end(),
                         [](const AnimEvent& a, const AnimEvent& b) { return a.time < b.time; });
    }
    return true;
}

// Only "to" is required; the other keys keep the values t was constructed with. The names are not
// compared with the states and parameters here but in Validate, when all of them have been read.
bool ReadTransition(const Json& j, AnimTransition& t, std::string& err) {
    if (!j.is_object()) {
        err = "expected {\"from\": state or \"any\", \"to\": state, \"when\": bool name, \"is\": value}";
        return false;
    }
    if (!OnlyKeys(j, {"from", "to", "when", "is", "exitTime", "layer"}, err)) return false;
    auto str = [&](const char* key, std::string& out) {
        if (!j.contains(key)) return true;
        if (!j[key].is_string()) {
            err = std::string(key) + " must be a string, got " + j[key].dump();
            return false;
        }
        out = j[key].get<std::string>();
        return true;
    };
    if (!str("from", t.from) || !str("to", t.to) || !str("when", t.parameter)) return false;
    if (!j.contains("to")) {
        err = "to is missing";
        return false;
    }
    if (j.contains("is") && !ReadBool(j["is"], t.value, "is", err)) return false;
    if (j.contains("exitTime") && !ReadBool(j["exitTime"], t.exitTime, "exitTime", err)) return false;
    if (j.contains("layer")) {
        if (!j["layer"].is_number_integer() || !JsonToInt(j["layer"], t.layer)) {
            err = "layer must be a whole number, got " + j["layer"].dump();
            return false;
        }
    }
    return true;
}

// Refuses an empty name, a leading slash, and any part between slashes that is exactly "..":
// "anim/../x.json" is refused, "anim/a..b.json" is accepted.
bool SafeAssetName(const std::string& name) {
    if (name.empty() || name[0] == '/') return false;
    std::stringstream ss(name);
    std::string part;
    while (std::getline(ss, part, '/'))
        if (part == "..") return false;
    return true;
}

AnimControllerPtr ReadControllerFile(const std::string& path, std::string& err) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        err = "cannot read the file";
        return nullptr;
    }
    std::stringstream buf;
    buf << in.rdbuf();
    std::string text = buf.str();
    // The quick parser settles the file when it can. When it declines, the slower steps below find
    // out whether the text is too deep or malformed, or else parse it in full.
    if (Json quick; ParseJsonQuick(text, kMaxJsonDepth, quick)) return AnimControllerFromJson(quick, err);
    // Error messages print parts of the file, and printing recurses.
    if (JsonTooDeep(text, kMaxJsonDepth) != std::string::npos) {
        err = "nested more than " + std::to_string(kMaxJsonDepth) + " levels deep";
        return nullptr;
    }
    Json j = Json::parse(text, nullptr, false);
    // With exceptions switched off in the call above, a syntax error comes back as a discarded
    // value and not as a throw.
    if (j.is_discarded()) {
        err = "not valid JSON";
        return nullptr;
    }
    return AnimControllerFromJson(j, err);
}

}  // namespace

// ---------------------------------------------------------------- properties and keys

AnimValueKind ValueKindOf(AnimProperty p) {
    // Looked up by place, not by a walk of the table: sampling asks for every interpolated key.
    const size_t i = size_t(p);
    return i < std::size(kProperties) ? kProperties[i].kind : AnimValueKind::Float;
}

const char* AnimPropertyName(AnimProperty p) {
    for (auto& e : kProperties)
        if (e.property == p) return e.name;
    return "?";
}

bool AnimPropertyFromName(const std::string& name, AnimProperty& out) {
    for (auto& e : kProperties)
        if (name == e.name) {
            out = e.property;
            return true;
        }
    return false;
}

// The Key overloads append in call order, without sorting, and take the kind from the argument's
// type, not from the track's property. Validate reports a mismatch, such as a Vec2 key on a scale
// track, which wants a Vec3.
AnimTrack& AnimTrack::Key(float time, Vec3 v) {
    AnimKey k;
    k.time = time, k.kind = AnimValueKind::Vec3, k.v[0] = v.x, k.v[1] = v.y, k.v[2] = v.z;
    keys.push_back(std::move(k));
    return *this;
}
AnimTrack& AnimTrack::Key(float time, Vec2 v) {
    AnimKey k;
    k.time = time, k.kind = AnimValueKind::Vec2, k.v[0] = v.x, k.v[1] = v.y;
    keys.push_back(std::move(k));
    return *this;
}
AnimTrack& AnimTrack::Key(float time, float v) {
    AnimKey k;
    k.time = time, k.kind = AnimValueKind::Float, k.v[0] = v;
    keys.push_back(std::move(k));
    return *this;
}
AnimTrack& AnimTrack::Key(float time, Color c) {
    AnimKey k;
    k.time = time, k.kind = AnimValueKind::Color, k.v[0] = c.r, k.v[1] = c.g, k.v[2] = c.b, k.v[3] = c.a;
    keys.push_back(std::move(k));
    return *this;
}
AnimTrack& AnimTrack::Key(float time, bool b) {
    AnimKey k;
    k.time = time, k.kind = AnimValueKind::Bool, k.v[0] = b ? 1.0f : 0.0f;
    keys.push_back(std::move(k));
    return *this;
}
AnimTrack& AnimTrack::Key(float time, const std::string& sprite) {
    AnimKey k;
    k.time = time, k.kind = AnimValueKind::String, k.s = sprite;
    keys.push_back(std::move(k));
    return *this;
}

// SampleRef must not be called without keys, so an empty track is answered here with a default
// key. The result is a copy and does not depend on the track or the scratch key afterwards.
AnimKey AnimTrack::Sample(float t) const {
    if (keys.empty()) return {};
    AnimKey scratch;
    return SampleRef(t, scratch);
}

// Returns a reference to one of the track's own keys, or to scratch when it had to interpolate;
// ApplyPoses tells the two apart by address. With keys 0 at 1 s and 10 at 3 s, t = 0.5 gives the
// first key, t = 1.5 fills scratch with 2.5, and t = 4 gives the last key.
const AnimKey& AnimTrack::SampleRef(float t, AnimKey& scratch) const {
    // Written as a negation so that a NaN time gives the first key as well.
    if (!(t > keys.front().time)) return keys.front();
    // Linear scan: tracks have a handful of keys, and it stays well defined for unsorted ones.
    size_t next = 1;
    while (next < keys.size() && !(keys[next].time > t)) ++next;
    if (next >= keys.size()) return keys.back();
    // These are the keys on either side of t. With keys at 0, 1, 1 and 2, t = 1 has passed both
    // keys at 1, so a is the second of them: two equal times make a jump.
    const AnimKey& a = keys[next - 1];
    const AnimKey& b = keys[next];
    AnimValueKind kind = ValueKindOf(property);
    // These tracks hold a's value until b's time is reached.
    if (stepped || kind == AnimValueKind::String || kind == AnimValueKind::Bool) return a;
    float span = b.time - a.time;
    // Lerp's clamp, once for the four components.
    const float f = Clamp01(span > 0 ? (t - a.time) / span : 1.0f);
    scratch.time = a.time;
    scratch.kind = a.kind;
    // All four slots are blended whatever the kind is; Write reads only those its property uses.
    for (int i = 0; i < 4; ++i) scratch.v[i] = LerpUnclamped(a.v[i], b.v[i], f);
    return scratch;
}

// ---------------------------------------------------------------- clips and controllers

AnimTrack& AnimClip::AddTrack(std::string path, AnimProperty property, bool stepped) {
    AnimTrack t;
    t.path = std::move(path);
    t.property = property;
    t.stepped = stepped;
    tracks.push_back(std::move(t));
    // Meant for chaining Key calls. Adding another track may move the stored ones, so the
    // reference should not be kept beyond that.
    return tracks.back();
}

AnimClip& AnimClip::AddEvent(AnimEvent ev) {
    // Needs the events already in time order and keeps them so. An event at 0.5 goes behind those
    // already at 0.5, which matches the stable sort in ReadState.
    auto at = std::upper_bound(events.begin(), events.end(), ev.time,
                               [](float time, const AnimEvent& e) { return time < e.time; });
    events.insert(at, std::move(ev));
    return *this;
}

AnimClip& AnimClip::AddEvent(float time, std::string op, std::string component) {
    AnimEvent ev;
    ev.time = time, ev.op = std::move(op), ev.component = std::move(component);
    return AddEvent(std::move(ev));
}
AnimClip& AnimClip::AddEvent(float time, std::string op, int arg, std::string component) {
    AnimEvent ev;
    ev.time = time, ev.op = std::move(op), ev.component = std::move(component);
    // Both number slots are filled, as ReadEvent does, so that an operation taking a float can
    // read the whole number.
    ev.arg.kind = ArgKind::Int, ev.arg.i = arg, ev.arg.f = float(arg);
    return AddEvent(std::move(ev));
}
AnimClip& AnimClip::AddEvent(float time, std::string op, float arg, std::string component) {
    AnimEvent ev;
    ev.time = time, ev.op = std::move(op), ev.component = std::move(component);
    ev.arg.kind = ArgKind::Float, ev.arg.f = arg;
    return AddEvent(std::move(ev));
}
AnimClip& AnimClip::AddEvent(float time, std::string op, bool arg, std::string component) {
    AnimEvent ev;
    ev.time = time, ev.op = std::move(op), ev.component = std::move(component);
    ev.arg.kind = ArgKind::Bool, ev.arg.b = arg;
    return AddEvent(std::move(ev));
}
AnimClip& AnimClip::AddEvent(float time, std::string op, const std::string& arg, std::string component) {
    AnimEvent ev;
    ev.time = time, ev.op = std::move(op), ev.component = std::move(component);
    ev.arg.kind = ArgKind::String, ev.arg.s = arg;
    return AddEvent(std::move(ev));
}

AnimClip& AnimController::AddState(const std::string& name, float length, bool loop) {
    // A name already in use gives back the same clip with its tracks and events; only the length
    // and the loop flag are set anew.
    AnimClip& c = states[name];
    c.length = length;
    c.loop = loop;
    return c;
}

AnimController& AnimController::AddTransition(AnimTransition t) {
    transitions.push_back(std::move(t));
    return *this;
}

AnimController& AnimController::AddParameter(const std::string& name, bool value) {
    parameters[name] = value;
    return *this;
}

// Animator layers keep the returned pointer while they play, so the states of a bound controller
// must not be removed.
const AnimClip* AnimController::Find(const std::string& state) const {
    auto it = states.find(state);
    return it == states.end() ? nullptr : &it->second;
}

// Collects all problems instead of stopping at the first: loading reports just the front one,
// Animator::Check lists them all. Nothing here looks at the scene; absent objects and operations
// are found in Animator::Check.
std::vector<std::string> AnimController::Validate() const {
    std::vector<std::string> out;
    if (!defaultState.empty() && !Find(defaultState))
        out.push_back("default state " + Quote(defaultState) + " is not one of the states");
    for (auto& [name, clip] : states) {
        std::string where = "state " + Quote(name) + ": ";
        // The negated comparison catches NaN as well as negative lengths, and isfinite catches
        // infinity.
        if (!(clip.length >= 0) || !std::isfinite(clip.length))
            out.push_back(where + "length must be 0 or more seconds, got " + Num(clip.length));
        for (size_t ti = 0; ti < clip.tracks.size(); ++ti) {
            const AnimTrack& t = clip.tracks[ti];
            std::string tw = where + "track " + std::to_string(ti) + ": ";
            if (t.keys.empty()) out.push_back(tw + "no keys");
            AnimValueKind want = ValueKindOf(t.property);
            for (size_t ki = 0; ki < t.keys.size(); ++ki) {
                const AnimKey& k = t.keys[ki];
                std::string kw = tw + "key " + std::to_string(ki) + ": ";
                if (k.kind != want)
                    out.push_back(kw + "property " + Quote(AnimPropertyName(t.property)) + " takes a " +
                                  KindName(want) + ", not a " + KindName(k.kind));
                // Equal times are accepted; only a step backwards is an error, since SampleRef
                // takes the first key later than the playhead.
                if (!(k.time >= 0))
                    out.push_back(kw + "time must be 0 or more, got " + Num(k.time));
                else if (ki > 0 && k.time < t.keys[ki - 1].time)
                    out.push_back(kw + "time " + Num(k.time) + " comes before the previous key's " +
                                  Num(t.keys[ki - 1].time));
            }
        }
        for (size_t ei = 0; ei < clip.events.size(); ++ei) {
            const AnimEvent& e = clip.events[ei];
            std::string ew = where + "event " + std::to_string(ei) + ": ";
            if (e.op.empty()) out.push_back(ew + "no operation named");
            // The tolerance admits an event at the very end despite rounding: in a clip of 0.5 s,
            // 0.500005 passes and 0.6 does not.
            if (!(e.time >= 0) || e.time > clip.length + kEps)
                out.push_back(ew + "time " + Num(e.time) + " is outside the clip (length " + Num(clip.length) + ")");
            if (e.arg.kind == ArgKind::Object) out.push_back(ew + "animation events cannot pass an object");
        }
    }
    for (size_t i = 0; i < transitions.size(); ++i) {
        const AnimTransition& t = transitions[i];
        std::string where = "transition " + std::to_string(i) + ": ";
        if (t.from != "any" && !Find(t.from)) out.push_back(where + "from: no state " + Quote(t.from));
        if (!Find(t.to)) out.push_back(where + "to: no state " + Quote(t.to));
        if (!t.parameter.empty() && !parameters.count(t.parameter))
            out.push_back(where + "when: no parameter " + Quote(t.parameter) + " in \"parameters\"");
        // With neither, TakeTransitions would have nothing to hold the transition back and would
        // leave the state at its next check.
        if (t.parameter.empty() && !t.exitTime)
            out.push_back(where + "needs a condition (\"when\") or \"exitTime\": true");
    }
    return out;
}

// Returns null with err set, or a controller that has passed Validate; nothing in between reaches
// the caller.
std::shared_ptr<AnimController> AnimControllerFromJson(const Json& j, std::string& err) {
    if (!j.is_object()) {
        err = "a controller is an object {\"states\": {...}, \"transitions\": [...], ...}";
        return nullptr;
    }
    if (!OnlyKeys(j, {"default", "parameters", "states", "transitions"}, err)) return nullptr;
    auto c = std::make_shared<AnimController>();
    if (j.contains("default")) {
        if (!j["default"].is_string()) {
            err = "default must be a state name, got " + j["default"].dump();
            return nullptr;
        }
        c->defaultState = j["default"].get<std::string>();
    }
    if (j.contains("parameters")) {
        if (!j["parameters"].is_object()) {
            err = "parameters must be an object of bools, e.g. {\"IsOpen\": false}";
            return nullptr;
        }
        for (auto& [name, v] : j["parameters"].items()) {
            if (!v.is_boolean()) {
                err = "parameter " + Quote(name) + ": must be true or false, got " + v.dump();
                return nullptr;
            }
            c->parameters[name] = v.get<bool>();
        }
    }
    if (!j.contains("states") || !j["states"].is_object()) {
        err = "states must be an object of named states";
        return nullptr;
    }
    for (auto& [name, s] : j["states"].items()) {
        std::string e;
        // The clip is created in the map and filled in place. A failure drops the whole
        // controller, so a half-read clip goes with it.
        if (!ReadState(s, c->states[name], e)) {
            err = "state " + Quote(name) + ": " + e;
            return nullptr;
        }
    }
    if (j.contains("transitions")) {
        if (!j["transitions"].is_array()) {
            err = "transitions must be a list";
            return nullptr;
        }
        for (size_t i = 0; i < j["transitions"].size(); ++i) {
            AnimTransition t;
            std::string e;
            if (!ReadTransition(j["transitions"][i], t, e)) {
                err = "transition " + std::to_string(i) + ": " + e;
                return nullptr;
            }
            c->transitions.push_back(std::move(t));
        }
    }
    auto problems = c->Validate();
    if (!problems.empty()) {
        err = problems.front();
        return nullptr;
    }
    return c;
}

// Writes the form that AnimControllerFromJson reads. An empty default state, false "stepped" and
// "exitTime" flags and layer 0 are left out; the source name is not part of it.
Json AnimControllerToJson(const AnimController& c) {
    Json j = Json::object();
    if (!c.defaultState.empty()) j["default"] = c.defaultState;
    j["parameters"] = Json::object();
    for (auto& [n, v] : c.parameters) j["parameters"][n] = v;
    j["states"] = Json::object();
    for (auto& [name, clip] : c.states) {
        Json s = {{"length", clip.length}, {"loop", clip.loop}};
        Json tracks = Json::array();
        for (auto& t : clip.tracks) {
            Json keys = Json::array();
            for (auto& k : t.keys) keys.push_back(Json::array({k.time, KeyValueJson(k)}));
            Json tj = {{"path", t.path}, {"property", AnimPropertyName(t.property)}, {"keys", keys}};
            if (t.stepped) tj["stepped"] = true;
            tracks.push_back(tj);
        }
        s["tracks"] = tracks;
        Json events = Json::array();
        for (auto& e : clip.events) {
            Json ej = {{"time", e.time}, {"op", e.op}};
            if (!e.component.empty()) ej["component"] = e.component;
            switch (e.arg.kind) {
            case ArgKind::Int: ej["arg"] = e.arg.i; break;
            case ArgKind::Float: ej["arg"] = e.arg.f; break;
            case ArgKind::String: ej["arg"] = e.arg.s; break;
            case ArgKind::Bool: ej["arg"] = e.arg.b; break;
            // An object has no JSON form, so such an event is written without an argument.
            // Validate reports it.
            case ArgKind::None:
            case ArgKind::Object: break;
            }
            events.push_back(ej);
        }
        s["events"] = events;
        j["states"][name] = s;
    }
    Json transitions = Json::array();
    for (auto& t : c.transitions) {
        Json tj = {{"from", t.from}, {"to", t.to}};
        // The expected value means something only together with a parameter, so the two are
        // written or left out as a pair.
        if (!t.parameter.empty()) tj["when"] = t.parameter, tj["is"] = t.value;
        if (t.exitTime) tj["exitTime"] = true;
        if (t.layer != 0) tj["layer"] = t.layer;
        transitions.push_back(tj);
    }
    j["transitions"] = transitions;
    return j;
}

// Puts the path in front of the message; err is not touched when the file loads.
AnimControllerPtr LoadAnimControllerFile(const std::string& path, std::string& err) {
    std::string e;
    auto c = ReadControllerFile(path, e);
    if (!c) err = path + ": " + e;
    return c;
}

namespace {

// Takes null for no controller, an object for a controller of this field's own, or a string for a
// file below the asset root. The field is assigned only on success and otherwise keeps the value
// it had.
bool ReadControllerField(void* field, const Json& j, LoadContext& ctx, std::string& err) {
    auto& v = *static_cast<AnimControllerPtr*>(field);
    if (j.is_null()) {
        v = nullptr;
        return true;
    }
    if (j.is_object()) {
        auto c = AnimControllerFromJson(j, err);
        if (!c) return false;
        v = std::move(c);
        return true;
    }
    if (!j.is_string()) {
        err = "expected a controller file under the assets (\"anim/menu.json\") or an inline controller, got " +
              j.dump();
        return false;
    }
    std::string name = j.get<std::string>();
    if (!SafeAssetName(name)) {
        err = Quote(name) + ": a controller file is named relative to the asset directory, without \"..\"";
        return false;
    }
    // One copy per file, shared by every animator of the game that names it.
    std::shared_ptr<const void>* kept = ctx.Kept("controller:" + name);
    if (kept && *kept) {
        // The kept entry has lost its type. The "controller:" prefix of its key separates it from
        // other kept data, which is what makes this cast right.
        v = std::static_pointer_cast<const AnimController>(*kept);
        return true;
    }
    std::string e;
    // The controller was created non-const, so casting const away is allowed. It is needed to set
    // the source name below, before anyone else holds the controller.
    auto c = std::const_pointer_cast<AnimController>(ReadControllerFile(plat::Assets().root + "/" + name, e));
    if (!c) {
        err = name + ": " + e;
        return false;
    }
    // With a source set, saving writes the file's name instead of the whole content.
    c->source = name;
    // Only a successful read is kept, so after a failure the next field naming the file reads it
    // again.
    if (kept) *kept = c;
    v = std::move(c);
    return true;
}

Json WriteControllerField(const void* field, SaveContext&) {
    auto& v = *static_cast<const AnimControllerPtr*>(field);
    if (!v) return nullptr;
    if (!v->source.empty()) return v->source;
    return AnimControllerToJson(*v);
}

const CustomFieldCodec kControllerCodec{ReadControllerField, WriteControllerField};

}  // namespace

const FieldType& FieldTypeOf<AnimControllerPtr>::Get() {
    static const FieldType t = [] {
        FieldType f;
        f.kind = FieldType::Kind::Custom;
        f.name = "animation controller";
        f.custom = &kControllerCodec;
        return f;
    }();
    return t;
}

// ---------------------------------------------------------------- the animator

Animator::Layer* Animator::FindLayer(int index) {
    for (Layer& l : layers_)
        if (l.index == index) return &l;
    return nullptr;
}
const Animator::Layer* Animator::FindLayer(int index) const {
    // The cast only lets both versions share one search, which changes nothing.
    return const_cast<Animator*>(this)->FindLayer(index);
}

bool Animator::Usable() const { return isActiveAndEnabled() && !object().destroyed(); }

// The controller field is public and can be replaced without notice, so OnEnable, Play, SetBool,
// TakeTransitions and OnAnimate come through here first. The getters do not, and answer for the
// controller bound last.
void Animator::EnsureBound() {
    if (controller != bound_) Bind();
}

void Animator::Bind() {
    // Mid-step the clips being stepped or posed belong to the controller going: it stays alive
    // until the step ends.
    if (stepping_ && bound_) retired_.push_back(std::move(bound_));
    bound_ = controller;
    // Tells a step or a pose in progress that the clips and layers it was working on are no longer
    // the current ones.
    ++bindGeneration_;
    layers_.clear();
    // This counter covers what a transition check reads: a new state, a changed ended or wrapped
    // flag and a set parameter each raise it. While it stands still, TakeTransitions has nothing
    // to find.
    ++transitionInputs_;
    // Messages are logged once per binding, so a new controller gets its own.
    reported_.clear();
    targets_.clear();
    if (!bound_) return;
    // Values set before the controller arrived are kept.
    for (auto& [name, value] : bound_->parameters) params_.try_emplace(name, value);
    // The new controller is already recorded as bound, so the EnsureBound inside Play returns at
    // once and does not come back here.
    if (!bound_->defaultState.empty()) Play(bound_->defaultState, 0, 0);
}

void Animator::OnEnable() { EnsureBound(); }

// Asking for the state that layer 0 already has succeeds without restarting it, even when its clip
// has ended. The version with a layer and a time does restart it.
bool Animator::Play(const std::string& state) {
    EnsureBound();
    if (const Layer* l = FindLayer(0); l && l->clip && l->state == state) return true;
    return Play(state, 0, 0);
}

bool Animator::Play(const std::string& state, int layer, float normalizedTime) {
    EnsureBound();
    const AnimClip* clip = bound_ ? bound_->Find(state) : nullptr;
    if (!clip) {
        world().log().Error("Animator on " + Quote(object().path()) + ": no state " + Quote(state) +
                            (bound_ ? "" : " (no controller)"));
        return false;
    }
    Layer* found = FindLayer(layer);
    if (!found) {
        // Layers stay in rising order of index. Apply poses them in that order, so where two
        // layers drive the same property the higher one is written last and wins.
        auto at = std::find_if(layers_.begin(), layers_.end(), [layer](const Layer& x) { return x.index > layer; });
        found = &*layers_.insert(at, Layer{});
        found->index = layer;
    }
    Layer& l = *found;
    ++transitionInputs_;
    l.state = state;
    l.clip = clip;
    // A start of 0.25 in a clip of 2 s is 0.5 s. Values outside 0 to 1 are clamped, and NaN or
    // infinity starts at 0.
    float n = std::isfinite(normalizedTime) ? Clamp01(normalizedTime) : 0.0f;
    l.time = clip->length > 0 ? n * clip->length : 0.0f;
    if (clip->loop && clip->length > 0 && l.time >= clip->length) l.time = 0;  // a loop's end is its start
    // Makes the first step include the start time itself, so an event at 0 fires although the
    // windows of later steps leave out their lower end.
    l.startInclusive = true;
    l.ended = false;
    l.wrapped = false;
    // Lets StepLayer see that a handler restarted the layer, even when it is the same state again.
    ++l.generation;
    return true;
}

// Transitions are taken before this returns, so CurrentState may already give the new state. Its
// first events and its pose come with the next OnAnimate.
void Animator::SetBool(const std::string& name, bool value) {
    EnsureBound();
    if (bound_ && !bound_->parameters.count(name) && reported_.insert("parameter " + name).second)
        world().log().Warn("Animator on " + Quote(object().path()) + ": the controller has no parameter " +
                           Quote(name));
    // A parameter unknown to the controller is stored all the same, and it is kept for a
    // controller bound later.
    params_[name] = value;
    ++transitionInputs_;
    TakeTransitions();
}

// A name that was not set reads as false, so a transition waiting for false passes.
bool Animator::GetBool(const std::string& name) const {
    auto it = params_.find(name);
    return it != params_.end() && it->second;
}

std::string Animator::CurrentState(int layer) const {
    const Layer* l = FindLayer(layer);
    return l && l->clip ? l->state : std::string();
}

float Animator::StateTime(int layer) const {
    const Layer* l = FindLayer(layer);
    return l && l->clip ? l->time : 0.0f;
}

float Animator::NormalizedTime(int layer) const {
    const Layer* l = FindLayer(layer);
    if (!l || !l->clip) return 0;
    // A clip without length counts as complete from the moment it is played.
    if (l->clip->length <= 0) return 1;
    return l->time / l->clip->length;
}

// Looks through all layers. A looping clip plays until its state is left; another clip stops
// counting at its end, although its last frame is still held.
bool Animator::IsPlaying(const std::string& state) const {
    for (const Layer& l : layers_)
        if (l.clip && l.state == state && (l.clip->loop || !l.ended)) return true;
    return false;
}

bool Animator::HasEnded(int layer) const {
    const Layer* l = FindLayer(layer);
    return l && l->clip && l->ended;
}

// Goes through the transitions in their listed order; the first that fits on a layer is taken.
// With "Closed" to "Open" when IsOpen is true, setting the bool in "Closed" plays "Open", and the
// layer's later transitions wait for the next check. A layer without a state is treated as having
// an empty state name.
void Animator::TakeTransitions() {
    EnsureBound();
    // Nothing below runs another component's code, so the controller stays bound throughout.
    const AnimController* keep = bound_.get();
    if (!keep) return;
    if (keep->transitions.empty()) {
        checkedInputs_ = transitionInputs_;  // nothing to take until another controller comes
        return;
    }
    // The same states, flags and parameters as at a check that took nothing take nothing again.
    if (checkedInputs_ == transitionInputs_) return;
    static const std::string kNoState;
    // One transition per layer per check, so a cycle of transitions cannot spin.
    std::vector<int>& taken = takenLayers_;
    taken.clear();
    bool tried = false;
    for (const AnimTransition& t : keep->transitions) {
        if (std::find(taken.begin(), taken.end(), t.layer) != taken.end()) continue;
        const Layer* l = FindLayer(t.layer);
        const std::string& current = l && l->clip ? l->state : kNoState;
        if (t.from != "any" && t.from != current) continue;
        if (!t.parameter.empty() && GetBool(t.parameter) != t.value) continue;
        // An exit-time transition waits until the clip has ended or, if it loops, has come round
        // during the current step.
        if (t.exitTime && !(l && (l->ended || l->wrapped))) continue;
        // Also keeps a transition from "any" from restarting its own target at each check.
        if (t.to == current) continue;
        tried = true;
        // Play raises the counter, and checkedInputs_ is left behind it below, so the next check
        // looks again. A chain from A over B to C thus moves on by one link per check.
        if (Play(t.to, t.layer, 0)) taken.push_back(t.layer);
    }
    // A transition to an unknown state is tried, and reported, at every check.
    if (!tried) checkedInputs_ = transitionInputs_;
}

void Animator::OnAnimate(float dt) {
    EnsureBound();
    if (!bound_) return;
    // Handlers may replace the controller (see Bind); what they retire is let go when the step ends.
    struct Stepping {
        Animator& a;
        // Counted and not just flagged, so that if a handler leads back into OnAnimate, the inner
        // step does not release controllers the outer one still uses. The destructor covers the
        // early returns below as well.
        explicit Stepping(Animator& an) : a(an) { ++a.stepping_; }
        ~Stepping() {
            if (--a.stepping_ == 0) a.retired_.clear();
        }
    } stepping(*this);
    MaybeTakeTransitions();
    const World& w = world();
    // A held pose has only ended clips, which a step leaves as they are.
    const bool held = HeldValid(w);
    if (!held) {
        float step = dt * speed;
        // A negative or NaN step becomes 0, so clips do not run backwards. The layers are still
        // stepped, which lets a new state fire its events at the start time.
        if (!(step > 0)) step = 0;
        const unsigned bindGen = bindGeneration_;
        stepOrder_.clear();
        for (const Layer& l : layers_) stepOrder_.push_back(l.index);
        // By index: an event handler may play a state on a new layer, which waits for the next step.
        for (size_t k = 0, n = stepOrder_.size(); k < n; ++k) {
            // False means that a handler switched off or destroyed the object: no further layer is
            // stepped and no pose is written.
            if (!StepLayer(stepOrder_[k], step)) return;
            if (bindGen != bindGeneration_) break;  // the new controller's states start next step
        }
    }
    // Exit-time transitions see the ends and loops of this step.
    MaybeTakeTransitions();
    // A transition taken just now has raised the counter. The recorded pose then no longer fits,
    // and Apply below builds a new one.
    if (held && heldInputs_ == transitionInputs_) return ApplyHeld(w);  // ended clips do not loop
    for (Layer& l : layers_)
        if (l.wrapped) {
            // The flag lives for one step: StepLayer sets it, the check above reads it, and it is
            // cleared here. Clearing it changes what a check would see, hence the counter.
            l.wrapped = false;
            ++transitionInputs_;
        }
    Apply();
}

// Moves the clip of one layer on and fires the events it passed. Time and flags are stored before
// the first handler runs, so a handler sees the new values and may start another state without
// having it overwritten afterwards. Returns false only when the Animator can no longer be used.
bool Animator::StepLayer(int index, float step) {
    Layer* l = FindLayer(index);
    if (!l || !l->clip) return true;
    // A clip that has ended holds its last frame: a step moves nothing and passes no event.
    if (l->ended && !l->startInclusive) return true;
    const AnimClip& clip = *l->clip;
    // Kept from before the handlers, to tell afterwards whether this playback is still the same
    // one.
    const unsigned gen = l->generation, bindGen = bindGeneration_;

    // Events in (lo, hi], or [lo, hi] when the window starts a playback or a loop. The handlers
    // run after the collection, so one buffer serves every layer.
    std::vector<const AnimEvent*>& due = due_;
    due.clear();
    auto collect = [&](float lo, bool inclusive, float hi) {
        if (clip.events.empty()) return;
        for (const AnimEvent& e : clip.events) {
            // When the playhead goes from 0.5 to 0.6, an event at 0.5 has fired in the step before
            // and is left out, while one at 0.6 fires now and not in the next step. The tolerance
            // is applied alike at both ends, so neither fires twice.
            bool after = inclusive ? e.time >= lo - kEps : e.time > lo + kEps;
            if (after && e.time <= hi + kEps) due.push_back(&e);
        }
    };
    const float len = clip.length;
    const bool inclusive = l->startInclusive;
    l->startInclusive = false;
    if (!(len > 0)) {
        // A clip without length fires its events at 0 once and has ended in the same step.
        if (inclusive) collect(0, true, 0);
        l->time = 0;
        if (!l->ended) ++transitionInputs_;
        l->ended = true;
    } else if (!clip.loop) {
        float t = l->time + step;
        // Snapping to the length makes the held last frame exact and keeps the time from running
        // past the end.
        if (t >= len - kEps) t = len;
        collect(l->time, inclusive, t);
        l->time = t;
        if (t >= len && !l->ended) {
            l->ended = true;
            ++transitionInputs_;
        }
    } else {
        float t = l->time + step;
        if (t < len - kEps) {
            collect(l->time, inclusive, t);
        } else {
            // The step crossed the end, so events are gathered from the rest of this round, then
            // from whole rounds, then from the new start. With length 1, time 0.9 and step 1.3 the
            // windows are (0.9, 1], [0, 1] and [0, 0.2], so an event at 0.1 fires twice and the
            // time ends at 0.2.
            collect(l->time, inclusive, len);
            t -= len;
            for (int wraps = 1; t >= len - kEps; ++wraps) {
                if (wraps >= kMaxWraps) {
                    // Events of the rounds skipped here do not fire; only the position within the
                    // round is kept.
                    t = std::fmod(t, len);
                    break;
                }
                collect(0, true, len);
                t -= len;
            }
            // A playhead just short of the end already counted as a loop, so subtracting the
            // length can leave it slightly below 0.
            t = std::max(t, 0.0f);
            collect(0, true, t);
            if (!l->wrapped) ++transitionInputs_;
            l->wrapped = true;
        }
        l->time = t;
    }

    for (const AnimEvent* e : due) {
        // The event belongs to the clip, which outlives a change of controller in the handler
        // because Bind retires the old controller during a step.
        Fire(*e);
        // The handler may have turned the object off, destroyed it, or started another state.
        if (!Usable()) return false;
        // Looked up again, since playing a state on a new layer inserts into layers_ and can move
        // this one. Events left over from a playback that was replaced are dropped.
        const Layer* now = FindLayer(index);
        if (bindGen != bindGeneration_ || !now || now->generation != gen) break;
    }
    return true;
}

// A call that finds no taker is logged once per operation name until the next Bind, not each time
// the event comes round.
void Animator::Fire(const AnimEvent& ev) {
    if (!CallOnObject(object(), ev.component, ev.op, ev.arg, nullptr) && reported_.insert("op " + ev.op).second)
        world().log().Error("Animator on " + Quote(object().path()) + ": event " + Quote(ev.op) +
                            ": no component " + (ev.component.empty() ? "" : Quote(ev.component) + " ") +
                            "on this object has that operation");
}

void Animator::Apply() {
    // Snapshot first: writing the active flag runs other components' hooks, which may play states
    // or bind another controller (the one posed stays alive until the step ends).
    poses_.clear();
    bool still = true;
    for (const Layer& l : layers_)
        if (l.clip) {
            poses_.emplace_back(l.clip, l.time);
            // A pose can be held only when each playing layer has ended and has had its first
            // step, because a further step would then write the same values.
            still = still && l.ended && !l.startInclusive;
        }
    ApplyPoses(0, 0, still);
}

// Writes the tracks of poses_, starting at track "first" of pose "from". Apply starts at 0, 0;
// ApplyHeld enters in the middle when a write has spoiled its list. With record set, each write is
// also put into held_, to be repeated on later steps without sampling or looking anything up.
void Animator::ApplyPoses(size_t from, size_t first, bool record) {
    const World& w = world();
    const unsigned long long inputs = transitionInputs_, startVersion = w.treeVersion();
    const unsigned startBind = bindGeneration_;
    // Cleared first and set again only at the end, so a list that is partly built does not count
    // as valid.
    heldValid_ = false;
    if (record) {
        held_.clear();
        heldValues_.clear();
        size_t tracks = 0;
        for (auto& pose : poses_) tracks += pose.first->tracks.size();
        heldValues_.reserve(tracks);  // the writes point into it
    }
    for (size_t p = from; p < poses_.size(); ++p) {
        const auto [clip, t] = poses_[p];
        // Looked up again whenever a track's write has changed the tree or bound another controller.
        unsigned long long version = w.treeVersion();
        unsigned bindGen = bindGeneration_;
        const std::vector<TrackTarget>* targets = &Targets(*clip, version);
        for (size_t i = p == from ? first : 0; i < clip->tracks.size(); ++i) {
            if (version != w.treeVersion() || bindGen != bindGeneration_) {
                version = w.treeVersion();
                bindGen = bindGeneration_;
                targets = &Targets(*clip, version);
                // Targets recorded so far may no longer be the right ones. Writing goes on, but
                // the list is given up for this step.
                record = false;
            }
            const AnimTrack& track = clip->tracks[i];
            if (track.keys.empty()) continue;
            const TrackTarget& target = (*targets)[i];
            const AnimKey* k = nullptr;
            // A track without an object has no key to sample, but it still goes to Write, which
            // reports it.
            if (target.object) {
                k = &track.SampleRef(t, scratch_);
                // The next sample overwrites scratch_, so an interpolated value gets a place of
                // its own. A key inside the clip can be pointed to directly.
                if (record && k == &scratch_) k = &heldValues_.emplace_back(scratch_);
            }
            // The pose and track numbers are where ApplyPoses would resume if a write during a
            // later replay changes the tree.
            if (record) held_.push_back({&track, target, k, unsigned(p), unsigned(i)});
            Write(track, target, k);
        }
    }
    // The list is good only if no write changed an input, the tree or the binding, including the
    // last write, which the loop does not test.
    if (record && inputs == transitionInputs_ && startVersion == w.treeVersion() && startBind == bindGeneration_) {
        heldValid_ = true;
        heldTree_ = startVersion;
        heldInputs_ = inputs;
        heldBind_ = startBind;
    }
}

bool Animator::HeldValid(const World& w) const {
    return heldValid_ && heldInputs_ == transitionInputs_ && heldBind_ == bindGeneration_ &&
           heldTree_ == w.treeVersion();
}

void Animator::ApplyHeld(const World& w) {
    // Only Apply refills the list, and no write leads back into it.
    for (const HeldWrite *h = held_.data(), *end = h + held_.size(); h != end; ++h) {
        // A write that changed the tree or the controller: the rest goes the long way, as Apply's would.
        if (heldTree_ != w.treeVersion() || heldBind_ != bindGeneration_) return ApplyPoses(h->pose, h->index, false);
        Write(*h->track, h->target, h->key);
    }
}

// Keeps the objects found for each clip as long as the tree's version stays the same. The result
// refers into targets_, which a lookup for another clip can move and Bind empties, so ApplyPoses
// asks again for each pose and after such changes.
const std::vector<Animator::TrackTarget>& Animator::Targets(const AnimClip& clip, unsigned long long version) {
    for (auto& e : targets_)
        if (e.clip == &clip) {
            if (e.treeVersion != version || e.tracks.size() != clip.tracks.size()) FindTargets(e, version);
            return e.tracks;
        }
    ClipTargets& entry = targets_.emplace_back();
    entry.clip = &clip;
    FindTargets(entry, version);
    return entry.tracks;
}

void Animator::FindTargets(ClipTargets& entry, unsigned long long version) {
    // Components come and go only with changes of the tree, so their fields are kept as well.
    entry.tracks.clear();
    for (const AnimTrack& track : entry.clip->tracks) {
        // An entry is added even when its object is not found, so that entry i always belongs to
        // track i.
        TrackTarget& tt = entry.tracks.emplace_back();
        tt.object = object().Find(track.path);
        if (!tt.object) continue;
        Image* img = tt.object->Get<Image>();
        // An Image takes precedence: on an object with both, the SpriteRenderer is not driven.
        SpriteRenderer* sr = img ? nullptr : tt.object->Get<SpriteRenderer>();
        switch (track.property) {
        case AnimProperty::Color:
        case AnimProperty::Alpha:
            if (img) tt.color = &img->color;
            else if (sr) tt.color = &sr->color;
            else if (auto* tx = tt.object->Get<Text>()) tt.color = &tx->color;
            break;
        case AnimProperty::Sprite:
            if (img) tt.sprite = &img->sprite;
            else if (sr) tt.sprite = &sr->sprite;
            break;
        case AnimProperty::ImageEnabled: tt.image = img; break;
        // The other properties are written through the object itself and need no field.
        default: break;
        }
    }
    entry.treeVersion = version;
}

// Tracks are written on each step, so a broken one would otherwise fill the log. Two tracks with
// the same path and the same problem share one message until the next Bind.
void Animator::Report(const AnimTrack& track, const char* what) {
    if (reported_.insert(track.path + "|" + what).second)
        world().log().Error("Animator on " + Quote(object().path()) + ": track " + Quote(track.path) + " " +
                            AnimPropertyName(track.property) + ": " + what);
}

void Animator::Write(const AnimTrack& track, const TrackTarget& target, const AnimKey* key) {
    Object* o = target.object;
    if (!o) return Report(track, "no such object");
    // The key is null only for a track without an object, and that case has returned above.
    const AnimKey& k = *key;
    switch (track.property) {
    case AnimProperty::Position: o->SetLocalPosition({k.v[0], k.v[1], k.v[2]}); return;
    case AnimProperty::AnchoredPosition:
        // Writing the rectangle of a plain object would turn it into a user-interface object.
        if (!o->hasRect()) return Report(track, "the object has no rectangle");
        o->SetAnchoredPosition({k.v[0], k.v[1]});
        return;
    case AnimProperty::Scale: o->SetLocalScale({k.v[0], k.v[1], k.v[2]}); return;
    case AnimProperty::Rotation: o->SetLocalRotation(k.v[0]); return;
    case AnimProperty::Color:
    case AnimProperty::Alpha:
        if (!target.color) return Report(track, "the object has no Image, SpriteRenderer or Text");
        // Leaves red, green and blue alone. Tracks are written in order, so an alpha track listed
        // after a colour track on the same object replaces only the colour's alpha.
        if (track.property == AnimProperty::Alpha) target.color->a = k.v[0];
        else *target.color = {k.v[0], k.v[1], k.v[2], k.v[3]};
        return;
    case AnimProperty::Sprite:
        if (!target.sprite) return Report(track, "the object has no Image or SpriteRenderer");
        if (*target.sprite != k.s) *target.sprite = k.s;
        return;
    // Switching an object on or off runs other components' hooks, which may change the tree or
    // bind another controller. ApplyPoses and ApplyHeld therefore compare the versions before each
    // write.
    case AnimProperty::Active:
        // Most steps write the flag the object already has.
        if (o->activeSelf() != (k.v[0] != 0)) o->SetActive(k.v[0] != 0);
        return;
    case AnimProperty::ImageEnabled:
        if (target.image) target.image->SetEnabled(k.v[0] != 0);
        else Report(track, "the object has no Image");
        return;
    }
}

// Repeats Validate, as the controller may have been built in code, and then tests each track and
// event against the real objects. A problem that playing would log only when the state is reached
// shows up here without playing it.
std::vector<std::string> Animator::Check() const {
    std::vector<std::string> out;
    // The scene checker puts the file, object path and type in front of each line.
    // No controller is not reported: a bad field value has been reported when it was read, and
    // code may hand one over later.
    std::string where = "controller";
    if (!controller) return out;
    if (!controller->source.empty()) where += " (" + controller->source + ")";
    where += ": ";
    for (auto& p : controller->Validate()) out.push_back(where + p);
    for (auto& [name, clip] : controller->states) {
        std::string sw = where + "state " + Quote(name) + ": ";
        for (size_t ti = 0; ti < clip.tracks.size(); ++ti) {
            const AnimTrack& t = clip.tracks[ti];
            std::string tw = sw + "track " + std::to_string(ti) + " (" + AnimPropertyName(t.property) + "): ";
            Object* target = object().Find(t.path);
            if (!target) {
                out.push_back(tw + "no object " + Quote(t.path) + " below " + Quote(object().path()));
                continue;
            }
            bool img = target->Get<Image>(), sr = target->Get<SpriteRenderer>(), tx = target->Get<Text>();
            std::string on = " on " + Quote(target->path());
            switch (t.property) {
            case AnimProperty::AnchoredPosition:
                if (!target->hasRect()) out.push_back(tw + "no rectangle" + on);
                break;
            case AnimProperty::Color:
            case AnimProperty::Alpha:
                if (!img && !sr && !tx) out.push_back(tw + "no Image, SpriteRenderer or Text" + on);
                break;
            case AnimProperty::Sprite:
                if (!img && !sr) out.push_back(tw + "no Image or SpriteRenderer" + on);
                break;
            case AnimProperty::ImageEnabled:
                if (!img) out.push_back(tw + "no Image" + on);
                break;
            default: break;
            }
        }
        for (size_t ei = 0; ei < clip.events.size(); ++ei) {
            const AnimEvent& e = clip.events[ei];
            std::string ew = sw + "event " + std::to_string(ei) + " (" + Quote(e.op) + " at " + Num(e.time) + "): ";
            const OpInfo* info = nullptr;
            // The first component that has the operation decides. An event that names a component
            // considers only that type.
            for (auto& c : object().components()) {
                if (!e.component.empty() && c->typeName() != e.component) continue;
                if (c->typeInfo())
                    if ((info = c->typeInfo()->op(e.op))) break;
            }
            if (!info) {
                out.push_back(ew + "no component " + (e.component.empty() ? "" : Quote(e.component) + " ") + "on " +
                              Quote(object().path()) + " has the operation " + Quote(e.op));
                continue;
            }
            bool ok = false;
            // Kinds must match exactly, except that a whole number may go to a float operation,
            // because both number slots were filled when the event was made.
            switch (info->arg) {
            case ArgKind::None: ok = e.arg.kind == ArgKind::None; break;
            case ArgKind::Int: ok = e.arg.kind == ArgKind::Int; break;
            case ArgKind::Float: ok = e.arg.kind == ArgKind::Float || e.arg.kind == ArgKind::Int; break;
            case ArgKind::String: ok = e.arg.kind == ArgKind::String; break;
            case ArgKind::Bool: ok = e.arg.kind == ArgKind::Bool; break;
            // An event cannot carry an object, so an operation that needs one is always reported.
            case ArgKind::Object: ok = false; break;
            }
            if (!ok)
                out.push_back(ew + Quote(e.op) + " takes " +
                              (info->arg == ArgKind::None ? std::string("no argument") : ArgKindName(info->arg)) +
                              ", the event gives " +
                              (e.arg.kind == ArgKind::None ? std::string("none") : ArgKindName(e.arg.kind)));
        }
    }
    return out;
}

void RegisterAnimationTypes() {
    // Registering twice would replace the type record live components point at.
    static bool done = false;
    if (done) return;
    done = true;
    // Play is overloaded and its name alone would not pick one version, so the operation "Play" is
    // bound to PlayState.
    Registry::Global()
        .Add<Animator>("Animator")
        .Field("controller", &Animator::controller)
        .Field("speed", &Animator::speed)
        .Op("Play", &Animator::PlayState)
        .Op("SetBoolTrue", &Animator::SetBoolTrue)
        .Op("SetBoolFalse", &Animator::SetBoolFalse)
        .Check(&Animator::Check);
}

}  // namespace eng
