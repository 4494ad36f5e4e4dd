// The JSON side of the registry, for the scene loader and checker: reading and writing registered
// fields, and the contexts that resolve object references and templates while a tree is built.
#pragma once
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "engine/registry.hpp"

namespace eng {

using Json = nlohmann::json;

// Deepest nesting of arrays and objects accepted in data files: printing and copying JSON recurse.
constexpr size_t kMaxJsonDepth = 256;
// The offset of the first bracket in text that opens a level deeper than limit, or npos.
size_t JsonTooDeep(std::string_view text, size_t limit);
// Reads well-formed JSON nested at most depthLimit deep into out, to the very value the library's
// parser gives (number kinds and the last of repeated keys included), in a fraction of its time:
// scenes and templates are read while a visit plays. False, with out unspecified, for malformed
// text and for what it leaves to the library (\u escapes, whole numbers of 20 digits or more): the
// caller then asks the library, for the value or for its message.
bool ParseJsonQuick(std::string_view text, size_t depthLimit, Json& out);
// True exactly when ParseJsonQuick reads text, at a fraction of its cost since nothing is built;
// templateShape then tells whether the value is an object whose "object" key holds an object.
bool SkimJsonQuick(std::string_view text, size_t depthLimit, bool& templateShape);
// Numbers from data files: false when j is not a number or its value does not fit (a float beyond
// the float range, an int that is not whole or beyond the int range).
bool JsonToFloat(const Json& j, float& out);
bool JsonToInt(const Json& j, int& out);
// "#rrggbb", "#rrggbbaa" or [r, g, b(, a)] in 0..1.
bool ParseColor(const Json& j, Color& out, std::string& err);

// Reads field values and defers object references until the whole tree exists (two-phase build).
class LoadContext {
public:
    virtual ~LoadContext() = default;
    // Queues a path to resolve; the callback gets the object (nullptr for an explicit null) or
    // reports through err.
    virtual void Defer(std::string path, std::function<bool(Object*, std::string& err)> set) = 0;
    virtual Template LoadTemplate(const std::string& file, std::string& err) = 0;
    // What a field read from a data file, kept under key for every later field that names the file,
    // for as long as the scene data that builds; null when nothing is kept (the file is read again).
    virtual std::shared_ptr<const void>* Kept(const std::string& key) {
        (void)key;
        return nullptr;
    }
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

// The codec of a field type that reads and writes its own JSON (FieldType::Kind::Custom).
struct CustomFieldCodec {
    bool (*read)(void* field, const Json& j, LoadContext& ctx, std::string& err);
    Json (*write)(const void* field, SaveContext& ctx);
};

// Reads a registered field of c from j; object references are set once the context resolves them.
bool ReadField(const FieldInfo& f, Component& c, const Json& j, LoadContext& ctx, std::string& err);
Json WriteField(const FieldInfo& f, const Component& c, SaveContext& ctx);

}  // namespace eng
