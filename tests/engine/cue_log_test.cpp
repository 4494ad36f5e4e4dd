// The cue log answers "was it played since?" exactly over a run of any length, in bounded space.
#include <gtest/gtest.h>

#include "engine/cue_log.hpp"

namespace {

TEST(CueLog, CountsAndPlacesStayExactWhileOnlyTheLatestNamesAreKept) {
    eng::CueLog log;
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(log.Since(0, 20).empty());
    log.push_back("PlayBellSound");
    const uint64_t mark = log.total();
    for (int i = 0; i < 100000; ++i) log.push_back(i % 2 ? "PlayButtonSound" : "PlayCatSound");
    log.push_back("PlaySpraySound");
    EXPECT_EQ(log.total(), 100002u);
    EXPECT_EQ(log.Count("PlayButtonSound"), 50000u);
    EXPECT_EQ(log.Count("PlayBellSound"), 1u);
    EXPECT_EQ(log.Count("PlayNothing"), 0u);
    // The bell came before the mark, long out of the ring, and is still known as such.
    EXPECT_FALSE(log.PlayedSince("PlayBellSound", mark));
    EXPECT_TRUE(log.PlayedSince("PlayBellSound", 0));
    EXPECT_TRUE(log.PlayedSince("PlaySpraySound", mark));
    auto recent = log.Since(mark, 1000);
    EXPECT_EQ(recent.size(), eng::CueLog::kRecent);
    EXPECT_EQ(recent.back(), "PlaySpraySound");
    EXPECT_EQ(log.Since(log.total() - 2, 20), (std::vector<std::string>{"PlayButtonSound", "PlaySpraySound"}));
}

}  // namespace
