// The outside services the game reaches through the platform: advertising and opening addresses.
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace plat {

class Log;

class Ads {
public:
    virtual ~Ads() = default;
    // Never blocks; onClosed runs later (or at once) on the main thread.
    virtual void RequestInterstitial(std::function<void()> onClosed) = 0;
    virtual void RequestBannerTop() = 0;
};

// Shows nothing: logs each request and reports the interstitial closed at once.
class LoggingAds : public Ads {
public:
    explicit LoggingAds(Log& log) : log_(log) {}
    void RequestInterstitial(std::function<void()> onClosed) override;
    void RequestBannerTop() override;
    int interstitials() const { return interstitials_; }
    int banners() const { return banners_; }

private:
    Log& log_;
    int interstitials_ = 0;
    int banners_ = 0;
};

class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    virtual bool Open(const std::string& url) = 0;
};

// Opens with xdg-open through posix_spawnp (an argument list, no shell), after checking the address
// is a plain https or market address.
class SystemUrlOpener : public UrlOpener {
public:
    explicit SystemUrlOpener(Log& log) : log_(log) {}
    bool Open(const std::string& url) override;

private:
    Log& log_;
};

// Records addresses instead of opening them (headless runs and tests).
class RecordingUrlOpener : public UrlOpener {
public:
    bool Open(const std::string& url) override { opened.push_back(url); return true; }
    std::vector<std::string> opened;
};

// An https:// or market:// address with a host, made only of the characters RFC 3986 allows less
// those a shell reads as its own (! $ & ' ( ) * ;); percent escapes are well formed.
bool IsSafeUrl(const std::string& url);

}  // namespace plat
