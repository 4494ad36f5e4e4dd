// The one player of every sound effect and both music tracks, and the two player switches. Each cue
// is an audio source under the effects holder or the music holder, wired to a field; the rest of the
// game calls the cue's method. A switched-off cue still plays, silently: the switches mute sources.
#pragma once
#include <string>
#include <vector>

#include "engine/audio_source.hpp"
#include "engine/component.hpp"
#include "engine/ref.hpp"

namespace sound {

// Cue method → audio-source field. Cues with a Stop method are listed in SOUND_STOP_CUES too.
#define SOUND_CUES(X)                                         \
    X(PlayButtonSound, buttonClick)                           \
    X(PlayPopupArriveSound, popupArrive)                      \
    X(PlayPopupDepartSound, popupDepart)                      \
    X(PlayUnlockHospitalSound, unlockHospital)                \
    X(PlayHospitalSwipeSound, hospitalSwipe)                  \
    X(PlayCatSound, catPlay)                                  \
    X(PlayThermometerFillSound, thermometerFill)              \
    X(PlayIceBagSound, icebag)                                \
    X(PlayNoseDropsSound, noseDrops)                          \
    X(PlaySyrupSound, syrup)                                  \
    X(PlayHighFiveSound, highFive)                            \
    X(PlayCatWalkingSound, catWalking)                        \
    X(PlayBacteriaJumpSound, mouthBacteriaJump)               \
    X(PlayBacteriaKillSound, bacteriaKill)                    \
    X(PlaySuccessParticleSound, successParticle)              \
    X(PlaySpraySound, spray)                                  \
    X(PlayThornPullSound, thornPull)                          \
    X(PlayTickRemoveSound, tickRemove)                        \
    X(PlayCremeSound, creme)                                  \
    X(PlayRubbingSound, rubbing)                              \
    X(PlayBrokenBoneFoundSound, brokenBoneFound)              \
    X(PlayBoneMatchedSound, boneMatched)                      \
    X(PlayBandageSound, bandage)                              \
    X(PlayShavingSound, shaving)                              \
    X(PlayWoundPatchedSound, woundPatched)                    \
    X(PlayPlasterSound, plaster)                              \
    X(PlayChewingSound, chewing)                              \
    X(PlayTurnOnLampSound, turnOnLamp)                        \
    X(PlayTeethDrillSound, teethDrill)                        \
    X(PlayTeethPolishSound, teethPolisher)                    \
    X(PlayUltrasoundSound, ultrasound)                        \
    X(PlayCraneSound, crane)                                  \
    X(PlaySnakeCaughtSound, snakeCought)                      \
    X(PlayLiquidPourSound, liquidPouring)                     \
    X(PlayWrongLiquidSound, wrongLiquid)                      \
    X(PlayVakcineSound, vakcine)                              \
    X(PlayLoadingSwooshSound, loadingSwoosh)                  \
    X(PlayLoadingTextComeSound, loadingTextCome)              \
    X(PlayLoadingJumpSound, loadingJump)                      \
    X(PlayBellSound, bell)                                    \
    X(PlayCardTurnSound, cardTurn)                            \
    X(PlayMatchSound, match)                                  \
    X(PlayMissSound, miss)                                    \
    X(PlayHitSound, hit)                                      \
    X(PlayBonusSound, bonus)                                  \
    X(PlayGameOverSound, gameOver)                            \
    X(PlaySuccessSound, success)                              \
    X(PlayStarSound, star)                                    \
    X(PlayBubbleSound, bubble)                                \
    X(PlaySwooshSound, swoosh)                                \
    X(PlayConfettiSound, confetti)                            \
    X(PlayKittenHurtSound, kittenHurt)                        \
    X(PlayKittenRelievedSound, kittenRelieved)                \
    X(PlayKittenLaughSound, kittenLaugh)                      \
    X(PlayPuppyHurtSound, puppyHurt)                          \
    X(PlayPuppyRelievedSound, puppyRelieved)                  \
    X(PlayPuppyLaughSound, puppyLaugh)                        \
    X(PlayBunnyHurtSound, bunnyHurt)                          \
    X(PlayBunnyRelievedSound, bunnyRelieved)                  \
    X(PlayBunnyLaughSound, bunnyLaugh)                        \
    X(PlayPandaHurtSound, pandaHurt)                          \
    X(PlayPandaRelievedSound, pandaRelieved)                  \
    X(PlayPandaLaughSound, pandaLaugh)

#define SOUND_STOP_CUES(X)                      \
    X(StopNoseDropsSound, noseDrops)            \
    X(StopSpraySound, spray)                    \
    X(StopCremeSound, creme)                    \
    X(StopRubbingSound, rubbing)                \
    X(StopBandageSound, bandage)                \
    X(StopShavingSound, shaving)                \
    X(StopTeethDrillSound, teethDrill)          \
    X(StopTeethPolishSound, teethPolisher)      \
    X(StopUltrasoundSound, ultrasound)

class SoundManager;

// The two player switches and the live sound player, one set per world, so a new launch starts
// with both switches on until the stored ones are read.
struct SoundState {
    int musicOn = 1;
    int soundOn = 1;
    bool forceTurnOff = false;
    eng::Ref<SoundManager> instance;
};

SoundState& Sound(eng::World& world);

class SoundManager : public eng::Component {
public:
    // The sound player of a world; may be null (a test world without one).
    static SoundManager* Instance(const eng::World& world);

#define SOUND_FIELD(method, field) eng::Ref<eng::AudioSource> field;
    SOUND_CUES(SOUND_FIELD)
#undef SOUND_FIELD
    eng::Ref<eng::AudioSource> characterKuka;  // played directly by the drop-on-target tools
    eng::Ref<eng::AudioSource> menuMusic;
    eng::Ref<eng::AudioSource> gameplayMusic;
    eng::Ref<eng::Object> musicObjectsHolder;
    eng::Ref<eng::Object> fxObjectsHolder;

#define SOUND_METHOD(method, field) \
    void method() { Cue(#method, field, true); }
    SOUND_CUES(SOUND_METHOD)
#undef SOUND_METHOD
#define SOUND_STOP_METHOD(method, field) \
    void method() { Cue(#method, field, false); }
    SOUND_STOP_CUES(SOUND_STOP_METHOD)
#undef SOUND_STOP_METHOD

    void TurnOnSound() { MuteChildren(fxObjectsHolder, false); }
    void TurnOffSound() { MuteChildren(fxObjectsHolder, true); }
    void TurnOnMusic() { MuteChildren(musicObjectsHolder, false); }
    void TurnOffMusic() { MuteChildren(musicObjectsHolder, true); }
    void Play_ButtonClick();
    void Play_MenuMusic();
    void Stop_MenuMusic();
    void Play_GameplayMusic();
    void Stop_GameplayMusic();
    eng::Sequence FadeOut(eng::Ref<eng::AudioSource> source, float step);

    void OnCreate() override;
    void OnStart() override;
    void OnDestroy() override;
    void OnSceneLoaded(int number, const std::string& name) override;

    std::vector<std::string> Check() const;

private:
    void Cue(const char* method, const eng::Ref<eng::AudioSource>& source, bool play);
    void Record(const char* method);
    static void MuteChildren(const eng::Ref<eng::Object>& holder, bool mute);
    static bool HasClip(const eng::Ref<eng::AudioSource>& s) { return s && !s->clip.empty(); }
    int fades_ = 0;
};

// The two switch buttons of a settings screen: "SoundOnOff" and "MusicOnOff", each with an image
// that shows the switched-off state.
class SoundSettings : public eng::Component {
public:
    void OnStart() override { InitialiseSoundSettings(); }
    void InitialiseSoundSettings();
    void SoundOnOff();
    void MusicOnOff();
    std::vector<std::string> Check() const;

private:
    void ShowOff(const char* name, bool off);
    void SaveSwitches();
};

// The tune of one scene. The scene-load rule starts and stops the menu-music source; while this
// scene is up that source plays `clip`, so the main menu, the map and the ward each have their
// own music instead of one short loop heard over and over.
class SceneMusic : public eng::Component {
public:
    std::string clip;

    void OnStart() override;
    std::vector<std::string> Check() const;
};

void RegisterSoundTypes();

}  // namespace sound
