/*
 * Finds sprites, sound clips and fonts that are named but have no file, and reports each as a line
 * of text. Sprites and clips are looked up through callbacks hung on the type registry, which run
 * when a component is checked; fonts are looked up directly. Component types have to be registered
 * before RegisterAssetChecks runs, because a type the registry lacks is passed over and a second
 * call does nothing.
 */
#include "app/asset_check.hpp"

#include <filesystem>

#include "app/game.hpp"
#include "engine/audio_source.hpp"
#include "engine/particles.hpp"
#include "engine/registry.hpp"
#include "engine/sprite.hpp"
#include "engine/ui.hpp"
#include "platform/audio.hpp"
#include "platform/sdl_renderer.hpp"
#include "platform/asset_paths.hpp"
#include "sound/sound_manager.hpp"

namespace app {

namespace fs = std::filesystem;

namespace {

void CheckSprite(const std::string& sprite, const char* field, std::vector<std::string>& out) {
    if (sprite.empty()) return;
    if (plat::FindSpriteFile(AssetRoot(), sprite).empty())
        out.push_back(std::string(field) + ": no sprite \"" + sprite + "\" (sprites/" + sprite + ".svg or .png)");
}

void CheckClip(const std::string& clip, std::vector<std::string>& out) {
    if (!clip.empty() && plat::FindClipFile(plat::DefaultSoundDirs(), clip).empty())
        out.push_back("clip: no sound \"" + clip + "\" (a recipe assets/sounds/" + clip + ".json)");
}

// T must be the class registered under this type name, as the component is cast to it without a
// check.
template <class T>
void AddCheck(const char* type, void (*fn)(const T&, std::vector<std::string>&)) {
    eng::TypeInfo* info = eng::Registry::Global().FindMutable(type);
    if (!info) return;
    // The earlier check is copied before being replaced, then run first, so a type can carry
    // several.
    auto previous = info->check;
    info->check = [previous, fn](const eng::Component& c, std::vector<std::string>& out) {
        if (previous) previous(c, out);
        fn(static_cast<const T&>(c), out);
    };
}

}  // namespace

void RegisterAssetChecks() {
    static bool done = false;
    if (done) return;
    // Without this flag a second call would chain the same checks again and report a missing file
    // twice.
    done = true;
    AddCheck<eng::Image>("Image", [](const eng::Image& i, std::vector<std::string>& out) {
        CheckSprite(i.sprite, "sprite", out);
    });
    AddCheck<eng::SpriteRenderer>("SpriteRenderer", [](const eng::SpriteRenderer& s, std::vector<std::string>& out) {
        CheckSprite(s.sprite, "sprite", out);
    });
    AddCheck<eng::ParticleEmitter>("ParticleEmitter", [](const eng::ParticleEmitter& p, std::vector<std::string>& out) {
        CheckSprite(p.sprite, "sprite", out);
    });
    AddCheck<eng::AudioSource>("AudioSource", [](const eng::AudioSource& a, std::vector<std::string>& out) {
        CheckClip(a.clip, out);
    });
    AddCheck<sound::SceneMusic>("SceneMusic", [](const sound::SceneMusic& m, std::vector<std::string>& out) {
        CheckClip(m.clip, out);
    });
}

std::vector<std::string> StartupAssetProblems() {
    std::vector<std::string> out;
    for (const char* weight : {"Regular", "Bold"}) {
        const std::string bundled = AssetRoot() + "/fonts/TillomedSans-" + weight + ".ttf";
        const std::string system = plat::Assets().fontDir + "/Andika-" + weight + ".ttf";
        // Either file is enough for a weight: with Regular found and Bold in neither place, the
        // result is one message.
        if (!fs::exists(bundled) && !fs::exists(system))
            out.push_back("font " + bundled + " is missing (and so is " + system + "): text will not show");
    }
    return out;
}

}  // namespace app
