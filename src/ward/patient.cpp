/*
 * Runs one patient's visit from walk-in to replacement. A walk-in ends by making the object the
 * level manager's current patient and enabling its buttons; a walk-out ends by instantiating a
 * random successor and destroying the walker. The level manager holds the state that successive
 * visits share, and it is looked up through the world at each use and tested for null. A separate
 * component moves pupils after the pointer, and the last function registers the types.
 */
#include "ward/patient.hpp"

#include <cmath>

#include "engine/animation.hpp"
#include "engine/object.hpp"
#include "engine/registry.hpp"
#include "engine/ui.hpp"
#include "engine/world.hpp"
#include "ward/cheer.hpp"
#include "ward/level_manager.hpp"

namespace ward {

namespace {

eng::Button* ButtonOn(eng::Object* o) { return o ? o->Get<eng::Button>() : nullptr; }

}  // namespace

// ---- Patient

eng::Object* Patient::HighFiveButtonObject() const {
    eng::Object* hand = highfiveHand.get();
    eng::Object* first = hand ? hand->child(0) : nullptr;
    return first ? first->child(0) : nullptr;
}

void Patient::OnCreate() {
    if (eng::Button* b = ButtonOn(HighFiveButtonObject()))
        b->AddListener([w = &world()] {
            // The manager is looked up when the button is pressed, so a press with no level
            // manager does nothing; the handler captures the world, not this patient.
            if (LevelManager* lm = Level(*w).levelManager.get()) lm->HighFivePressed();
        });
}

void Patient::PlayMouth(const std::string& state) {
    if (eng::Animator* a = mouth ? mouth->Get<eng::Animator>() : nullptr) a->Play(state);
}

void Patient::PlayOwn(const std::string& state) {
    if (auto* a = object().Get<eng::Animator>()) a->Play(state);
}

void Patient::SetParentButton(bool on) {
    if (eng::Button* b = ButtonOn(object().parent())) b->SetInteractable(on);
}

void Patient::CharacterHappy() {
    PlayMouth("MouthOpen");
    if (auto* cheer = object().Get<PatientCheer>()) cheer->Cheer();
}
void Patient::CharacterUnhappy() { PlayMouth("MouthClosed"); }
void Patient::CharacterFinishedLeave() { StartSequence("WalkOut", WalkOut()); }
void Patient::CharacterComingToOrdination() { StartSequence("WalkIn", WalkIn()); }

eng::Sequence Patient::WalkIn() {
    PlayOwn("CharacterWalking");
    // The test precedes each step, so the walk may overshoot: from kNextPatientX, 853, 52 steps of
    // 17 end at -31, past -17. ChangeNameToPatient then puts the object at exactly kReceptionX.
    while (object().localPosition().x > kReceptionX) {
        co_await eng::Wait(kWalkStepSeconds);
        eng::Vec3 p = object().localPosition();
        object().SetLocalPosition({p.x - kWalkStep, p.y, p.z});
    }
    PlayOwn("IdleState");
    // The swap comes before the buttons are enabled, so the manager already points at this patient
    // when they can be pressed.
    if (auto* swap = object().Get<SwapPatientsControl>()) swap->ChangeNameToPatient();
    SetParentButton(true);
    if (LevelManager* lm = Level(world()).levelManager.get())
        if (eng::Button* b = ButtonOn(lm->playPatientButton1.get())) b->SetInteractable(true);
}

eng::Sequence Patient::WalkOut() {
    SetParentButton(false);
    PlayOwn("CharacterWalking");
    // From -17, 52 steps of 17 reach -901, the first position not above -900.
    while (object().localPosition().x > kLeftOutX) {
        co_await eng::Wait(kWalkStepSeconds);
        eng::Vec3 p = object().localPosition();
        object().SetLocalPosition({p.x - kWalkStep, p.y, p.z});
    }
    PlayOwn("IdleState");
    // This must stay last, because CreatingNextPatient destroys the object that this sequence
    // belongs to.
    if (auto* swap = object().Get<SwapPatientsControl>()) swap->CreatingNextPatient();
}

std::vector<std::string> Patient::Check() const {
    std::vector<std::string> out;
    // A null name asks only that the reference is set; tools also pass the object name to match.
    // An unset reference gives one message, since it has no name to compare.
    auto need = [&](const eng::Ref<eng::Object>& r, const char* field, const char* name) {
        if (!r) out.push_back(std::string("field \"") + field + "\": not set");
        else if (name && r->name() != name)
            out.push_back(std::string("field \"") + field + "\": the object must be named \"" + name + "\", not \"" +
                          r->name() + "\"");
    };
#define WARD_NEED_TOOL(field, name) need(field, #field, name);
#define WARD_NEED(field) need(field, #field, nullptr);
    WARD_PATIENT_TOOLS(WARD_NEED_TOOL)
    WARD_PATIENT_MARKINGS(WARD_NEED)
    WARD_PATIENT_PARTS(WARD_NEED)
#undef WARD_NEED
#undef WARD_NEED_TOOL
    if (!characterMissionItems.empty()) out.push_back("field \"characterMissionItems\": must start empty");
    for (auto& p : MissionItemProblems(this, nullptr)) out.push_back(p);
    if (!ButtonOn(HighFiveButtonObject()))
        out.push_back("field \"highfiveHand\": the first child of its first child needs a Button");
    if (mouth && !mouth->Get<eng::Animator>()) out.push_back("field \"mouth\": needs an Animator");
    return out;
}

// ---- SwapPatientsControl

void SwapPatientsControl::ChangeNameToPatient() {
    object().SetName("Patient");
    if (LevelManager* lm = Level(world()).levelManager.get()) {
        lm->patient = &object();
        lm->patientChanging = false;
    }
    object().SetLocalPosition({kReceptionX, kPatientY, 0});
}

void SwapPatientsControl::CreatingNextPatient() {
    LevelManager* lm = Level(world()).levelManager.get();
    if (lm && !lm->deceasedCharacters.empty() && lm->patientesMenuPatientsHolder) {
        int i = world().random().Range(0, int(lm->deceasedCharacters.size()));
        eng::Object* holder = lm->patientesMenuPatientsHolder->child(0);
        eng::Object& next = world().Instantiate(lm->deceasedCharacters[size_t(i)], holder);
        next.SetLocalScale({1, 1, 1});
        next.SetLocalPosition({kNextPatientX, kPatientY, 0});
        next.SetName("NextPatient");
        lm->nextPatient = &next;
        lm->SetCharactersMissions(&next);
    }
    // Runs even when no successor was made, so with no manager, an empty list or no holder the
    // patient still goes.
    world().Destroy(object());
}

// ---- EyesFollow

void EyesFollow::OnAfterFrame() {
    if (!reference) return;
    eng::Vec3 rest = reference->position();
    eng::Vec3 target = rest;
    if (world().input().held()) {
        eng::Vec3 p = world().ScreenToWorld(world().input().position(), 0);
        eng::Vec2 off{(p.x - rest.x) * factor, (p.y - rest.y) * factor};
        float len = std::sqrt(off.x * off.x + off.y * off.y);
        // Shortens the offset to limit but keeps its direction. With the default factor 20 and
        // limit 50, a pointer 3 right and 4 up gives (60, 80), length 100, cut to (30, 40). The
        // len > 0 test matters only for a negative limit, where it prevents division by zero.
        if (len > limit && len > 0) off = {off.x * limit / len, off.y * limit / len};
        target = {rest.x + off.x, rest.y + off.y, rest.z};
    }
    eng::Vec3 cur = object().position();
    // A slow frame would carry the pupil past its target: the step never goes beyond it.
    float t = eng::Clamp01(factor * world().deltaTime());
    // At the default factor a 0.01 s frame covers a fifth of the remaining distance, and from 0.05
    // s on the pupil lands on the target.
    object().SetPosition({cur.x + (target.x - cur.x) * t, cur.y + (target.y - cur.y) * t, cur.z + (target.z - cur.z) * t});
}

void RegisterPatientTypes() {
    auto& r = eng::Registry::Global();
    auto p = r.Add<Patient>("Patient");
// The variadic part swallows the object name that tool rows carry, so one macro serves all three
// lists.
#define WARD_REG(field, ...) p.Field(#field, &Patient::field);
    WARD_PATIENT_TOOLS(WARD_REG)
    WARD_PATIENT_MARKINGS(WARD_REG)
    WARD_PATIENT_PARTS(WARD_REG)
#undef WARD_REG
    p.Field("characterMissionItems", &Patient::characterMissionItems)
        .Op("CharacterHappy", &Patient::CharacterHappy)
        .Op("CharacterUnhappy", &Patient::CharacterUnhappy)
        .Op("CharacterFinishedLeave", &Patient::CharacterFinishedLeave)
        .Op("CharacterComingToOrdination", &Patient::CharacterComingToOrdination)
        .Check(&Patient::Check);
    r.Add<SwapPatientsControl>("SwapPatientsControl")
        .Op("ChangeNameToPatient", &SwapPatientsControl::ChangeNameToPatient)
        .Op("CreatingNextPatient", &SwapPatientsControl::CreatingNextPatient);
    r.Add<EyesFollow>("EyesFollow")
        .Field("reference", &EyesFollow::reference)
        .Field("factor", &EyesFollow::factor)
        .Field("limit", &EyesFollow::limit);
}

}  // namespace ward
