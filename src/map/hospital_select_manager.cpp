/*
 * Shows the player's stars on the hospital map, opens or refuses hospitals, and plays the
 * unlocking of a lock. OnCreate fills the labels, then hides or animates the locks of hospitals
 * reported as unlocked, and finally publishes the controller through MapState, where the carousel
 * finds it. The carousel can start an unlock too, and both ways lead into the same sequence, which
 * records its progress in the store. PlayWorld decides from the star count and the store whether a
 * card leads to the level scene or only plays its locked animation.
 */
#include "map/hospital_select_manager.hpp"

#include "core/global_variables.hpp"
#include "core/scene_flow.hpp"
#include "engine/animation.hpp"
#include "engine/object.hpp"
#include "engine/particles.hpp"
#include "engine/registry.hpp"
#include "engine/ui.hpp"
#include "engine/view.hpp"
#include "engine/world.hpp"
#include "platform/store.hpp"
#include "sound/sound_manager.hpp"

namespace map {

namespace {

using Self = HospitalSelectManager;

// Per-hospital fields, indexed by hospital - 2.
constexpr int Self::*kRequirements[] = {
    &Self::world2StarsRequirement, &Self::world3StarsRequirement, &Self::world4StarsRequirement,
    &Self::world5StarsRequirement, &Self::world6StarsRequirement, &Self::world7StarsRequirement,
    &Self::world8StarsRequirement};
// Slot gives one index for all three tables, so they must keep the same order and length: entry 0
// is hospital 2, entry 6 is hospital 8.
constexpr eng::Ref<eng::Text> Self::*kRequirementTexts[] = {
    &Self::world2StarsRequirementText, &Self::world3StarsRequirementText, &Self::world4StarsRequirementText,
    &Self::world5StarsRequirementText, &Self::world6StarsRequirementText, &Self::world7StarsRequirementText,
    &Self::world8StarsRequirementText};
// In each holder child 0 carries the lock's animator and child 1 the particle burst; the unlock
// sequence finds them by that position.
constexpr eng::Ref<eng::Object> Self::*kLockHolders[] = {
    &Self::hospitalLockHolder2, &Self::hospitalLockHolder3, &Self::hospitalLockHolder4, &Self::hospitalLockHolder5,
    &Self::hospitalLockHolder6, &Self::hospitalLockHolder7, &Self::hospitalLockHolder8};

// True for a number that has a lock at all, even after that lock has been opened.
bool Locked(int hospital) { return hospital >= core::kFirstLockedHospital && hospital <= core::kLastHospital; }
// Call only after Locked: a smaller number would wrap round to a huge index.
size_t Slot(int hospital) { return size_t(hospital - core::kFirstLockedHospital); }

// Works down the whole tree, since a single image left as a target at some depth could still catch
// the tap.
void LetPointerThrough(eng::Object& o) {
    for (eng::Image* img : o.GetAll<eng::Image>()) img->SetRaycastTarget(false);
    for (eng::Object* c : o.children()) LetPointerThrough(*c);
}

// The played flag counts as shown for any non-zero value.
constexpr int kAnimationPlayed = 7;

}  // namespace

MapState& Map(eng::World& world) { return world.Slot<MapState>(); }

// The 0 for other numbers also reads as no stars needed, so a caller must check the range itself.
int Self::StarsRequirement(int hospital) const { return Locked(hospital) ? this->*kRequirements[Slot(hospital)] : 0; }

eng::Text* Self::StarsRequirementText(int hospital) const {
    return Locked(hospital) ? (this->*kRequirementTexts[Slot(hospital)]).get() : nullptr;
}

eng::Object* Self::LockHolder(int hospital) const {
    return Locked(hospital) ? (this->*kLockHolders[Slot(hospital)]).get() : nullptr;
}

void Self::OnCreate() {
    const int stars = core::Game(world()).numberOfStars;
    if (numberOfStarsText) numberOfStarsText->SetText(std::to_string(stars));
    // Each label reads like 35/40; those of unlocked hospitals are hidden in the next loop.
    for (int h = core::kFirstLockedHospital; h <= core::kLastHospital; ++h)
        if (eng::Text* t = StarsRequirementText(h))
            t->SetText(std::to_string(stars) + "/" + std::to_string(StarsRequirement(h)));
    plat::Store& store = world().store();
    for (int h = core::kFirstLockedHospital; h <= core::kLastHospital; ++h) {
        if (!core::IsHospitalUnlocked(store, h)) continue;
        // Once the animation has been played the lock is hidden at once; otherwise the sequence
        // still needs it on screen.
        if (store.GetInt(core::UnlockAnimationKey(h)) != 0) {
            if (eng::Object* lock = LockHolder(h)) lock->SetActive(false);
        } else {
            PlayUnlockHospitalanimation(h);
        }
        if (eng::Text* t = StarsRequirementText(h)) t->object().SetActive(false);
    }
    // Leaving the map disables every card's buttons through this holder.
    core::Game(world()).hospitalsHolder = hospitalsHolder;
    Map(world()).hospitalSelectManager = this;
}

void Self::PlayUnlockHospitalanimation(int hospitalIndex) {
    StartSequence("UnlockHolspitalAnimationCoroutine", UnlockHolspitalAnimationCoroutine(hospitalIndex));
}

// The marker is stored before the first wait and the played flag after it. A sequence cut short in
// that second leaves the flag at zero, so the next opening of the map can play it again.
eng::Sequence Self::UnlockHolspitalAnimationCoroutine(int hospital) {
    if (!Locked(hospital)) co_return;
    plat::Store& store = world().store();
    store.SetString(core::UnlockMarkerKey(hospital), core::UnlockMarker(hospital));
    co_await eng::Wait(1.0f);
    eng::Object* lock = LockHolder(hospital);
    if (eng::Object* overlay = lock ? lock->child(0) : nullptr)
        if (auto* a = overlay->Get<eng::Animator>()) a->Play("Unlock", 0, 0);
    // The lock fades away but stays in place; from now on taps go through it to the card.
    if (lock) LetPointerThrough(*lock);
    store.SetInt(core::UnlockAnimationKey(hospital), kAnimationPlayed);
    if (auto* s = sound::SoundManager::Instance(world())) s->PlayUnlockHospitalSound();
    co_await eng::Wait(0.5f);
    // Fetched again, because a pointer taken before the wait may no longer be good after it.
    lock = LockHolder(hospital);
    if (eng::Object* burst = lock ? lock->child(1) : nullptr)
        if (auto* p = burst->Get<eng::ParticleEmitter>()) p->Play();
}


// Hospital 1 is open from the start. With 35 stars and a requirement of 40, hospital 3 opens only
// if the store already has it unlocked, so a stored unlock outweighs the star count.
void Self::PlayWorld(int hospitalIndex) {
    core::SetBackButtonInteractable(world(), false);
    const bool known = hospitalIndex == 1 || Locked(hospitalIndex);
    // The Locked test guards the star test: hospital 9 would get a requirement of 0, which even 0
    // stars meet.
    const bool open = hospitalIndex == 1 ||
                      (Locked(hospitalIndex) && (core::Game(world()).numberOfStars >= StarsRequirement(hospitalIndex) ||
                                                 core::IsHospitalUnlocked(world().store(), hospitalIndex)));
    if (open) {
        // Set before the scene change; the carousel also falls back to it when choosing its first
        // card.
        core::Game(world()).selectedHospital = hospitalIndex;
        if (eng::Camera* cam = world().mainCamera())
            if (auto* nav = cam->object().Get<core::NavigationButtons>()) nav->GoToLevelScene();
        return;
    }
    // Cards are children in hospital order, hospital 1 at child 0. Numbers without a card stop
    // here, as 0 would turn into a huge child index.
    if (known)
        if (eng::Object* worlds = world().Find("Worlds"))
            if (eng::Object* card = worlds->child(size_t(hospitalIndex - 1)))
                if (auto* a = card->Get<eng::Animator>()) a->Play("HospitalLocked", 0, 0);
    // Nothing is leaving: the way back to the main menu stays open (the map has no pop-up whose
    // closing would bring it back).
    core::SetBackButtonInteractable(world(), true);
}

void Self::EnableCanvasGraphicsRaycaster() {
    if (canvasRaycaster) canvasRaycaster->SetEnabled(true);
}

// Returns one line per problem, and an empty list if none was found. numberOfStarsText and
// canvasRaycaster are not reported, as the code that uses them does nothing when they are empty.
std::vector<std::string> Self::Check() const {
    std::vector<std::string> out;
    if (!hospitalsHolder) out.push_back("field \"hospitalsHolder\": not set");
    for (int h = core::kFirstLockedHospital; h <= core::kLastHospital; ++h) {
        const std::string n = std::to_string(h);
        eng::Object* lock = LockHolder(h);
        if (!lock) {
            out.push_back("field \"hospitalLockHolder" + n + "\": not set");
            continue;
        }
        eng::Object* overlay = lock->child(0);
        eng::Animator* a = overlay ? overlay->Get<eng::Animator>() : nullptr;
        if (!a || !a->controller || !a->controller->Find("Unlock"))
            out.push_back("hospitalLockHolder" + n + ": child 0 needs an animator with the state \"Unlock\"");
        eng::Object* burst = lock->child(1);
        if (!burst || !burst->Get<eng::ParticleEmitter>())
            out.push_back("hospitalLockHolder" + n + ": child 1 needs a particle emitter");
        if (!StarsRequirementText(h)) out.push_back("field \"world" + n + "StarsRequirementText\": not set");
    }
    // Looks the cards up by the same name as PlayWorld, so the two strings must change together.
    eng::Object* worlds = world().Find("Worlds");
    if (!worlds) {
        out.push_back("no object \"Worlds\" holding the hospital cards");
    } else {
        for (size_t i = 0; i < worlds->childCount(); ++i) {
            eng::Animator* a = worlds->child(i)->Get<eng::Animator>();
            if (!a || !a->controller || !a->controller->Find("HospitalLocked"))
                out.push_back("\"" + worlds->child(i)->path() + "\" needs an animator with the state \"HospitalLocked\"");
        }
    }
    return out;
}

// The strings are the names given to the registry, so renaming a C++ member does not change them.
void RegisterHospitalSelectTypes() {
    eng::Registry::Global()
        .Add<HospitalSelectManager>("HospitalSelectManager")
        .Field("numberOfStarsText", &Self::numberOfStarsText)
        .Field("world2StarsRequirementText", &Self::world2StarsRequirementText)
        .Field("world3StarsRequirementText", &Self::world3StarsRequirementText)
        .Field("world4StarsRequirementText", &Self::world4StarsRequirementText)
        .Field("world5StarsRequirementText", &Self::world5StarsRequirementText)
        .Field("world6StarsRequirementText", &Self::world6StarsRequirementText)
        .Field("world7StarsRequirementText", &Self::world7StarsRequirementText)
        .Field("world8StarsRequirementText", &Self::world8StarsRequirementText)
        .Field("world2StarsRequirement", &Self::world2StarsRequirement)
        .Field("world3StarsRequirement", &Self::world3StarsRequirement)
        .Field("world4StarsRequirement", &Self::world4StarsRequirement)
        .Field("world5StarsRequirement", &Self::world5StarsRequirement)
        .Field("world6StarsRequirement", &Self::world6StarsRequirement)
        .Field("world7StarsRequirement", &Self::world7StarsRequirement)
        .Field("world8StarsRequirement", &Self::world8StarsRequirement)
        .Field("hospitalLockHolder2", &Self::hospitalLockHolder2)
        .Field("hospitalLockHolder3", &Self::hospitalLockHolder3)
        .Field("hospitalLockHolder4", &Self::hospitalLockHolder4)
        .Field("hospitalLockHolder5", &Self::hospitalLockHolder5)
        .Field("hospitalLockHolder6", &Self::hospitalLockHolder6)
        .Field("hospitalLockHolder7", &Self::hospitalLockHolder7)
        .Field("hospitalLockHolder8", &Self::hospitalLockHolder8)
        .Field("hospitalsHolder", &Self::hospitalsHolder)
        .Field("canvasRaycaster", &Self::canvasRaycaster)
        .Op("PlayWorld", &Self::PlayWorld)
        .Op("PlayUnlockHospitalanimation", &Self::PlayUnlockHospitalanimation)
        .Op("EnableCanvasGraphicsRaycaster", &Self::EnableCanvasGraphicsRaycaster)
        .Check(&Self::Check);
}

}  // namespace map
