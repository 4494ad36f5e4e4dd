// Small helpers the tool components share: the images, animations and particles they switch, and
// the sound-cue player.
#pragma once
#include <string>
#include <vector>

#include "engine/animation.hpp"
#include "engine/object.hpp"
#include "engine/particles.hpp"
#include "engine/trigger.hpp"
#include "engine/ui.hpp"
#include "sound/sound_manager.hpp"
#include "tools/ward_link.hpp"

namespace tools {

inline eng::Image* ImageOf(eng::Object* o) { return o ? o->Get<eng::Image>() : nullptr; }
inline eng::Image* FirstChildImage(eng::Object* o) { return o ? ImageOf(o->child(0)) : nullptr; }
inline void ShowImage(eng::Image* img, bool on) {
    if (img) img->SetEnabled(on);
}
inline void PlayState(eng::Object* o, const std::string& state) {
    if (!o) return;
    if (auto* a = o->Get<eng::Animator>()) a->Play(state);
}
inline void EnableArea(eng::Object* o, bool on) {
    if (!o) return;
    if (auto* a = o->Get<eng::TriggerArea>()) a->SetEnabled(on);
}
// Every emitter on the object and below it: an effect may be built of several.
void PlayParticles(eng::Object* o);
void StopParticles(eng::Object* o);
bool ParticlesPlaying(eng::Object* o);
// Moves the ward's sparkle to a point (keeping its depth) and plays it.
void SparkleAt(eng::Object* sparkle, eng::Vec3 at, bool play = true);
// Shows the ward's items bar with its own image emptied, as every tool does when it starts.
void ShowEmptyItemsBar(WardLink& ward);
// The image whose fill the ward's counting tools write: the one on the bar's first child.
eng::Image* ItemsBarFill(WardLink& ward);

// Calls a cue method when the world has a sound player.
template <class F>
void Cue(const eng::World& world, F method) {
    if (auto* s = sound::SoundManager::Instance(world)) (s->*method)();
}
using SM = sound::SoundManager;

// The nearest ancestor that is a patient template root, and a part of it by name: tools copied from
// their own templates cannot point into the patient they are placed in, so they look it up.
eng::Object* OwnPatient(const eng::Object& tool);
eng::Object* FindOnOwnPatient(const eng::Object& tool, const std::string& name);
// The object and everything below it, parents first, children in order (inactive ones too).
std::vector<eng::Object*> Descendants(eng::Object& root);

}  // namespace tools
