// The grown-ups' gate in front of every address the game opens: its question comes from the world's
// seed, only the right answer opens anything, every other way out opens nothing, and it stores nothing.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "../engine/test_world.hpp"
#include "core/grown_ups_gate.hpp"
#include "core/menu.hpp"
#include "engine/ui.hpp"
#include "game_rig.hpp"
#include "platform/services.hpp"
#include "platform/store.hpp"

using coretest::GameRig;
using core::GrownUpsGate;

namespace {

const char* kGate = "Canvas/PopUps/PopUpGrownUps";
const std::string kAddress = "https://example.org/tillomed";

std::string Key(int d) { return std::string(kGate) + "/AnimationHolder/Body/ContentHolder/Keypad/Key" + std::to_string(d); }

// Goes through the keypad's buttons in the order of the question, so it also tests their wiring.
// The digits must be 1 to 9, as there is no other key to find.
void Answer(GameRig& rig, const GrownUpsGate::Question& q) {
    for (int d : q) rig.Click(Key(d));
}

// The question with its first digit changed.
GrownUpsGate::Question Wrong(GrownUpsGate::Question q) {
    // 1 to 8 go up by one and 9 becomes 1, so the digit differs from before and is still on the
    // keypad.
    q[0] = q[0] % 9 + 1;
    return q;
}

}  // namespace

TEST(AppGate, TheQuestionComesFromTheWorldsSeedAndUsesEveryKey) {
    coretest::TestWorld a, b, c;
    a.world.random().Seed(7);
    b.world.random().Seed(7);
    c.world.random().Seed(8);
    std::set<GrownUpsGate::Question> seen;
    std::set<int> digits[GrownUpsGate::kDigits];
    bool otherSeedDiffers = false;
    // a and b must be drawn equally often, since each draw moves its world's random numbers on;
    // one extra draw on either side would break the match.
    for (int i = 0; i < 300; ++i) {
        GrownUpsGate::Question q = GrownUpsGate::Draw(a.world);
        ASSERT_EQ(q, GrownUpsGate::Draw(b.world)) << "the same seed asks the same questions";
        otherSeedDiffers = otherSeedDiffers || q != GrownUpsGate::Draw(c.world);
        seen.insert(q);
        // Each position collects its own digits, so a key that never came up in just one of them
        // would show below.
        for (int k = 0; k < GrownUpsGate::kDigits; ++k) digits[k].insert(q[size_t(k)]);
    }
    EXPECT_TRUE(otherSeedDiffers);
    EXPECT_GT(seen.size(), 200u) << "a new question each time (300 draws of 729 give about 246 kinds)";
    for (auto& d : digits) EXPECT_EQ(d, (std::set<int>{1, 2, 3, 4, 5, 6, 7, 8, 9})) << "only digits on the keypad";
    EXPECT_EQ(GrownUpsGate::Words({7, 2, 9}), "seven, two, nine");
    EXPECT_EQ(GrownUpsGate::Words({1, 1, 8}), "one, one, eight");
}

TEST(AppGate, OnlyTheRightAnswerOpensTheAddressAndNothingIsStored) {
    struct Case {
        const char* name;
        std::function<void(GameRig&, GrownUpsGate&)> act;
        bool opens;
    };
    const std::string closeButton = std::string(kGate) + "/AnimationHolder/Body/CloseButton";
    const Case cases[] = {
        {"right answer", [](GameRig& rig, GrownUpsGate& g) { Answer(rig, g.question()); }, true},
        {"wrong answer", [](GameRig& rig, GrownUpsGate& g) { Answer(rig, Wrong(g.question())); }, false},
        {"right digits in another order",
         [](GameRig& rig, GrownUpsGate& g) {
             auto q = g.question();
             std::swap(q[0], q[2]);
             // A question such as 4, 2, 4 reads the same after the swap and would be the right
             // answer, so its first digit is changed instead.
             if (q == g.question()) q = Wrong(q);
             Answer(rig, q);
         },
         false},
        {"close button", [&](GameRig& rig, GrownUpsGate&) { rig.Click(closeButton); }, false},
        {"back key once fully open", [](GameRig& rig, GrownUpsGate&) { rig.Seconds(1.3f); rig.Back(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameRig rig;
        rig.ToMainMenu();
        // The whole store is copied, so a single new or changed key would show at the end.
        const auto before = rig.store().All();
        int done = 0;
        ASSERT_TRUE(core::AskGrownUpsToOpen(rig.world(), kAddress, [&] { ++done; }));
        EXPECT_FALSE(core::AskGrownUpsToOpen(rig.world(), kAddress)) << "one question at a time";
        auto* gate = rig.Get<GrownUpsGate>(kGate);
        ASSERT_TRUE(gate);
        rig.Seconds(0.6f);
        EXPECT_TRUE(rig.Find(kGate)->activeSelf());
        EXPECT_EQ(rig.Get<eng::Text>(std::string(kGate) + "/AnimationHolder/Body/ContentHolder/Words")->text,
                  GrownUpsGate::Words(gate->question()));
        c.act(rig, *gate);
        rig.Seconds(0.5f);
        // The gate takes 1.2 s to close and is 0.5 s into it. These presses must neither open the
        // address nor run the callback a second time.
        for (int d = 1; d <= 9; ++d) rig.Click(Key(d));  // taps while it closes count for nothing
        rig.Seconds(1.3f);
        const auto& opened = rig.game().recordedUrls()->opened;
        EXPECT_EQ(opened, c.opens ? std::vector<std::string>{kAddress} : std::vector<std::string>{});
        // The callback runs once however the question ends, opened or not, so a caller can go on
        // from it.
        EXPECT_EQ(done, 1);
        EXPECT_FALSE(rig.Find(kGate)->activeSelf());
        EXPECT_FALSE(gate->asking());
        EXPECT_EQ(rig.store().All(), before);
    }
}

TEST(AppGate, WithoutAGateInTheSceneNothingOpens) {
    GameRig rig;
    rig.ToMainMenu();
    rig.world().Destroy(*rig.Find(kGate));
    rig.Frames(1);
    int done = 0;
    // With no gate the request is refused and the callback is not run; the false result is what
    // tells the caller.
    EXPECT_FALSE(core::AskGrownUpsToOpen(rig.world(), kAddress, [&] { ++done; }));
    rig.Seconds(1);
    EXPECT_TRUE(rig.game().recordedUrls()->opened.empty());
    EXPECT_EQ(done, 0);
}
