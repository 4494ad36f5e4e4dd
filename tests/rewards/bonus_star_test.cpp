// The bonus star countdown in the real map scene: what a start and a resume take off the counter,
// the store values it will not trust, and a press while it counts.
#include <gtest/gtest.h>

#include <optional>

#include "app/game.hpp"
#include "core/keys.hpp"
#include "engine/animation.hpp"
#include "engine/ui.hpp"
#include "platform/device.hpp"
#include "platform/store.hpp"
#include "rewards/time_reward.hpp"

namespace {

namespace keys = core::keys;
using plat::DateTime;

const char* kLabel = "BonusStarButton//AnimationHolder/TextHolderImage/TimeLeftText";

// The map on its own, with a store and a device clock set up before it starts.
struct Map {
    app::Game game{[] {
        app::Options o;
        o.headless = true;
        o.seed = 1;
        o.scene = "HospitalSelect";
        return o;
    }()};
    explicit Map(DateTime now, void (*fill)(plat::Store&) = nullptr) {
        game.log().SetQuiet(true);
        game.log().SetCapture(true);
        if (fill) fill(game.store());
        game.manualClock()->Set(now);
        EXPECT_TRUE(game.OpenDevice());
        EXPECT_TRUE(game.Launch());
        game.Step();
    }
    rewards::CountdownState& state() { return rewards::Countdown(game.world()); }
    std::string label() { return game.world().Find(kLabel)->Get<eng::Text>()->text; }
    void Inject(plat::DeviceEvent::Kind k) {
        game.device().Inject({k, 0, 0});
        game.Step();
    }
    int Warnings() {
        int n = 0;
        for (auto& l : game.log().captured()) n += l.rfind("warning: countdown:", 0) == 0;
        return n;
    }
};

const DateTime kNow{2026, 1, 1, 12, 30, 0};

TEST(BonusStar, AStartTakesTheTimeAwayOffTheStoredCounter) {
    struct Row {
        const char* what;
        std::optional<float> counter;
        const char* quit;
        const char* label;  // after the first frame
        int elapsed;        // UkupnoSekundi
    } rows[] = {
        {"30 minutes away with 50 left", 3000, "Thursday, 01 January 2026 12:00:00", "Time left \n00:20:00", 1800},
        {"the other stored form", 3000, "01/01/2026 12:00:00", "Time left \n00:20:00", 1800},
        {"three hours away", 3000, "Thursday, 01 January 2026 09:30:00", "Collect", 10800},
        {"the clock set back a day", 3000, "Friday, 02 January 2026 12:30:00", "Time left \n00:50:00", 0},
        {"a time that cannot be read", 3000, "Donnerstag, 1. Januar 2026 12:00:00", "Time left \n00:50:00", 0},
        {"a counter below 0 is 0", -50, "Thursday, 01 January 2026 12:30:00", "Collect", 0},
        {"a counter above two hours is two hours", 1e9f, "Thursday, 01 January 2026 12:30:00", "Time left \n02:00:00", 0},
        // A pause time without a counter beside it (the daily panel's, on a first run) is a first run.
        {"no counter", std::nullopt, "01/01/2026 12:00:00", "Time left \n02:00:00", 0},
    };
    for (auto& r : rows) {
        SCOPED_TRACE(r.what);
        static Row current;
        current = r;
        Map m(kNow, [](plat::Store& s) {
            if (current.counter) s.SetFloat(keys::VremeBrojaca, *current.counter);
            s.SetString(keys::VremeQuit, current.quit);
            s.SetInt(keys::ProveriVreme, 1);
        });
        EXPECT_EQ(m.label(), r.label);
        EXPECT_EQ(m.state().UkupnoSekundi, r.elapsed);
        EXPECT_EQ(m.state().PokupiTimeNagradu, std::string(r.label) == "Collect");
        // Only the unreadable time is worth a line, and only one.
        EXPECT_EQ(m.Warnings(), std::string(r.quit).rfind("Donnerstag", 0) == 0 ? 1 : 0);
    }
}

TEST(BonusStar, AResumeTakesTheTimeAwayAndAPressWhileCountingGivesNothing) {
    Map m(kNow);
    ASSERT_EQ(m.label(), "Time left \n02:00:00");
    m.state().VremeBrojaca = m.state().rewardVremeBrojaca = 3000;
    m.Inject(plat::DeviceEvent::Kind::Pause);
    EXPECT_EQ(m.game.store().GetFloat(keys::VremeBrojaca), 3000);
    EXPECT_EQ(m.game.store().GetString(keys::VremeQuit), "Thursday, 01 January 2026 12:30:00");
    // Frames while in the background count nothing: the clock counts the time away.
    for (int i = 0; i < 60; ++i) m.game.Step();
    m.game.manualClock()->Set({2026, 1, 1, 13, 0, 0});
    m.Inject(plat::DeviceEvent::Kind::Resume);
    EXPECT_EQ(m.state().UkupnoSekundi, 1800);
    EXPECT_NEAR(m.state().VremeBrojaca, 1200, 0.05f);
    m.game.Step();
    EXPECT_EQ(m.label(), "Time left \n00:19:59");

    // A press on the counting button: the clock shakes, no star, no change.
    eng::Object* button = m.game.world().Find("BonusStarButton");
    EXPECT_FALSE(button->Get<eng::Button>()->IsClickable());
    eng::Vec2 at = m.game.world().WorldToScreen(button->position());
    m.game.device().Inject({plat::DeviceEvent::Kind::PointerDown, at.x, at.y});
    m.game.Step();
    m.game.device().Inject({plat::DeviceEvent::Kind::PointerUp, at.x, at.y});
    m.game.Step();
    EXPECT_EQ(button->child(0)->Get<eng::Animator>()->CurrentState(), "TimeRewardNudge");
    EXPECT_FALSE(m.game.store().Has(keys::StarsNumber));
    EXPECT_FALSE(m.state().PokupiTimeNagradu);
    EXPECT_EQ(m.label(), "Time left \n00:19:59");
}

}  // namespace
