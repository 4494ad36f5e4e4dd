// Addresses the game may open, the advertising stand-in and the debug log switch.
#include <gtest/gtest.h>

#include "platform/log.hpp"
#include "platform/services.hpp"

namespace {

// Runs a table of addresses through the URL check, then gives the opener one address that must be
// refused, and finally exercises the ads object and the log levels. Nothing is observed on screen:
// results are read from return values, from the request counters and from the lines the log
// captures. Each test makes its own log and passes it to the object under test, so expected lines
// can be compared exactly and in order.
TEST(Services, OnlyPlainHttpsAndMarketAddressesWithAHostOpen) {
    struct Row {
        const char* url;
        bool safe;
    } rows[] = {
        {"https://example.org/tillomed", true},
        {"market://details?id=org.example.tillomed", true},
        {"http://example.org/", false},
        {"HTTPS://example.org/", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"https:example.org", false},
        {" https://example.org/", false},
        {"https://example.org/a b", false},
        {"https://example.org/\"$(rm)\"", false},
        {"https://example.org/'x'", false},
        {"https://example.org/`id`", false},
        {"https://example.org/\n--help", false},
        {"https://play.google.com/store/apps/details?id=org.example.tillomed", true},
        {"https://example.org:443/a%20b#top", true},
        {"https://", false},
        {"https:///etc", false},
        {"market://?id=x", false},
        {"https://example.org:/", false},
        {"https://example.org:99999999/", false},
        {"https://user@example.org/", false},
        {"https://example.org/%zz", false},
        {"https://example.org/%2", false},
        {"https://example.org/caf\xc3\xa9", false},
        {"https://example.org/\x80", false},
        {"https://example.org/a;reboot", false},
        {"https://example.org/a|sh", false},
        {"https://example.org/?a=1&b=2", false},
        {"https://example.org/>out", false},
        {"https://example.org/$HOME", false},
        {"https://example.org/<in", false},
        {"--help", false},
        {"", false},
    };
    // EXPECT lets the remaining rows run after a mismatch, and the streamed address tells which
    // row failed.
    for (auto& r : rows) EXPECT_EQ(plat::IsSafeUrl(r.url), r.safe) << r.url;

    plat::Log log;
    log.SetCapture(true);
    log.SetQuiet(true);
    // Only a refused address is passed to Open. The accepted rows go through the check alone, so
    // the test starts no outside program.
    plat::SystemUrlOpener opener(log);
    EXPECT_FALSE(opener.Open("http://example.org/"));
    ASSERT_EQ(log.captured().size(), 1u);
    EXPECT_EQ(log.captured()[0], "warning: refusing to open address: http://example.org/");
}

TEST(Services, AdsLogEachRequestAndCloseAtOnceAndTheLogSwitchSilencesDebugOnly) {
    plat::Log log;
    log.SetCapture(true);
    log.SetQuiet(true);
    plat::LoggingAds ads(log);
    int closed = 0;
    ads.RequestInterstitial([&] { ++closed; });
    ads.RequestInterstitial(nullptr);
    ads.RequestBannerTop();
    // The callback holds a reference to a local and must already have run by now. Two requests
    // with one null callback therefore give closed 1 but interstitials 2.
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(ads.interstitials(), 2);
    EXPECT_EQ(ads.banners(), 1);
    EXPECT_EQ(log.captured(), (std::vector<std::string>{"ads: interstitial requested", "ads: interstitial requested",
                                                        "ads: banner at top requested"}));

    // Without clearing, the three earlier lines would still be in the capture and break the exact
    // comparison below.
    log.ClearCaptured();
    log.SetEnabled(false);
    ads.RequestBannerTop();
    log.Debug("hidden");
    log.Warn("shown");
    log.Error("shown too");
    EXPECT_EQ(ads.banners(), 2);  // still counted, only not logged
    EXPECT_EQ(log.captured(), (std::vector<std::string>{"warning: shown", "error: shown too"}));
}

}  // namespace
