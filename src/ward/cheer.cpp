/*
 * Adds the ward's look and sound around a visit through small components that keep their own
 * timers. PatientCheer is the hub: it starts the CureFade markings below the patient, plays
 * particles and speaks through the world's SoundManager, staying silent when there is none. Its
 * OnFrame detects presses and the bubble's appearance and sets a timer to 0, then OnAnimate
 * advances that timer and returns it to -1 when the motion is over. StarFlight ends by calling
 * Bump on the StarCounter at or above its target. The remaining components derive a picture, a
 * colour or a visibility from another object's state.
 */
#include "ward/cheer.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/global_variables.hpp"
#include "engine/animation.hpp"
#include "engine/object.hpp"
#include "engine/particles.hpp"
#include "engine/registry.hpp"
#include "engine/ui.hpp"
#include "engine/world.hpp"
#include "sound/sound_manager.hpp"
#include "tools/item_drag.hpp"
#include "ward/level_manager.hpp"
#include "ward/patient.hpp"

namespace ward {

namespace {

// Visits the object itself, then its children depth first. The same callable is handed down by
// reference, so a lambda can keep a result such as "first match" across the whole walk. The walk
// does not skip inactive children; callers that care test for that themselves.
template <class T, class F>
void EachBelow(eng::Object& o, F&& fn) {
    for (T* c : o.GetAll<T>()) fn(*c);
    for (eng::Object* ch : o.children()) EachBelow<T>(*ch, fn);
}

void PlayEmitter(const eng::Ref<eng::Object>& o) {
    if (auto* e = o ? o->Get<eng::ParticleEmitter>() : nullptr) e->Play();
}

float Smooth(float t) {
    t = eng::Clamp01(t);
    return t * t * (3 - 2 * t);
}

}  // namespace

// ---- CureFade

void CureFade::FadeAway() {
    // A marking the mission hides has nothing to fade.
    if (fading_ || !object().activeInHierarchy()) return;
    // Nothing in the class clears this again, so a marking fades once and a later call, such as
    // the one from Cheer, does not restart it.
    fading_ = true;
    StartSequence("Fade", Fade());
}

eng::Sequence CureFade::Fade() {
    struct Part {
        eng::Ref<eng::Image> image;
        float alpha;
    };
    std::vector<Part> parts;
    EachBelow<eng::Image>(object(), [&](eng::Image& i) { parts.push_back({&i, i.color.a}); });
    for (float t = 0; t < seconds; t += world().deltaTime()) {
        const float keep = 1 - Smooth(t / seconds);
        // The references are tested each frame because an image can be destroyed while the
        // sequence waits.
        for (auto& p : parts)
            if (p.image) p.image->color.a = p.alpha * keep;
        co_await eng::NextFrame();
    }
    // The loop stops without drawing the end point, so full transparency is set here. With seconds
    // at 0 or below the loop is skipped, which avoids the division and hides the images at once.
    for (auto& p : parts)
        if (p.image) p.image->color.a = 0;
}

// ---- PatientCheer

void PatientCheer::Say(const std::string& cue) {
    if (cue.empty()) return;
    if (auto* sm = sound::SoundManager::Instance(world())) sm->CallOperation(cue);
}

// The cue is taken by value because the sequence outlives the call that started it; a reference
// could dangle by the time the wait is over.
eng::Sequence PatientCheer::SayLater(std::string cue, float seconds) {
    co_await eng::Wait(seconds);
    Say(cue);
}

void PatientCheer::Hurt() { Say(hurtCue); }

void PatientCheer::Laugh() {
    Say(laughCue);
    PlayEmitter(hearts);
    // The confetti's pop, just after the clap so the two do not blur into one.
    StartSequence("Confetti", SayLater(confettiCue, 0.08f));
}

// Fades the marks that list this item in curedBy and remembers the first visible one as the place
// for the sparkles. With no such mark, the chime and the sigh still play.
void PatientCheer::ItemDone(const std::string& item, bool last, bool chime) {
    eng::Object* firstMark = nullptr;
    EachBelow<CureFade>(object(), [&](CureFade& f) {
        if (f.fading() || std::find(f.curedBy.begin(), f.curedBy.end(), item) == f.curedBy.end()) return;
        f.FadeAway();
        // FadeAway ignores hidden marks, so the same test here keeps the sparkles off a mark that
        // is not on show.
        if (!firstMark && f.object().activeInHierarchy()) firstMark = &f.object();
    });
    if (firstMark && sparkles) {
        // The mark's own rectangle may be a holder the size of the patient: aim at what it shows.
        eng::Object* at = firstMark;
        // A mark without an image of its own lends the position of its first active child that has
        // one. If no child qualifies, the mark's own position is used.
        if (!at->Get<eng::Image>())
            for (eng::Object* c : at->children())
                if (c->activeInHierarchy() && c->Get<eng::Image>()) {
                    at = c;
                    break;
                }
        sparkles->SetPosition(at->position());
        PlayEmitter(sparkles);
    }
    if (chime)
        if (auto* sm = sound::SoundManager::Instance(world())) sm->PlaySuccessSound();
    // The sigh waits longer after a chime, 0.35 instead of 0.1 seconds, so that the two sounds do
    // not start together. After the last item it is left out, because Cheer brings the laugh.
    if (!last) StartSequence("SayLater", SayLater(relievedCue, chime ? 0.35f : 0.1f));
}

void PatientCheer::Cheer() {
    // From here on Boop answers with the laugh instead of the hurt voice.
    cheered_ = true;
    EachBelow<CureFade>(object(), [](CureFade& f) { f.FadeAway(); });
    Patient* p = object().Get<Patient>();
    if (eng::Animator* mouth = p && p->mouth ? p->mouth->Get<eng::Animator>() : nullptr)
        mouth->Play(beamingState, 1, 0);
    if (auto* a = object().Get<eng::Animator>()) a->Play(cheerState);
    PlayEmitter(hearts);
    StartSequence("SayLater", SayLater(laughCue, 0.15f));
}

void PatientCheer::Boop() {
    // Each press restarts the squash, even when the voice is held back below.
    boop_ = 0;
    // Counts the time since the last voice of a boop; the other answers do not reset it. It starts
    // at 10, so the first press is heard at once.
    if (sinceVoice_ < 1.0f) return;
    sinceVoice_ = 0;
    Say(cheered_ ? laughCue : hurtCue);
}

// The room is read from the parent chain, because the patient is moved between holders. The end of
// the high five, for one, puts it back under the reception's holder.
bool PatientCheer::InTreatmentRoom() {
    const LevelManager* lm = Level(world()).levelManager.get();
    return lm && lm->doctorMenuPatientHolder && object().IsChildOf(*lm->doctorMenuPatientHolder);
}

// Projects the body's four corners and tests against the upright box around them, edges included.
// Taking the minimum and maximum keeps this right when the body is mirrored or turned, though a
// turned body gets a box larger than itself.
bool PatientCheer::OnBody(eng::Vec2 screen) {
    const eng::Object* body = object().FindDescendant("Body");
    if (!body) return false;
    eng::Vec3 c[4];
    body->WorldCorners(c);
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    for (const eng::Vec3& w : c) {
        const eng::Vec2 s = world().WorldToScreen(w);
        x0 = std::min(x0, s.x), x1 = std::max(x1, s.x), y0 = std::min(y0, s.y), y1 = std::max(y1, s.y);
    }
    return screen.x >= x0 && screen.x <= x1 && screen.y >= y0 && screen.y <= y1;
}

void PatientCheer::OnFrame() {
    if (object().name() != "Patient") return;
    eng::Input& in = world().input();
    if (in.pressedThisFrame() && InTreatmentRoom() && OnBody(in.position())) {
        // Only a press nothing else answers: not a tool, a button, or a pop-up over the patient.
        const eng::Object* hit = world().HitTest(in.position());
        // A hit outside the patient's own tree counts as taken. For a hit inside it, the loop
        // climbs from the hit object through all its ancestors looking for a button or a draggable
        // tool. No hit at all leaves the press to the patient.
        bool taken = hit && hit != &object() && !hit->IsChildOf(object());
        for (const eng::Object* o = hit; o && !taken; o = o->parent())
            taken = o->Get<eng::Button>() || o->Get<tools::ItemDragScritp>();
        if (!taken) Boop();
    }
    // The pop happens once for this component. The press handling stands above this return so that
    // it goes on working afterwards.
    if (bubbled_) return;
    const Patient* p = object().Get<Patient>();
    eng::Object* bubble = p && p->injuryImage ? p->injuryImage->parent() : nullptr;
    if (!bubble || !bubble->activeInHierarchy()) return;
    bubbled_ = true;
    // Zero starts the pop, which OnAnimate carries on.
    pop_ = 0;
    if (auto* sm = sound::SoundManager::Instance(world())) sm->PlayBubbleSound();
}

void PatientCheer::OnAnimate(float dt) {
    sinceVoice_ += dt;
    if (boop_ >= 0) {
        // A squash and a stretch back, like a soft toy pressed.
        constexpr float kBoop = 0.35f;
        boop_ += dt;
        const float t = std::min(boop_ / kBoop, 1.0f);
        // A fading wave of one and a half swings. At a sixth of the time the sine is 1 and k is
        // about 0.43, so the patient is roughly 1.026 wide and 0.97 high. At the end k is forced
        // to 0, which restores the exact scale of 1.
        const float k = t >= 1 ? 0.0f : std::exp(-5 * t) * std::sin(3.14159265f * 3 * t);
        object().SetPose({1 + 0.06f * k, 1 - 0.07f * k}, object().poseRotation());
        if (t >= 1) boop_ = -1;
    }
    if (pop_ < 0) return;
    const Patient* p = object().Get<Patient>();
    // The bubble is looked up afresh each time. If it is missing, the timer stands still and the
    // pop goes on when it returns.
    eng::Object* bubble = p && p->injuryImage ? p->injuryImage->parent() : nullptr;
    if (!bubble) return;
    pop_ += dt;
    // Grows from nothing with a little overshoot, like a bubble blown up.
    constexpr float kPop = 0.45f;
    const float t = std::min(pop_ / kPop, 1.0f);
    // Starts at 0, passes 1 and peaks near 1.15 about 0.13 seconds in, then settles. The last step
    // sets exactly 1, so no remainder of the swing stays on the bubble.
    const float s = t >= 1 ? 1.0f : 1 - std::exp(-6 * t) * std::cos(9 * t);
    bubble->SetPose({s, s}, bubble->poseRotation());
    if (t >= 1) pop_ = -1;
}

std::vector<std::string> PatientCheer::Check() const {
    std::vector<std::string> out;
    // Cue names are compared with the operations registered for "SoundManager". If that type is
    // not registered, the names go unchecked, but empty voices are still reported.
    const eng::TypeInfo* sm = eng::Registry::Global().Find("SoundManager");
    for (auto [field, cue] : {std::pair{"hurtCue", &hurtCue}, {"relievedCue", &relievedCue}, {"laughCue", &laughCue}}) {
        if (cue->empty()) out.push_back(std::string("field \"") + field + "\": no voice");
        else if (sm && !sm->op(*cue)) out.push_back(std::string("field \"") + field + "\": the sound player has no cue \"" + *cue + "\"");
    }
    // The confetti sound may be left empty, unlike the three voices above.
    if (!confettiCue.empty() && sm && !sm->op(confettiCue))
        out.push_back("field \"confettiCue\": the sound player has no cue \"" + confettiCue + "\"");
    for (auto [field, ref] : {std::pair{"hearts", &hearts}, {"sparkles", &sparkles}})
        if (!*ref || !(*ref)->Get<eng::ParticleEmitter>())
            out.push_back(std::string("field \"") + field + "\": needs an object with a ParticleEmitter");
    const Patient* p = object().Get<Patient>();
    const eng::Animator* mouth = p && p->mouth ? p->mouth->Get<eng::Animator>() : nullptr;
    if (mouth && mouth->controller && !mouth->controller->Find(beamingState))
        out.push_back("field \"beamingState\": the mouth has no state \"" + beamingState + "\"");
    const eng::Animator* own = object().Get<eng::Animator>();
    if (own && own->controller && !own->controller->Find(cheerState))
        out.push_back("field \"cheerState\": the patient has no state \"" + cheerState + "\"");
    return out;
}

// ---- GaugeTint

void GaugeTint::OnAfterFrame() {
    eng::Image* img = object().Get<eng::Image>();
    if (!img) return;
    const float span = hotAt - coolAt;
    // Places the fill between coolAt and hotAt as 0 to 1. With the defaults, 0.55 gives 0.10 /
    // 0.40 = 0.25. If hotAt is not above coolAt there is no range to divide by, and the colour
    // switches from cool to hot just above coolAt.
    const float t = span > 0 ? eng::Clamp01((img->fillAmount - coolAt) / span) : (img->fillAmount > coolAt ? 1.0f : 0.0f);
    const eng::Color& from = t < 0.5f ? cool : warm;
    const eng::Color& to = t < 0.5f ? warm : hot;
    // Stretches each half back to 0 to 1 for its own pair of colours: 0.25 becomes 0.5, midway
    // between cool and warm.
    const float u = t < 0.5f ? t * 2 : t * 2 - 1;
    // The image's own alpha is kept, so a fade applied to the bar is not undone by the tint.
    const float a = img->color.a;
    img->color = {from.r + (to.r - from.r) * u, from.g + (to.g - from.g) * u, from.b + (to.b - from.b) * u, a};
}

// ---- HideWhileActive

void HideWhileActive::OnEnable() {
    if (target) target->SetActive(false);
}

void HideWhileActive::OnDisable() {
    // The target can be on its way out when this object is disabled, so a destroyed one is left
    // alone. Otherwise it is shown again, whatever its state was before it was hidden.
    if (target && !target->destroyed()) target->SetActive(true);
}

// ---- SpeciesPicture

void SpeciesPicture::OnFrame() {
    eng::Image* img = object().Get<eng::Image>();
    if (!img || !source || folder.empty() || source->sprite == shown_) return;
    shown_ = source->sprite;
    // Keeps only what follows the last slash. A name without a slash is used whole, because npos +
    // 1 wraps round to 0.
    img->sprite = folder + "/" + shown_.substr(shown_.find_last_of('/') + 1);
}

// ---- StarCounter

void StarCounter::OnFrame() {
    if (!label) return;
    // The larger value wins because Bump runs before the visit stores its star. With 4 stored and
    // one landed the label shows 5, and it still shows 5 once 5 is stored. landed_ is not reset,
    // so the label never drops below it.
    const int stars = std::max(core::Game(world()).numberOfStars, landed_);
    // An emptied label is filled again even if the count is unchanged.
    if (stars == shown_ && !label->text.empty()) return;
    shown_ = stars;
    label->text = std::to_string(stars);
}

void StarCounter::Bump() {
    // The star count stops at the top of int rather than overflowing.
    const int stars = core::Game(world()).numberOfStars;
    landed_ = stars < std::numeric_limits<int>::max() ? stars + 1 : stars;
    // A tiny positive value, since 0 means that no bounce is running.
    bounce_ = 1e-4f;
}

void StarCounter::OnAnimate(float dt) {
    if (bounce_ <= 0 || !icon) return;
    bounce_ += dt;
    // A pop that rings down: big at once, a couple of wobbles, still after half a second.
    const float s = 0.45f * std::exp(-7 * bounce_) * std::cos(16 * bounce_);
    // By now the swing is below one percent (0.45 * e^-4.2 is about 0.007), so going straight to
    // the resting scale does not show.
    if (bounce_ > 0.6f) {
        bounce_ = 0;
        icon->SetPose({1, 1}, icon->poseRotation());
        return;
    }
    icon->SetPose({1 + s, 1 + s}, icon->poseRotation());
}

// ---- StarFlight

void StarFlight::OnCreate() {
    if (star) home_ = star->anchoredPosition();
}

void StarFlight::StartOver() {
    // The flight has to stop first, or its next frame would move the star away from home again.
    StopSequence("Fly");
    if (star) star->SetAnchoredPosition(home_);
}

void StarFlight::FlyToCounter() { StartSequence("Fly", Fly()); }

eng::Sequence StarFlight::Fly() {
    if (!star || !counter) co_return;
    const eng::Vec3 from = star->position();
    // The counter's position is read anew each frame, so the star still arrives if the counter
    // moves. Both references are tested again after each wait, as either object may be gone by
    // then.
    for (float t = 0; t < seconds; t += world().deltaTime()) {
        if (!star || !counter) co_return;
        const eng::Vec3 to = counter->position();
        // Halfway through the time the star has covered only a quarter of the way (0.5 * 0.5),
        // while the lift is at its highest. The lift is 0 at both ends, so it does not shift the
        // start or the landing.
        const float u = t / seconds, e = u * u;  // speeds up into the counter
        // A little arc, so it swoops rather than slides.
        const float lift = 0.08f * std::sin(3.14159265f * u) * std::fabs(to.x - from.x + 1.0f);
        star->SetPosition({from.x + (to.x - from.x) * e, from.y + (to.y - from.y) * e + lift, from.z});
        co_await eng::NextFrame();
    }
    if (!star || !counter) co_return;
    // Lands exactly on the counter, which the loop stops short of, and keeps the star's own depth.
    star->SetPosition({counter->position().x, counter->position().y, star->position().z});
    if (auto* sm = sound::SoundManager::Instance(world())) sm->PlayStarSound();
    if (auto* c = counter->GetInParent<StarCounter>()) c->Bump();
}

std::vector<std::string> StarFlight::Check() const {
    std::vector<std::string> out;
    if (!star) out.push_back("field \"star\": not set");
    if (!counter || !counter->GetInParent<StarCounter>()) out.push_back("field \"counter\": needs a StarCounter on it or above it");
    return out;
}

// ---- NewHospitalPicture

void NewHospitalPicture::ShowNewHospital() {
    if (!picture) return;
    core::GameState& game = core::Game(world());
    // The banner comes in before the visit counts its star.
    const int reached = game.numberOfStars + 1;
    // Looks for a hospital whose requirement equals the coming count: with 4 stars stored, one
    // that needs 5. The first match gives the picture, for instance prefix "map/hospital" and
    // number 3 make "map/hospital3". Without a match the picture stays as it was.
    for (int k = core::kFirstLockedHospital; k <= core::kLastHospital; ++k)
        if (game.Requirement(k) == reached) {
            picture->sprite = spritePrefix + std::to_string(k);
            return;
        }
}

// The strings are the names by which scenes and animation events reach these members, so renaming
// one breaks the data that uses it. ItemDone and Boop are not registered as operations and can be
// called from code only.
void RegisterCheerTypes() {
    auto& r = eng::Registry::Global();
    r.Add<CureFade>("CureFade")
        .Field("curedBy", &CureFade::curedBy)
        .Field("seconds", &CureFade::seconds)
        .Op("FadeAway", &CureFade::FadeAway);
    r.Add<PatientCheer>("PatientCheer")
        .Field("hurtCue", &PatientCheer::hurtCue)
        .Field("relievedCue", &PatientCheer::relievedCue)
        .Field("laughCue", &PatientCheer::laughCue)
        .Field("confettiCue", &PatientCheer::confettiCue)
        .Field("hearts", &PatientCheer::hearts)
        .Field("sparkles", &PatientCheer::sparkles)
        .Field("cheerState", &PatientCheer::cheerState)
        .Field("beamingState", &PatientCheer::beamingState)
        .Op("Hurt", &PatientCheer::Hurt)
        .Op("Laugh", &PatientCheer::Laugh)
        .Op("Cheer", &PatientCheer::Cheer)
        .Check(&PatientCheer::Check);
    r.Add<GaugeTint>("GaugeTint")
        .Field("cool", &GaugeTint::cool)
        .Field("warm", &GaugeTint::warm)
        .Field("hot", &GaugeTint::hot)
        .Field("coolAt", &GaugeTint::coolAt)
        .Field("hotAt", &GaugeTint::hotAt);
    r.Add<HideWhileActive>("HideWhileActive").Field("target", &HideWhileActive::target);
    r.Add<SpeciesPicture>("SpeciesPicture").Field("source", &SpeciesPicture::source).Field("folder", &SpeciesPicture::folder);
    r.Add<StarCounter>("StarCounter").Field("label", &StarCounter::label).Field("icon", &StarCounter::icon).Op("Bump", &StarCounter::Bump);
    r.Add<StarFlight>("StarFlight")
        .Field("star", &StarFlight::star)
        .Field("counter", &StarFlight::counter)
        .Field("seconds", &StarFlight::seconds)
        .Op("StartOver", &StarFlight::StartOver)
        .Op("FlyToCounter", &StarFlight::FlyToCounter)
        .Check(&StarFlight::Check);
    r.Add<NewHospitalPicture>("NewHospitalPicture")
        .Field("picture", &NewHospitalPicture::picture)
        .Field("spritePrefix", &NewHospitalPicture::spritePrefix)
        .Op("ShowNewHospital", &NewHospitalPicture::ShowNewHospital);
}

}  // namespace ward
