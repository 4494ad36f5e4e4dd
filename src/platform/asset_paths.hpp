// Where the game reads its data: scenes, templates, sprites, animations and sound recipes under
// the asset root, and the font. Found once at start-up, before anything is
// read, so a game copied or installed anywhere finds its own files and never the source tree's.
#pragma once
#include <string>
#include <vector>

namespace plat {

struct AssetPaths {
    std::string root;     // holds scenes/scenes.json
    std::string fontDir;  // Debian's Andika, for a game without its own cut of it under root/fonts
};

// The paths in use. Until SetAssetPaths, the build tree's (what tests and benchmarks read).
const AssetPaths& Assets();
void SetAssetPaths(AssetPaths paths);

// The build tree's paths, compiled in.
AssetPaths BuildTreeAssets();

// Looks for the asset root, in this order: `override` (the --assets option, else the
// TILLOMED_ASSETS environment variable), then <prefix>/share/tillomed beside the running
// executable's <prefix>/bin, then the build tree. An explicit override that holds no assets is an
// error rather than a silent fall-back. Every place looked at goes to `tried`.
bool LocateAssets(const std::string& override, AssetPaths& out, std::vector<std::string>& tried);

}  // namespace plat
