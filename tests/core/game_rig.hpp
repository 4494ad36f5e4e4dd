// The real game, headless, on the real scenes: for tests that need the whole flow (splash, menus,
// sound player) but want to look inside components rather than only at script output.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "app/game.hpp"
#include "engine/object.hpp"
#include "engine/ui.hpp"
#include "platform/device.hpp"
#include "engine/world.hpp"

namespace coretest {

class GameRig {
public:
    explicit GameRig(std::string scene = "") {
        app::Options o;
        o.headless = true;
        o.seed = 1;
        o.scene = std::move(scene);
        game_ = std::make_unique<app::Game>(o);
        game_->log().SetQuiet(true);
        game_->log().SetCapture(true);
        EXPECT_TRUE(game_->OpenDevice());
        EXPECT_TRUE(game_->Launch());
    }
    app::Game& game() { return *game_; }
    eng::World& world() { return game_->world(); }
    plat::Store& store() { return game_->store(); }

    void Seconds(float s) {
        int n = int(s / game_->frameTime() + 0.5f);
        for (int i = 0; i < n; ++i) game_->Step();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) game_->Step();
    }
    // From a fresh launch to the main menu (the splash takes about a second).
    void ToMainMenu() {
        Seconds(1.2f);
        ASSERT_EQ(world().currentSceneName(), "MainScene");
    }
    eng::Object* Find(const std::string& target) {
        eng::Object* o = world().Find(target);
        if (!o) ADD_FAILURE() << "no object " << target;
        return o;
    }
    template <class T>
    T* Get(const std::string& target) {
        eng::Object* o = Find(target);
        T* t = o ? o->Get<T>() : nullptr;
        if (o && !t) ADD_FAILURE() << target << " has no such component";
        return t;
    }
    // Clicks the button on the target as a tap would.
    void Click(const std::string& target);
    void Back() { world().device()->Inject({plat::DeviceEvent::Kind::Back}); }
    void Restart() { game_->Restart(); }

private:
    std::unique_ptr<app::Game> game_;
};

inline void GameRig::Click(const std::string& target) {
    if (auto* b = Get<eng::Button>(target)) b->Click();
}

}  // namespace coretest
