// What the treatment games share at their end (the success cue and bursts, the hand-back to the
// ward) and what the three tapping games (ear bacteria, mouth bacteria, crane) share on their bars:
// the glide of a game's own progress bar.
#pragma once
#include <vector>
#include <string>

#include "engine/object.hpp"
#include "engine/ref.hpp"
#include "tools/ward_link.hpp"

namespace eng {
class Component;
class Image;
}  // namespace eng

namespace games {

// The success cue, the ward's success effect and the screen's own burst: the ward's effect lies on
// the treatment room, which this screen hides, so a game screen carries a burst of its own.
void PlayGameSuccess(eng::Component& game, eng::Object* ownBurst);

// The treatment room again, then the item is finished. The games call it once per game.
void HandBackToWard(tools::WardLink* ward);

// One step of a game's bar: true while the fill is still below the share that `points` earns
// (within 0.01), after adding `step` to it. The caller waits 0.02 s between steps.
bool StepTowards(eng::Image& bar, float target, float step);

// Checks the scenes of the three games share: a bar and a usable fill step.
void CheckBar(const eng::Ref<eng::Image>& bar, float fillSpeed, std::vector<std::string>& out);

// The item row of a game shown as a screen of its own and started by its manager's StartGame.
template <class Game>
void RegisterTapGameRow(const std::string& itemName, const std::string& managerType) {
    tools::ItemStarter row;
    row.screen = true;
    row.start = [](eng::Object& item, tools::WardLink&) {
        if (auto* g = item.Get<Game>()) g->StartGame();
    };
    row.check = [managerType](const eng::Object& item) -> std::vector<std::string> {
        if (item.Get<Game>()) return {};
        return {"needs a " + managerType};
    };
    tools::RegisterItemStarter(itemName, row);
}

}  // namespace games
