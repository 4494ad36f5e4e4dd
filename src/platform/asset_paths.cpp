/*
 * Finds the directory that holds the asset files and keeps the paths in use. LocateAssets only
 * reports what it finds; Assets returns the build-tree paths until a caller passes others to
 * SetAssetPaths.
 */
#include "platform/asset_paths.hpp"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#ifndef TILLOMED_ASSET_DIR
#define TILLOMED_ASSET_DIR "assets"
#endif
#ifndef TILLOMED_FONT_DIR
#define TILLOMED_FONT_DIR "/usr/share/fonts/truetype/andika"
#endif

namespace fs = std::filesystem;

namespace plat {

namespace {

AssetPaths& Current() {
    static AssetPaths paths = BuildTreeAssets();
    return paths;
}

// One known file stands for the whole directory; an error while looking counts as not there.
bool HoldsAssets(const fs::path& root) {
    std::error_code ec;
    return fs::is_regular_file(root / "scenes" / "scenes.json", ec);
}

AssetPaths Installed(const fs::path& root) { return {root.string(), TILLOMED_FONT_DIR}; }

// Drops the file name and the directory around it, so /opt/x/bin/app gives /opt/x. Empty if the
// link cannot be read.
fs::path ExecutablePrefix() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty()) return {};
    return exe.parent_path().parent_path();
}

}  // namespace

const AssetPaths& Assets() { return Current(); }

void SetAssetPaths(AssetPaths paths) { Current() = std::move(paths); }

AssetPaths BuildTreeAssets() { return {TILLOMED_ASSET_DIR, TILLOMED_FONT_DIR}; }

// out is written only on success, while tried gains each root in the order looked at, found or
// not.
bool LocateAssets(const std::string& override, AssetPaths& out, std::vector<std::string>& tried) {
    std::string chosen = override;
    if (chosen.empty())
        if (const char* env = std::getenv("TILLOMED_ASSETS"); env && *env) chosen = env;
    if (!chosen.empty()) {
        std::error_code ec;
        fs::path root = fs::absolute(chosen, ec);
        tried.push_back(root.string());
        // A directory named by the caller or the environment is final: if it lacks the assets, the
        // installed and build-tree places are not tried.
        if (!HoldsAssets(root)) return false;
        out = Installed(root);
        return true;
    }
    if (fs::path prefix = ExecutablePrefix(); !prefix.empty()) {
        fs::path root = prefix / "share" / "tillomed";
        tried.push_back(root.string());
        if (HoldsAssets(root)) {
            out = Installed(root);
            return true;
        }
    }
    AssetPaths build = BuildTreeAssets();
    tried.push_back(build.root);
    if (HoldsAssets(build.root)) {
        out = build;
        return true;
    }
    return false;
}

}  // namespace plat
