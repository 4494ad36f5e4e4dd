/*
 * Plays effects and music through audio sources wired to fields, and applies two stored switches
 * by muting those sources. On creation the player puts itself into the world's SoundState, reads
 * the switches and mutes what is off; other code then reaches it through Instance. The generated
 * cue methods pass through Cue, while scene loads choose the music track by scene number. The
 * settings component flips the switches in the same SoundState, mutes or unmutes through the
 * player and saves, and a scene's own tune replaces the clip on the menu-music source.
 */
#include "sound/sound_manager.hpp"

#include <algorithm>
#include <variant>

#include "sound/keys.hpp"
#include "engine/object.hpp"
#include "engine/registry.hpp"
#include "engine/ui.hpp"
#include "engine/world.hpp"
#include "platform/device.hpp"
#include "platform/log.hpp"
#include "platform/store.hpp"

namespace sound {

SoundState& Sound(eng::World& world) { return world.Slot<SoundState>(); }

// Gives null both when the world has no sound state yet and when no player is registered in it, so
// callers must test the result.
SoundManager* SoundManager::Instance(const eng::World& world) {
    const SoundState* s = world.FindSlot<SoundState>();
    return s ? s->instance.get() : nullptr;
}

void SoundManager::OnCreate() {
    // Published at once, so scene code that plays a cue on its first frame finds the player.
    SoundState& sw = Sound(world());
    // The first player keeps the place. It survives scene loads, so another one created by a later
    // scene must not replace it.
    if (!sw.instance) sw.instance = this;
    // The switches are read and applied here, before the sources below wake: the menu music
    // starts by itself with the splash, and a child who switched it off must not hear it.
    plat::Store& store = world().store();
    // A switch stored as something other than a whole number is damage, not a choice the player
    // made: it counts as absent, and so does a missing music switch beside a stored sound switch.
    auto storedInt = [&](const std::string& key) {
        auto v = store.Read(key);
        return v && std::holds_alternative<int>(*v);
    };
    // The sound switch decides for both: if it is absent, both are written as 1, even over a
    // stored music switch of 0. If only the music switch is absent, it is taken as 1 in memory and
    // the store is left alone.
    if (storedInt(keys::SoundOn)) {
        sw.musicOn = storedInt(keys::MusicOn) ? store.GetInt(keys::MusicOn) : 1;
        sw.soundOn = store.GetInt(keys::SoundOn);
    } else {
        store.SetInt(keys::SoundOn, 1);
        store.SetInt(keys::MusicOn, 1);
        sw.musicOn = sw.soundOn = 1;
    }
    if (sw.musicOn == 0) TurnOffMusic();
    if (sw.soundOn == 0) TurnOffSound();
}

void SoundManager::OnDestroy() {
    SoundState& s = Sound(world());
    // Only the registered player clears the entry; the end of a second one must not unregister the
    // first.
    if (s.instance.get() == this) s.instance = nullptr;
}

void SoundManager::OnStart() {
    Sound(world()).forceTurnOff = false;
    // Keeping the object alive lets music run on from one scene to the next and lets this
    // component hear about later loads.
    world().KeepAcrossLoads(object());
    if (plat::Device* d = world().device()) d->SetKeepScreenOn(true);
}

// The log is optional; without one the call does nothing.
void SoundManager::Record(const char* method) {
    if (auto* log = world().services().cueLog) log->push_back(method);
}

void SoundManager::Cue(const char* method, const eng::Ref<eng::AudioSource>& source, bool play) {
    // Recorded before the source is tested, so the log shows what was asked for even when the cue
    // is not wired. The switches are not consulted here, because muting already silences the
    // source.
    Record(method);
    // An unwired cue stays silent rather than breaking the treatment that asked for it; the scene
    // check reports it.
    eng::AudioSource* s = source.get();
    if (!s) return;
    if (play)
        s->Play();
    else
        s->Stop();
}

// Reaches direct children only: a source on the holder itself or deeper below it keeps its mute
// state. Muting does not stop a source, so a track unmuted later is heard from where it has got
// to.
void SoundManager::MuteChildren(const eng::Ref<eng::Object>& holder, bool mute) {
    eng::Object* h = holder.get();
    if (!h) return;
    for (eng::Object* child : h->children())
        if (auto* s = child->Get<eng::AudioSource>()) s->SetMute(mute);
}

// Uses the same source as PlayButtonSound but tests the switch itself, so with sound off the click
// is neither played nor recorded.
void SoundManager::Play_ButtonClick() {
    if (HasClip(buttonClick) && Sound(world()).soundOn == 1) {
        Record("Play_ButtonClick");
        buttonClick->Play();
    }
}

// Starts nothing while music is off, unlike the scene-load rule, which starts its track regardless
// and leaves the silence to muting.
void SoundManager::Play_MenuMusic() {
    if (HasClip(menuMusic) && Sound(world()).musicOn == 1) menuMusic->Play();
}

void SoundManager::Stop_MenuMusic() {
    if (HasClip(menuMusic) && Sound(world()).musicOn == 1) menuMusic->Stop();
}

void SoundManager::Play_GameplayMusic() {
    if (HasClip(gameplayMusic) && Sound(world()).musicOn == 1) gameplayMusic->Play();
}

void SoundManager::Stop_GameplayMusic() {
    // The running number gives each fade its own sequence name, FadeOut1, then FadeOut2. At 0.005
    // a frame, a volume of 1 takes about 200 frames to fade.
    if (HasClip(gameplayMusic) && Sound(world()).musicOn == 1)
        StartSequence("FadeOut" + std::to_string(++fades_), FadeOut(gameplayMusic, 0.005f));
}

// Lowers the volume by one step a frame, then stops the source and puts its old volume back, as
// the next Play would otherwise be silent. The reference is taken by value because the coroutine
// outlives the call that started it.
eng::Sequence SoundManager::FadeOut(eng::Ref<eng::AudioSource> source, float step) {
    if (!source) co_return;
    float remembered = source->volume;
    // Tested again after every wait, since the source may be gone by the next frame.
    while (source) {
        if (source->volume == 0.0f) {
            source->Stop();
            source->SetVolume(remembered);
            co_return;
        }
        // Clamping makes the last step land on exactly zero, which the comparison above depends
        // on: 0.003 less 0.005 gives 0, not -0.002.
        source->SetVolume(std::max(0.0f, source->volume - step));
        co_await eng::NextFrame();
    }
}

void SoundManager::OnSceneLoaded(int number, const std::string&) {
    // Back in the main menu from the arcade (where the menu music was stopped) the menu music
    // plays again; arriving from the splash it is already playing and goes on.
    if (number == 3 || number == 1) {
        // Only a silent track is started, so one already playing is not interrupted.
        if (menuMusic && !menuMusic->IsPlaying()) menuMusic->Play();
    } else if (number == 2) {
        if (menuMusic) menuMusic->Play();
    }
    // Stopped on every load, whatever the number, and started again below for number 4 alone. This
    // must come before that start, or the track would be cut off at once.
    if (gameplayMusic) gameplayMusic->Stop();
    if (number == 4) {
        if (menuMusic) menuMusic->Stop();
        if (gameplayMusic) gameplayMusic->Play();
    }
}

std::vector<std::string> SoundManager::Check() const {
    std::vector<std::string> out;
    // Tells an unwired field from a source without a clip, and reports at most one of the two for
    // each field.
    auto need = [&](const eng::Ref<eng::AudioSource>& s, const char* field) {
        if (!s) out.push_back(std::string("field \"") + field + "\": no audio source wired");
        else if (s->clip.empty()) out.push_back(std::string("field \"") + field + "\": the audio source has no clip");
    };
#define SOUND_NEED(method, field) need(field, #field);
    // Expands to one check per cue, so a cue added to the list is checked without a change here.
    // The stop cues need no pass of their own, as they share these fields.
    SOUND_CUES(SOUND_NEED)
#undef SOUND_NEED
    need(characterKuka, "characterKuka");
    need(menuMusic, "menuMusic");
    need(gameplayMusic, "gameplayMusic");
    // Without its holder a switch would have no sources to mute.
    if (!musicObjectsHolder) out.push_back("field \"musicObjectsHolder\": not set");
    if (!fxObjectsHolder) out.push_back("field \"fxObjectsHolder\": not set");
    return out;
}

// The image marks the off state, so it is enabled when the switch is off. A missing object costs
// only a warning and the switch itself still works.
void SoundSettings::ShowOff(const char* name, bool off) {
    eng::Object* o = world().Find(name);
    if (!o) {
        world().log().Warn(std::string("SoundSettings: no object \"") + name + "\"");
        return;
    }
    if (auto* img = o->Get<eng::Image>()) img->SetEnabled(off);
}

// Acts only on switches that are off; for one that is on, the image stays as the scene set it up.
void SoundSettings::InitialiseSoundSettings() {
    SoundManager* sm = SoundManager::Instance(world());
    const SoundState& sw = Sound(world());
    if (sw.soundOn == 0) {
        if (sm) sm->TurnOffSound();
        ShowOff("SoundOnOff", true);
    }
    if (sw.musicOn == 0) {
        if (sm) sm->TurnOffMusic();
        ShowOff("MusicOnOff", true);
    }
}

void SoundSettings::SoundOnOff() {
    SoundManager* sm = SoundManager::Instance(world());
    SoundState& sw = Sound(world());
    if (sw.soundOn == 1) {
        sw.soundOn = 0;
        if (sm) sm->TurnOffSound();
        ShowOff("SoundOnOff", true);
    } else {
        sw.soundOn = 1;
        if (sm) {
            // The switch is set and the sources unmuted first, because Play_ButtonClick stays
            // silent otherwise. The click then confirms that sound is back.
            sm->TurnOnSound();
            sm->Play_ButtonClick();
        }
        ShowOff("SoundOnOff", false);
    }
    SaveSwitches();
}

// Works by muting alone and neither starts nor stops a track, so a track playing silently becomes
// audible as soon as music is switched on.
void SoundSettings::MusicOnOff() {
    SoundManager* sm = SoundManager::Instance(world());
    SoundState& sw = Sound(world());
    if (sw.musicOn == 1) {
        if (sm) sm->TurnOffMusic();
        sw.musicOn = 0;
        ShowOff("MusicOnOff", true);
    } else {
        sw.musicOn = 1;
        if (sm) sm->TurnOnMusic();
        ShowOff("MusicOnOff", false);
    }
    SaveSwitches();
}

// Writes both switches whichever one changed, because OnCreate honours the music switch only
// beside a stored sound switch. Saving at once keeps the choice if the app is killed.
void SoundSettings::SaveSwitches() {
    plat::Store& store = world().store();
    store.SetInt(keys::SoundOn, Sound(world()).soundOn);
    store.SetInt(keys::MusicOn, Sound(world()).musicOn);
    store.Save();
}

std::vector<std::string> SoundSettings::Check() const {
    std::vector<std::string> out;
    for (const char* name : {"SoundOnOff", "MusicOnOff"}) {
        eng::Object* o = object().world().Find(name);
        if (!o || !o->Get<eng::Image>()) out.push_back(std::string("needs an object \"") + name + "\" with an Image");
    }
    return out;
}

void SceneMusic::OnStart() {
    SoundManager* sm = SoundManager::Instance(world());
    eng::AudioSource* src = sm ? sm->menuMusic.get() : nullptr;
    // When the source already holds this clip it is left alone, so two scenes with the same tune
    // share it without a restart.
    if (!src || clip.empty() || src->clip == clip) return;
    // Asked before the clip changes, so the answer is about the old tune. A stopped source gets
    // the new clip but is not started.
    const bool playing = src->IsPlaying();
    src->clip = clip;
    if (playing) src->Play();
}

std::vector<std::string> SceneMusic::Check() const {
    if (clip.empty()) return {"field \"clip\": no music named"};
    return {};
}

void RegisterSoundTypes() {
    auto t = eng::Registry::Global().Add<SoundManager>("SoundManager");
// The cue list also drives registration: each entry registers its field and its method under their
// own names, so PlayBellSound becomes an operation and bell a field. The members outside the list
// are added by hand below.
#define SOUND_REG_FIELD(method, field) t.Field(#field, &SoundManager::field);
    SOUND_CUES(SOUND_REG_FIELD)
#undef SOUND_REG_FIELD
#define SOUND_REG_OP(method, field) t.Op(#method, &SoundManager::method);
    SOUND_CUES(SOUND_REG_OP)
    SOUND_STOP_CUES(SOUND_REG_OP)
#undef SOUND_REG_OP
    t.Field("characterKuka", &SoundManager::characterKuka)
        .Field("menuMusic", &SoundManager::menuMusic)
        .Field("gameplayMusic", &SoundManager::gameplayMusic)
        .Field("musicObjectsHolder", &SoundManager::musicObjectsHolder)
        .Field("fxObjectsHolder", &SoundManager::fxObjectsHolder)
        .Op("TurnOnSound", &SoundManager::TurnOnSound)
        .Op("TurnOffSound", &SoundManager::TurnOffSound)
        .Op("TurnOnMusic", &SoundManager::TurnOnMusic)
        .Op("TurnOffMusic", &SoundManager::TurnOffMusic)
        .Op("Play_ButtonClick", &SoundManager::Play_ButtonClick)
        .Op("Play_MenuMusic", &SoundManager::Play_MenuMusic)
        .Op("Stop_MenuMusic", &SoundManager::Stop_MenuMusic)
        .Op("Play_GameplayMusic", &SoundManager::Play_GameplayMusic)
        .Op("Stop_GameplayMusic", &SoundManager::Stop_GameplayMusic)
        .Check(&SoundManager::Check);
    eng::Registry::Global()
        .Add<SoundSettings>("SoundSettings")
        .Op("InitialiseSoundSettings", &SoundSettings::InitialiseSoundSettings)
        .Op("SoundOnOff", &SoundSettings::SoundOnOff)
        .Op("MusicOnOff", &SoundSettings::MusicOnOff)
        .Check(&SoundSettings::Check);
    eng::Registry::Global().Add<SceneMusic>("SceneMusic").Field("clip", &SceneMusic::clip).Check(&SceneMusic::Check);
}

}  // namespace sound
