// Small helpers the arcade games share: the menu manager on "Canvas" that shows their pop-ups, the
// sound cues, and how their numbers and pictures are compared and shown.
#pragma once
#include <string>

#include "engine/component.hpp"
#include "sound/sound_manager.hpp"

namespace eng {
class World;
class Object;
}

namespace arcade {

using SM = sound::SoundManager;

// Opens a pop-up through the scene's menu manager (on "Canvas"); nothing when there is none.
void ShowPopUp(eng::World& world, eng::Object* popup);
// Whether the scene's menu manager has a pop-up open (or still closing).
bool PopUpOpen(eng::World& world);
// Whether that pop-up has finished opening (the back key closes only such a one).
bool PopUpFullyOpen(eng::World& world);

template <class F>
void Cue(eng::World& world, F method) {
    if (auto* s = SM::Instance(world)) (s->*method)();
}

// A float as a person writes it: whole numbers without a point ("60"), others as short as exact.
std::string FloatText(float v);
// Pictures are the same when their sprites have the same name; an empty sprite matches nothing.
inline bool SamePicture(const std::string& a, const std::string& b) { return !a.empty() && a == b; }

}  // namespace arcade
