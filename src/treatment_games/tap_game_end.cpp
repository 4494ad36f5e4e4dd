/*
 * Gives the games their common ending and the single step of their bars. Nothing is remembered
 * here between calls, so running the ending once per game is up to the callers.
 */
#include "treatment_games/tap_game_end.hpp"

#include "engine/component.hpp"
#include "engine/ui.hpp"
#include "engine/world.hpp"
#include "tools/tool_util.hpp"
#include "tools/ward_link.hpp"

namespace games {

void PlayGameSuccess(eng::Component& game, eng::Object* ownBurst) {
    tools::Cue(game.world(), &tools::SM::PlaySuccessParticleSound);
    if (tools::WardLink* ward = tools::Ward(game.world()))
        tools::PlayParticles(ward->wardObject(tools::WardObject::SuccessParticle));
    tools::PlayParticles(ownBurst);
}

void HandBackToWard(tools::WardLink* ward) {
    if (!ward) return;
    ward->ShowDoctorMenu();
    ward->FinishedUsingItem();
}

// With a target of 0.1 and a step of 0.02, a bar at 0.08 moves to 0.10 and the next call returns
// false. The step is not cut at the target, so a coarse one can overshoot it.
bool StepTowards(eng::Image& bar, float target, float step) {
    if (bar.fillAmount < target - 0.01f) {
        bar.fillAmount += step;
        return true;
    }
    return false;
}

void CheckBar(const eng::Ref<eng::Image>& bar, float fillSpeed, std::vector<std::string>& out) {
    if (!bar) out.push_back("field \"progressBar\": not set (the game's own bar)");
    // A step of zero never reaches the target, so the win would never come.
    if (!(fillSpeed > 0) || fillSpeed > 1)
        out.push_back("field \"progressBarFillSpeed\": must be above 0 and at most 1");
}

}  // namespace games
