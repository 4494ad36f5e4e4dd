// Scenes and templates as JSON data under the asset root.
//
// A scene file:    {"objects": [OBJECT, ...]}
// A template file: {"object": OBJECT}
// OBJECT:          {"name": "Canvas", "tag": "Player", "active": true,
//                   "position": [x, y, z], "rotation": degrees, "scale": [x, y, z] | s,
//                   "rect": {"anchorMin": [x, y], "anchorMax": [x, y], "pivot": [x, y],
//                            "size": [w, h], "anchored": [x, y], "offsetMin": [x, y], "offsetMax": [x, y]},
//                   "components": [{"type": "Image", "enabled": true, FIELD: VALUE, ...}],
//                   "children": [OBJECT, ...],
//                   "template": "templates/Patient.json"}
// An object with "template" is a copy of that template; its own keys override the copy's name,
// tag, active flag, transform and rectangle, and its children are added to the copy's.
// Object references are paths: in a scene from the scene's roots ("Canvas/PopUps/PopUpRate"), in a
// template from the template's root ("" is the root itself, "Head/Eye" a child). A path that starts
// with "^" is looked up in the whole world when the copy is made.
//
// Touch targets: the checker holds every object that takes the pointer (a component of it overrides
// a pointer hook) to at least kMinTouchTarget reference units on the shorter side of its area (its
// raycast images and labels and its pointer trigger areas, with those of the children that pass
// presses up to it). A file lists its deliberate exceptions beside its objects:
//   "smallTargets": [{"path": "Canvas/Keypad/Dot", "reason": "why a child can still hit it"}]
// with paths as written in that file (from its root object's name); a template's list covers its
// copies in every scene.
//
// The scene list, assets/scenes/scenes.json: {"scenes": [{"name": "Splash", "file": "scenes/splash.json"}, ...]};
// a scene's number is its place in the list.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/registry_json.hpp"
#include "engine/world.hpp"

namespace eng {

// 48 dp on a 360 dp wide phone, in units of the 1080-wide reference canvas.
constexpr float kMinTouchTarget = 144;

class SceneData;

// A template's object, inside its parsed file. A file a field names is only checked when the field
// is read, and read into a tree when first used: scenes name templates they may never copy (every
// species, every germ of a game), and a tree costs several times the check.
class TemplateObject {
public:
    // Already read: shared with the file cache, or a live copy's serialisation.
    void Set(std::shared_ptr<const Json> document, const Json* object);
    // Text the quick reader reads, in the template shape.
    void SetText(std::string text);
    const Json& operator*() const { return *get(); }
    const Json* operator->() const { return get(); }
    const Json* get() const;

private:
    mutable std::shared_ptr<const Json> document_;
    mutable const Json* object_ = nullptr;
    mutable std::string text_;
};

struct TemplateData {
    std::string file;   // as named in the data, relative to the asset root
    TemplateObject object;
    SceneData* loader = nullptr;
    // The file's resolved, normalised path: how a copy inside itself is recognised.
    std::string chainKey;
};

class SceneData : public SceneSource {
public:
    explicit SceneData(std::string assetRoot);
    const std::string& assetRoot() const { return root_; }

    // Reads assets/scenes/scenes.json.
    bool LoadSceneList(std::vector<SceneEntry>& out, std::string& err);
    // A scene entry for a file outside the list (fixtures, development).
    SceneEntry EntryForFile(const std::string& path) const;

    bool Prepare(const SceneEntry& scene, std::string& err) override;
    bool Build(World& world, const SceneEntry& scene, std::string& err) override;

    // checkOnly: the file is checked now (every error as when read) and read when first copied.
    Template LoadTemplate(const std::string& file, std::string& err, bool checkOnly = false);
    // Builds a template copy under parent; errors are appended. Activation is left to the caller.
    Object* BuildTemplate(World& world, const Template& t, Object* parent, std::vector<std::string>& errors);

    // Checks every scene in the list and every template under assets/templates, and the given extra
    // files; returns one message per problem.
    std::vector<std::string> CheckAll(const std::vector<std::string>& extraFiles = {});
    std::vector<std::string> CheckFile(const std::string& file);

    // Parses a JSON file (cached). Errors name the file, line and column.
    const Json* LoadJson(const std::string& file, std::string& err);
    std::string Resolve(const std::string& file) const;
    // What fields read from their own files (animation controllers), one per key.
    std::shared_ptr<const void>& Kept(const std::string& key) { return kept_[key]; }

private:
    // The steps of LoadJson: a file's text (full: its resolved path), and its tree, into the cache.
    bool ReadText(const std::string& file, const std::string& full, std::string& text, std::string& err);
    const Json* ParseText(const std::string& file, const std::string& full, const std::string& text,
                          std::string& err);

    std::string root_;
    std::map<std::string, std::shared_ptr<Json>> cache_;
    std::map<std::string, Template> templates_;
    std::map<std::string, std::shared_ptr<const void>> kept_;
};

// Serialises a live object tree (registered fields and structure) as template data.
Json SerializeTree(const Object& root);

}  // namespace eng
