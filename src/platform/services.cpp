#include "platform/services.hpp"

#include <spawn.h>
#include <sys/wait.h>

#include <thread>

#include "platform/log.hpp"

extern char** environ;

namespace plat {

void LoggingAds::RequestInterstitial(std::function<void()> onClosed) {
    ++interstitials_;
    log_.Debug("ads: interstitial requested");
    if (onClosed) onClosed();
}

void LoggingAds::RequestBannerTop() {
    ++banners_;
    log_.Debug("ads: banner at top requested");
}

bool IsSafeUrl(const std::string& url) {
    auto starts = [&](const char* p) { return url.rfind(p, 0) == 0; };
    if (!(starts("https://") || starts("market://"))) return false;
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7f || c == '"' || c == '\'' || c == '`' || c == '\\') return false;
    return true;
}

bool SystemUrlOpener::Open(const std::string& url) {
    if (!IsSafeUrl(url)) {
        log_.Warn("refusing to open address: " + url);
        return false;
    }
    pid_t pid = 0;
    std::string prog = "xdg-open";
    char* argv[] = {prog.data(), const_cast<char*>(url.c_str()), nullptr};
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) {
        log_.Warn("could not start xdg-open for " + url);
        return false;
    }
    // Reaped off the main thread, so the game neither waits for the browser nor leaves a zombie.
    std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
    return true;
}

}  // namespace plat
