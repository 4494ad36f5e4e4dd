#include "platform/services.hpp"

#include <spawn.h>
#include <sys/wait.h>

#include <cctype>
#include <cstring>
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
    std::string rest;
    if (url.rfind("https://", 0) == 0)
        rest = url.substr(8);
    else if (url.rfind("market://", 0) == 0)
        rest = url.substr(9);
    else
        return false;
    // A host of letters, digits, dots and dashes (no user part, which can make one address look like
    // another), and an optional port.
    size_t end = rest.find_first_of("/?#");
    std::string authority = rest.substr(0, end), host = authority, port;
    if (size_t colon = authority.find(':'); colon != std::string::npos) {
        host = authority.substr(0, colon);
        port = authority.substr(colon + 1);
        if (port.empty() || port.size() > 5) return false;
        for (unsigned char c : port)
            if (!std::isdigit(c)) return false;
    }
    if (host.empty()) return false;
    for (unsigned char c : host)
        if (!(std::isalnum(c) || c == '-' || c == '.')) return false;
    // xdg-open is a shell script that hands the address on to other programs: only characters RFC
    // 3986 allows, and of those none that a shell gives a meaning to (! $ & ' ( ) * ;).
    auto hex = [](unsigned char c) { return std::isxdigit(c) != 0; };
    for (size_t i = end == std::string::npos ? rest.size() : end; i < rest.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(rest[i]);
        if (c == '%') {
            if (i + 2 >= rest.size() || !hex(static_cast<unsigned char>(rest[i + 1])) ||
                !hex(static_cast<unsigned char>(rest[i + 2])))
                return false;
            i += 2;
            continue;
        }
        if (c >= 0x80 || !(std::isalnum(c) || std::strchr("-._~:/?#@+,=", c))) return false;
    }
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
