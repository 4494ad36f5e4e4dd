#include "arcade/timer.hpp"

#include <algorithm>

#include "arcade/arcade_util.hpp"
#include "arcade/match_it.hpp"
#include "arcade/memory_game.hpp"
#include "arcade/whack_a_mole.hpp"
#include "engine/ui.hpp"
#include "engine/world.hpp"

namespace arcade {

namespace {
struct TimerShared {
    eng::Ref<Timer> instance;
};
// Below this many seconds the label is red and beats.
constexpr float kHurrySeconds = 5;
}  // namespace

Timer* Timer::instance(eng::World& world) {
    auto* s = world.FindSlot<TimerShared>();
    return s ? s->instance.get() : nullptr;
}

void Timer::OnCreate() {
    timer = object().Get<eng::Text>();
    gameoverCalled = false;
    gamePaused = true;
    // The managers sit before the timer in their scenes, so they exist by now.
    const std::string& scene = world().currentSceneName();
    if (scene == "MemoryGame") {
        if (auto* m = MemoryGameManager::instance(world())) seconds = m->startingTime;
    } else if (scene == "WhackAMole") {
        if (auto* m = WhackAMoleManager::instance(world())) seconds = m->startingTime;
    } else if (scene == "MatchIt") {
        if (auto* m = MatchItManager::instance(world())) seconds = m->startingTime;
    }
    if (timer) timer->SetText(FloatText(seconds) + ":00");
    world().Slot<TimerShared>().instance = this;
}

void Timer::AddTime(float sec) { seconds = std::max(seconds + sec, 0.0f); }

void Timer::OnFrame() {
    if (gamePaused) return;
    if (miliseconds <= 0) {
        if (seconds <= 0) {
            minutes -= 1;
            seconds = 59;
        } else {
            seconds -= 1;
        }
        miliseconds = 100;
    }
    miliseconds -= world().deltaTime() * 100;
    secondsString = (seconds < 10 ? "0" : "") + FloatText(seconds);
    eng::Text* label = timer.get();
    if (label) {
        float a = label->color.a;
        label->color = seconds < kHurrySeconds ? eng::Color{1, 0, 0, a} : eng::Color{1, 1, 1, a};
    }
    Beat();
    // The last subtraction of a second can take the hundredths a little below 0 for a frame; the
    // display shows 00 rather than a minus sign.
    int ms = std::max(0, static_cast<int>(miliseconds));
    milisecondsString = (miliseconds < 10 ? "0" : "") + std::to_string(ms);
    if (minutes >= 0) {
        if (label) label->SetText(secondsString + ":" + milisecondsString);
        return;
    }
    if (label) label->SetText("0:00");
    if (!gameoverCalled) {
        gameoverCalled = true;
        gamePaused = true;
        Cue(world(), &SM::PlayGameOverSound);
        ShowPopUp(world(), gameOverPanel.get());
    }
}

// Red alone does not tell a child the time is nearly up: the label also swells once a second.
void Timer::Beat() {
    float s = 1;
    if (seconds < kHurrySeconds && minutes >= 0) s = 1 + 0.18f * std::clamp(miliseconds / 100.0f, 0.0f, 1.0f);
    object().SetLocalScale({s, s, 1});
}

std::vector<std::string> Timer::Check() const {
    std::vector<std::string> out;
    if (!object().Get<eng::Text>()) out.push_back("needs a Text on its own object");
    if (!gameOverPanel) out.push_back("field \"gameOverPanel\": not set");
    return out;
}

}  // namespace arcade
