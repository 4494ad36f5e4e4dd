// How the ward answers the doctor: the patient says where it hurts and how it feels, each cured
// mark fades away when its item is put away, the well patient beams, hops and sends up hearts, and
// the star of the high five flies into the star counter. All of it is look and sound on top of the
// visit; none of it changes what the visit does.
#pragma once
#include <string>
#include <vector>

#include "engine/component.hpp"
#include "engine/math.hpp"
#include "engine/ref.hpp"

namespace eng {
class Image;
class Text;
}  // namespace eng

namespace ward {

// A marking, or part of one, that fades out when an item it is listed for is put away.
class CureFade : public eng::Component {
public:
    std::vector<std::string> curedBy;  // item (object) names
    float seconds = 0.6f;

    void FadeAway();
    bool fading() const { return fading_; }

private:
    eng::Sequence Fade();
    bool fading_ = false;
};

// The patient's answers, on the patient's root. Voices are sound-cue operations of the sound
// player (one set per animal); the hearts and sparkles are particle effects of the patient.
class PatientCheer : public eng::Component {
public:
    std::string hurtCue, relievedCue, laughCue;
    std::string confettiCue = "PlayConfettiSound";  // the high five's burst
    eng::Ref<eng::Object> hearts;
    eng::Ref<eng::Object> sparkles;  // moved onto the mark that was just cured
    std::string cheerState = "CharacterCheer";  // the hop, on the patient's own animator
    // On the mouth's second layer, so it shows over whatever state the mouth plays: the well
    // patient beams even while the ward opens its mouth.
    std::string beamingState = "Beaming";

    void Hurt();
    // The high five's slap: a laugh, hearts and the confetti's pop.
    void Laugh();
    // An item was put away: its marks fade with a sparkle, a chime for a tool (a game brings its
    // own), and the patient sighs with relief unless it is about to cheer.
    void ItemDone(const std::string& item, bool last, bool chime);
    // Every item is used: whatever mark is left fades, and the patient beams, hops and laughs.
    void Cheer();

    // A touch on the patient in the treatment room that no tool or button takes: it squashes and
    // says how it feels (hurt until every item is used, then laughing).
    void Boop();

    std::vector<std::string> Check() const;
    // The thought bubble pops up, with its sound, once the patient stands at the reception; a press
    // on the patient in the treatment room boops it.
    void OnFrame() override;
    void OnAnimate(float dt) override;

private:
    void Say(const std::string& cue);
    bool InTreatmentRoom();
    bool OnBody(eng::Vec2 screen);
    bool bubbled_ = false;
    bool cheered_ = false;
    float pop_ = -1;   // seconds into the bubble's pop; below 0: none
    float boop_ = -1;  // seconds into a boop's squash; below 0: none
    float sinceVoice_ = 10;  // a voice at most once a second, however fast the taps come
    eng::Sequence SayLater(std::string cue, float seconds);
};

// Colours a fill bar by how full it is: the fever gauge cools from red to green as the fever goes.
class GaugeTint : public eng::Component {
public:
    eng::Color cool{0.30f, 0.75f, 0.50f, 1};
    eng::Color warm{1.0f, 0.82f, 0.29f, 1};  // halfway: a straight blend of red and green is mud
    eng::Color hot{1.0f, 0.50f, 0.42f, 1};
    float coolAt = 0.45f;  // fill at and below which the bar is all cool
    float hotAt = 0.85f;

    void OnAfterFrame() override;
};

// Hides `target` while this object is shown (the arm that hangs at rest while the other waves).
class HideWhileActive : public eng::Component {
public:
    eng::Ref<eng::Object> target;

    void OnEnable() override;
    void OnDisable() override;
};

// Shows this animal's own picture of the sore place ("ailments/kitten/ailment3") for the shared
// picture that the mission sets on `source` ("ailments/ailment3"); the source itself is left as the
// mission set it, drawn clear.
class SpeciesPicture : public eng::Component {
public:
    eng::Ref<eng::Image> source;
    std::string folder;  // "ailments/kitten"

    void OnFrame() override;

private:
    std::string shown_;  // the source sprite last shown
};

// The star counter of the ward: the star count, and a bounce when a star lands in it.
class StarCounter : public eng::Component {
public:
    eng::Ref<eng::Text> label;
    eng::Ref<eng::Object> icon;

    void OnFrame() override;
    void OnAnimate(float dt) override;
    // A star has landed: the count goes up now, before the visit stores it.
    void Bump();

private:
    int landed_ = -1;
    int shown_ = -1;
    float bounce_ = 0;
};

// Flies the star of the high five from where it pops up into the star counter (animation events
// of the star's animation call StartOver and FlyToCounter).
class StarFlight : public eng::Component {
public:
    eng::Ref<eng::Object> star;
    eng::Ref<eng::Object> counter;
    float seconds = 0.55f;

    void OnCreate() override;
    void StartOver();
    void FlyToCounter();
    std::vector<std::string> Check() const;

private:
    eng::Sequence Fly();
    eng::Vec2 home_;
};

// The picture of the hospital a new-hospital banner announces (an animation event of the banner
// calls ShowNewHospital as it comes in).
class NewHospitalPicture : public eng::Component {
public:
    eng::Ref<eng::Image> picture;
    std::string spritePrefix = "map/hospital";

    void ShowNewHospital();
};

void RegisterCheerTypes();

}  // namespace ward
