/*
 * Runs a visit to the treatment room as a chain of named sequences that wait between steps.
 * SetCurrentLevel takes over the patient's mission items and starts the first; Dispatch finds its
 * starter row by object name. Progress then arrives through FillProgressBarForAmount, and a full
 * bar leads to FinishedUsingItem, which puts the item away and starts the next or ends the visit.
 * The shared cursor is currentMissionItemIndex, so code that resumes after a wait cannot assume it
 * still points at the same item. OnCreate has to come first, since it makes the patients and the
 * ward link handed to the starters.
 */
#include "ward/level_manager.hpp"

#include <algorithm>


#include "core/global_variables.hpp"
#include "core/menu.hpp"
#include "engine/animation.hpp"
#include "engine/object.hpp"
#include "engine/registry.hpp"
#include "engine/ui.hpp"
#include "engine/world.hpp"
#include "platform/log.hpp"
#include "sound/sound_manager.hpp"
#include "tools/ward_link.hpp"
#include "ward/cheer.hpp"
#include "ward/patient.hpp"
#include "ward/tools_link.hpp"

namespace ward {

namespace {

// Serves both as the amount per step and as the wait between steps, so changing it alters the
// smoothness but hardly the speed: nominally one whole bar per 1.0 of waiting.
constexpr float kFillStep = 0.02f;
constexpr float kFillLeave = 0.96f;   // a fill that passes this stops
constexpr float kFillFinish = 0.97f;  // and one that reached this finishes the item

// Accepts null, so callers can pass a child or field that may not be there; an object without an
// Image gives the same null.
eng::Image* ImageOn(eng::Object* o) { return o ? o->Get<eng::Image>() : nullptr; }

void PlayOn(eng::Object* o, const std::string& state) {
    if (eng::Animator* a = o ? o->Get<eng::Animator>() : nullptr) a->Play(state);
}

}  // namespace

// A name without a starter row counts as no treatment game, not as an error.
bool IsTreatmentGame(const std::string& itemName) {
    const tools::ItemStarter* row = tools::FindItemStarter(itemName);
    return row && row->screen;
}

// The names here must equal the object names in the scene, because Dispatch looks rows up by the
// item's name. The seven game rows get no start function: Dispatch shows their screen and still
// reports success. Rendgen gets one that activates the object itself.
void RegisterWardItemStarters() {
    tools::ItemStarter game;
    game.screen = true;
    game.placeholder = true;
    for (const char* name : {"CraneGame", "MouthMiniGame", "BonesPuzzleGame", "MagicPotionGame",
                             "SeekAndDestroyBacterias", "SewingWound", "TeethGame"})
        tools::RegisterItemStarter(name, game);

    tools::ItemStarter xray;
    xray.placeholder = true;
    xray.start = [](eng::Object& item, tools::WardLink&) {
        item.SetActive(true);
        PlayOn(&item, "RendgenIdle");
    };
    tools::RegisterItemStarter("Rendgen", xray);
}

// ---- creation

eng::Object* LevelManager::MakePatient(float x, const char* name) {
    // Without templates or a holder there is no patient. OnCreate passes that null on, which
    // SetCharactersMissions and CurrentPatient both accept.
    if (deceasedCharacters.empty() || !patientesMenuPatientsHolder) return nullptr;
    // The upper bound is exclusive: three templates give an index of 0, 1 or 2.
    int i = world().random().Range(0, int(deceasedCharacters.size()));
    eng::Object& p = world().Instantiate(deceasedCharacters[size_t(i)], patientesMenuPatientsHolder->child(0));
    p.SetLocalScale({1, 1, 1});
    p.SetLocalPosition({x, kPatientY, 0});
    p.SetName(name);
    return &p;
}

LevelState& Level(eng::World& world) { return world.Slot<LevelState>(); }

// The constructor and destructor are defined here because the header only forward-declares
// WardLink, and the unique_ptr needs the full type to delete it.
LevelManager::LevelManager() = default;
LevelManager::~LevelManager() = default;

// The order of the two mission draws matters: the first stores its number in lastPlayedGame and
// the second avoids that number, so with a hospital from 1 to 8 the two waiting patients get
// different draws.
void LevelManager::OnCreate() {
    patient = MakePatient(kReceptionX, "Patient");
    SetCharactersMissions(patient.get());
    nextPatient = MakePatient(kNextPatientX, "NextPatient");
    SetCharactersMissions(nextPatient.get());
    Level(world()).levelManager = this;
    link_ = MakeWardLink(*this);
    tools::SetWard(world(), link_.get());
}

// The link dies with this component, so the world must let go of it first. The comparison keeps an
// old ward from unregistering the link of another ward that has been set since.
void LevelManager::OnDestroy() {
    if (tools::Ward(world()) == link_.get()) tools::SetWard(world(), nullptr);
}

// Looks the component up afresh on every call and may return null. After a wait, call it again
// instead of keeping the earlier pointer.
Patient* LevelManager::CurrentPatient() const { return patient ? patient->Get<Patient>() : nullptr; }

eng::Object* LevelManager::ItemsBarFill() const { return itemsProgressbar ? itemsProgressbar->child(0) : nullptr; }

void LevelManager::SetButton(eng::Object* obj, bool on) {
    if (auto* b = obj ? obj->Get<eng::Button>() : nullptr) b->SetInteractable(on);
}

void LevelManager::PlayTransition() { PlayOn(transitionAnimationHolder.get(), "TransitionAnimation"); }

// ---- visit start

void LevelManager::SetCurrentLevel() {
    if (patientChanging) return;
    StartSequence("SetCurrentLevel", VisitStart());
}

// Copies what the visit needs from the patient into the ward's fields, moves the patient into the
// doctor's menu and starts the first item. The play buttons are off while this goes on, so a
// second press cannot start another visit over it.
eng::Sequence LevelManager::VisitStart() {
    if (newHospitalUnlockedAnimationHolder) PlayOn(newHospitalUnlockedAnimationHolder->child(0), "NewHospitalIdleAnimation");
    PlayTransition();
    DisableSettingsButton();
    SetButton(playPatientButton1, false);
    SetButton(playPatientButton2, false);
    co_await eng::Wait(0.4f);

    Patient* p = CurrentPatient();
    if (!p) co_return;
    // The visit works on its own copy of the list. The index below must restart at 0 together with
    // it, since it is an index into this list.
    missionItems = p->characterMissionItems;
    if (p->highfiveHand) p->highfiveHand->SetActive(false);
    highFiveHand = p->highfiveHand;
    removedThorns = p->removedThorns;
    thermometerProgressBar = p->thermometerProgressBar;
    if (menuManager) menuManager->ShowMenu(doctorMenu.get());
    // Only the first item is visible at the start; the others are activated when their turn comes.
    // An object listed twice ends up with the state of its last entry, so a mission must not
    // repeat its first item later on.
    for (size_t i = 0; i < missionItems.size(); ++i)
        if (eng::Object* item = missionItems[i].get()) item->SetActive(i == 0);
    currentMissionItemIndex = 0;
    if (highFiveHand) highFiveHand->SetActive(false);
    patient->SetParent(doctorMenuPatientHolder.get());
    patient->SetAnchoredPosition({0, 0});
    if (auto* cheer = patient->Get<PatientCheer>()) cheer->Hurt();
    if (p->injuryImage)
        if (eng::Object* bubble = p->injuryImage->parent()) bubble->SetActive(false);
    if (!missionItems.empty()) StartAppropriateItemGame(missionItems[0].get());
    // Hospital numbers start at 1: hospital 3 uses hospitalBackgrounds[2]. A number outside the
    // list switches no background on.
    int h = core::Game(world()).selectedHospital;
    if (h >= 1 && size_t(h) <= hospitalBackgrounds.size())
        if (eng::Object* bg = hospitalBackgrounds[size_t(h - 1)].get()) bg->SetActive(true);
    if (menuManager) menuManager->ShowMenu(doctorMenu.get());
    if (treatmentBackButton) treatmentBackButton->SetActive(true);
    EnableSettingsButton();
    SetButton(playPatientButton1, true);
    SetButton(playPatientButton2, true);
}

// ---- item start and dispatch

void LevelManager::StartAppropriateItemGame(eng::Object* item) {
    StartSequence("StartAppropriateItemGame", ItemStart(item));
}

// The item is held as a Ref because the sequence outlives the caller's pointer across the wait.
// The bar is emptied before the item starts, so its shares count from 0.
eng::Sequence LevelManager::ItemStart(eng::Ref<eng::Object> item) {
    // A fill still running belongs to the item put away: it must not count for this one.
    StopSequence("FillProgressBar");
    fillTarget_ = 0;
    if (eng::Image* fill = ImageOn(ItemsBarFill())) fill->fillAmount = 0;
    co_await eng::Wait(0.1f);
    // An item that cannot start is skipped, so that the visit goes on and no child is left waiting.
    const bool current = size_t(currentMissionItemIndex) < missionItems.size() &&
                         missionItems[size_t(currentMissionItemIndex)].get() == item.get();
    // For a missing entry the comparison above is null against null, so it still counts as current
    // and the visit moves past it. An item started out of turn can fail without ending the current
    // one.
    if (!Dispatch(item.get()) && current) FinishedUsingItem();
}

// True means that the item was started, not that it is done; the end is reported through
// FinishedUsingItem. All checks come before ShowScreen, so a refused item leaves no screen open,
// and the screen is shown before the start function runs.
bool LevelManager::Dispatch(eng::Object* item) {
    plat::Log& log = world().log();
    if (!item) {
        log.Error("mission item " + std::to_string(currentMissionItemIndex + 1) +
                  " is missing from the patient: skipped");
        return false;
    }
    const tools::ItemStarter* row = tools::FindItemStarter(item->name());
    if (!row) {
        // The scene check reports such an item; a ward that still meets one says so.
        log.Error("mission item \"" + item->name() + "\" at \"" + item->path() +
                  "\" has no item starter: skipped");
        return false;
    }
    if (row->check) {
        auto problems = row->check(*item);
        // Every problem is logged, though one is enough to refuse the item.
        for (auto& p : problems) log.Error("mission item \"" + item->name() + "\" at \"" + item->path() + "\" " + p + ": skipped");
        if (!problems.empty()) return false;
    }
    if (row->screen) link_->ShowScreen(*item);
    if (row->start) row->start(*item, *link_);
    return true;
}

// ---- bars

void LevelManager::FillProgressBarForAmount(float amount) {
    // A share that comes while a fill runs joins that fill's target. A fill of its own would start
    // from the bar's level of the moment and count only what the running one has not reached yet.
    if (IsSequenceRunning("FillProgressBar")) {
        // The running loop reads fillTarget_ on each pass, so raising it is enough. The cap keeps
        // the target within the bar: 0.8 plus a share of 0.3 gives 1.0, not 1.1.
        fillTarget_ = std::min(1.0f, fillTarget_ + amount);
        return;
    }
    StartSequence("FillProgressBar", FillProgressBar(amount));
}

// Steps the bar up until it reaches fillTarget_, which can leave it slightly above: from 0 with a
// share of 0.25, twelve steps give 0.24 and the thirteenth stops at 0.26.
eng::Sequence LevelManager::FillProgressBar(float amount) {
    eng::Ref<eng::Image> fill = ImageOn(ItemsBarFill());
    if (!fill) co_return;
    const int item = currentMissionItemIndex;
    float start = fill->fillAmount;
    // Lowers only the computed start, not the bar itself: at 0.9 with a share of 0.25, start
    // becomes 0.75 and the target 1.0.
    if (start + amount > 1.0f) start = 1.0f - amount;
    fillTarget_ = start + amount;
    // The image is tested again on each pass because it can disappear during the wait.
    while (fill && fill->fillAmount < fillTarget_ && fill->fillAmount != 1.0f) {
        fill->fillAmount += kFillStep;
        co_await eng::Wait(kFillStep);
        if (!fill || fill->fillAmount > kFillLeave) break;
    }
    if (fill && fill->fillAmount >= kFillFinish) {
        if (itemsProgressbar) itemsProgressbar->SetActive(false);
        // The sequence still counts as running during this wait, so a share arriving now only
        // changes fillTarget_, which the ended loop no longer reads.
        co_await eng::Wait(1.0f);
        // Overlapping fills that all reach the top finish their item once, not once each.
        if (currentMissionItemIndex == item && !IsSequenceRunning("FinishedUsingItemCoroutine")) FinishedUsingItem();
    }
}

void LevelManager::LowerThermometerProgressBar(float amount) {
    StartSequence("LowerThermometerProgressBar", LowerThermometer(amount));
}

// The level to reach is fixed at the start: from 0.8 with an amount of 0.5 it stops near 0.3,
// after about 25 steps. FinishedUsingItemCoroutine waits 1.5 meanwhile, longer than a whole bar
// nominally needs.
eng::Sequence LevelManager::LowerThermometer(float amount) {
    eng::Ref<eng::Image> fill = ImageOn(thermometerProgressBar.get());
    if (!fill) co_return;
    const float start = fill->fillAmount;
    while (fill && fill->fillAmount > start - amount) {
        fill->fillAmount -= kFillStep;
        co_await eng::Wait(kFillStep);
    }
}

// ---- finishing an item

void LevelManager::FinishedUsingItem() { StartSequence("FinishedUsingItemCoroutine", FinishedUsingItemCoroutine()); }

// Puts the current item away in a fixed order: thermometer, transition, cheer, put-away action,
// hiding, then the next item or the happy ending.
eng::Sequence LevelManager::FinishedUsingItemCoroutine() {
    // Outside a visit there is no item to put away, and the settings button must stay usable.
    if (currentMissionItemIndex < 0 || size_t(currentMissionItemIndex) >= missionItems.size()) co_return;
    DisableSettingsButton();
    // The item is held by Ref and tested again below, since it can vanish during the waits. The
    // row is a plain pointer kept across them, so the starter table must not move or drop its rows
    // during a visit.
    eng::Ref<eng::Object> item = missionItems[size_t(currentMissionItemIndex)];
    const tools::ItemStarter* row = item ? tools::FindItemStarter(item->name()) : nullptr;
    if (row && row->lowersThermometer > 0) {
        LowerThermometerProgressBar(row->lowersThermometer);
        co_await eng::Wait(1.5f);
    }
    // Treatment-game screens skip the transition and its two waits. A missing item or one without
    // a row takes this path too, while closesMouth has an effect only for rows without a screen.
    if (!row || !row->screen) {
        PlayTransition();
        co_await eng::Wait(0.25f);
        co_await eng::Wait(0.25f);
        if (row && row->closesMouth)
            if (Patient* p = CurrentPatient()) p->PlayMouth("MouthClosed");
    }
    // Must run before the index moves on, because the second argument tells whether this is the
    // last item: with four items, index 3 gives 3 + 1 >= 4.
    if (Patient* p = CurrentPatient())
        if (auto* cheer = p->object().Get<PatientCheer>())
            cheer->ItemDone(item ? item->name() : std::string(), size_t(currentMissionItemIndex) + 1 >= missionItems.size(),
                            !(row && row->screen));
    // The row's put-away action runs before the item is hidden. An item with staysOnPatient still
    // gets that action and only keeps its visibility.
    TurnOffAdditionalItems(item.get());
    if (item && !(row && row->staysOnPatient)) item->SetActive(false);
    // The next item is activated before it is started. A null one is passed on as well, and
    // ItemStart then skips it. After the last item the index stays where it is.
    if (size_t(currentMissionItemIndex) + 1 < missionItems.size()) {
        ++currentMissionItemIndex;
        eng::Object* next = missionItems[size_t(currentMissionItemIndex)].get();
        if (next) next->SetActive(true);
        StartAppropriateItemGame(next);
    } else {
        world().log().Debug("All items used!");
        if (itemsProgressbar) itemsProgressbar->SetActive(false);
        if (Patient* p = CurrentPatient()) {
            if (p->highfiveHand) p->highfiveHand->SetActive(true);
            p->CharacterHappy();
        }
    }
    EnableSettingsButton();
}

// ---- settings button

void LevelManager::DisableSettingsButton() { SetButton(settingsButton, false); }

// Disabling takes effect at once, but enabling only after the wait in the coroutine below.
void LevelManager::EnableSettingsButton() {
    StartSequence("EnableSettingsButtonCoroutine", EnableSettingsButtonCoroutine());
}

eng::Sequence LevelManager::EnableSettingsButtonCoroutine() {
    co_await eng::Wait(0.68f);
    SetButton(settingsButton, true);
}

// ---- patient change

void LevelManager::ChangePatients() { StartSequence("ChangePatients", ChangePatientsCoroutine()); }

// Only sets both patients walking; it does not exchange patient and nextPatient. The current
// patient is looked up again after the wait because it may be gone by then.
eng::Sequence LevelManager::ChangePatientsCoroutine() {
    if (Patient* p = CurrentPatient()) p->PlayMouth("MouthOpen");
    co_await eng::Wait(0.5f);
    if (Patient* p = CurrentPatient()) p->CharacterFinishedLeave();
    if (Patient* n = nextPatient ? nextPatient->Get<Patient>() : nullptr) n->CharacterComingToOrdination();
    if (auto* s = sound::SoundManager::Instance(world())) s->PlayCatWalkingSound();
}

// ---- plaster and food panels

void LevelManager::OnFrame() {
    // A press with nothing selected drops the chosen picture, so a later CreatePlaster or
    // CreateFood does nothing.
    if (world().input().pressedThisFrame() && !eng::Selection::Get(world())) clickedPlasterImage.clear();
}

void LevelManager::CreatePlaster() { CreateFromPanel(plaster, plastersScrollRect); }
void LevelManager::CreateFood() { CreateFromPanel(food, foodScrollRect); }

// Uses up the chosen picture: it is cleared once the copy has it, so one choice gives one copy,
// and a call without a choice is ignored. Plasters and food differ only in the original and the
// panel passed in.
void LevelManager::CreateFromPanel(const eng::Ref<eng::Object>& original, const eng::Ref<eng::Object>& panel) {
    if (clickedPlasterImage.empty() || !original) return;
    eng::Object& copy = world().Instantiate(*original, doctorMenu.get());
    copy.SetName(original->name());
    // The originals are kept inactive in the scene, so the copy has to be switched on.
    copy.SetActive(true);
    copy.SetPosition(world().ScreenToWorld(world().input().position(), 0));
    if (eng::Image* img = copy.Get<eng::Image>()) img->sprite = clickedPlasterImage;
    copy.SetLocalScale({1, 1, 1});
    clickedPlasterImage.clear();
    // The panel stops scrolling while the copy is dragged.
    if (auto* sv = panel ? panel->Get<eng::ScrollView>() : nullptr) sv->SetEnabled(false);
}

// ---- checks

std::vector<std::string> LevelManager::Check() const {
    // Passing no patient limits this part to the items held by the ward itself. Problems are
    // collected, not thrown; an empty list means that nothing was found.
    std::vector<std::string> out = MissionItemProblems(nullptr, this);
    if (deceasedCharacters.empty()) out.push_back("field \"deceasedCharacters\": no patient templates");
    // The nine rows of the mission table plus the mixed mission make ten pictures. The two counts
    // of 8 below match the eight hospital pools in missions.cpp.
    if (injuryImages.size() != 10) out.push_back("field \"injuryImages\": needs 10 sprites, one per mission");
    if (hospitalBackgrounds.size() != 8) out.push_back("field \"hospitalBackgrounds\": needs 8 objects");
    if (receptionBackgrounds.size() != 8) out.push_back("field \"receptionBackgrounds\": needs 8 objects");
    // Names matter because starters are found by object name: a crane game object under another
    // name would be set here and yet not start. A null name asks only that the field be set.
    auto need = [&](const eng::Ref<eng::Object>& r, const char* field, const char* name) {
        if (!r) out.push_back(std::string("field \"") + field + "\": not set");
        else if (name && r->name() != name)
            out.push_back(std::string("field \"") + field + "\": the object must be named \"" + name + "\"");
    };
    need(craneGame, "craneGame", "CraneGame");
    need(mouthBacteriaGame, "mouthBacteriaGame", "MouthMiniGame");
    need(bonesPuzzleGame, "bonesPuzzleGame", "BonesPuzzleGame");
    need(magicPotionGame, "magicPotionGame", "MagicPotionGame");
    need(seekAndDestroyBacteriasGame, "seekAndDestroyBacteriasGame", "SeekAndDestroyBacterias");
    need(sewingWoundGame, "sewingWoundGame", "SewingWound");
    need(teethGame, "teethGame", "TeethGame");
    need(rendgenItem, "rendgenItem", "Rendgen");
    need(plastersScrollRect, "plastersScrollRect", "PlastersScrollRect");
    need(foodScrollRect, "foodScrollRect", "FoodScrollRect");
    need(patientMenu, "patientMenu", nullptr);
    need(doctorMenu, "doctorMenu", nullptr);
    need(itemsProgressbar, "itemsProgressbar", nullptr);
    need(transitionAnimationHolder, "transitionAnimationHolder", nullptr);
    need(newHospitalUnlockedAnimationHolder, "newHospitalUnlockedAnimationHolder", nullptr);
    need(starAnimationHolder, "starAnimationHolder", nullptr);
    need(starParticlesHolder, "starParticlesHolder", nullptr);
    need(starsNumberEndHolder, "starsNumberEndHolder", nullptr);
    need(settingsButton, "settingsButton", nullptr);
    need(playPatientButton1, "playPatientButton1", nullptr);
    need(playPatientButton2, "playPatientButton2", nullptr);
    need(treatmentBackButton, "treatmentBackButton", nullptr);
    if (!menuManager) out.push_back("field \"menuManager\": not set");
    // MakePatient puts the patients under this first child, not under the holder itself.
    if (patientesMenuPatientsHolder && !patientesMenuPatientsHolder->child(0))
        out.push_back("field \"patientesMenuPatientsHolder\": needs a first child to hold the patients");
    if (itemsProgressbar && !ImageOn(itemsProgressbar->child(0)))
        out.push_back("field \"itemsProgressbar\": its first child needs an Image (the fill)");
    return out;
}

// Binds the text names of fields and operations to members. Check repeats these field names in its
// messages, so rename both together. State set during play, such as missionItems and
// patientChanging, is left out.
void RegisterLevelManagerType() {
    eng::Registry::Global()
        .Add<LevelManager>("LevelManager")
        .Field("deceasedCharacters", &LevelManager::deceasedCharacters)
        .Field("patientMenu", &LevelManager::patientMenu)
        .Field("doctorMenu", &LevelManager::doctorMenu)
        .Field("menuManager", &LevelManager::menuManager)
        .Field("patientesMenuPatientsHolder", &LevelManager::patientesMenuPatientsHolder)
        .Field("doctorMenuPatientHolder", &LevelManager::doctorMenuPatientHolder)
        .Field("itemsProgressbar", &LevelManager::itemsProgressbar)
        .Field("craneGame", &LevelManager::craneGame)
        .Field("mouthBacteriaGame", &LevelManager::mouthBacteriaGame)
        .Field("bonesPuzzleGame", &LevelManager::bonesPuzzleGame)
        .Field("magicPotionGame", &LevelManager::magicPotionGame)
        .Field("seekAndDestroyBacteriasGame", &LevelManager::seekAndDestroyBacteriasGame)
        .Field("sewingWoundGame", &LevelManager::sewingWoundGame)
        .Field("teethGame", &LevelManager::teethGame)
        .Field("rendgenItem", &LevelManager::rendgenItem)
        .Field("plastersScrollRect", &LevelManager::plastersScrollRect)
        .Field("foodScrollRect", &LevelManager::foodScrollRect)
        .Field("plastersPlateHolder", &LevelManager::plastersPlateHolder)
        .Field("foodPlateHolder", &LevelManager::foodPlateHolder)
        .Field("plaster", &LevelManager::plaster)
        .Field("food", &LevelManager::food)
        .Field("injuryImages", &LevelManager::injuryImages)
        .Field("hospitalBackgrounds", &LevelManager::hospitalBackgrounds)
        .Field("receptionBackgrounds", &LevelManager::receptionBackgrounds)
        .Field("transitionAnimationHolder", &LevelManager::transitionAnimationHolder)
        .Field("newHospitalUnlockedAnimationHolder", &LevelManager::newHospitalUnlockedAnimationHolder)
        .Field("starAnimationHolder", &LevelManager::starAnimationHolder)
        .Field("starParticlesHolder", &LevelManager::starParticlesHolder)
        .Field("starsNumberEndHolder", &LevelManager::starsNumberEndHolder)
        .Field("settingsButton", &LevelManager::settingsButton)
        .Field("playPatientButton1", &LevelManager::playPatientButton1)
        .Field("playPatientButton2", &LevelManager::playPatientButton2)
        .Field("treatmentBackButton", &LevelManager::treatmentBackButton)
        .Field("successParticle", &LevelManager::successParticle)
        .Field("sparcleParticle", &LevelManager::sparcleParticle)
        .Field("fixedThornAndWoundSprite", &LevelManager::fixedThornAndWoundSprite)
        .Field("potionPouringPosition", &LevelManager::potionPouringPosition)
        .Field("bonusStarPopup", &LevelManager::bonusStarPopup)
        .Op("SetCurrentLevel", &LevelManager::SetCurrentLevel)
        .Op("FillProgressBarForAmount", &LevelManager::FillProgressBarForAmount)
        .Op("FinishedUsingItem", &LevelManager::FinishedUsingItem)
        .Op("LowerThermometerProgressBar", &LevelManager::LowerThermometerProgressBar)
        .Op("StartAppropriateItemGame", &LevelManager::StartAppropriateItemGame)
        .Op("DisableSettingsButton", &LevelManager::DisableSettingsButton)
        .Op("EnableSettingsButton", &LevelManager::EnableSettingsButton)
        .Op("ChangePatients", &LevelManager::ChangePatients)
        .Op("CreatePlaster", &LevelManager::CreatePlaster)
        .Op("CreateFood", &LevelManager::CreateFood)
        .Op("SetCharactersMissions", &LevelManager::SetCharactersMissions)
        .Op("TurnOffAdditionalItems", &LevelManager::TurnOffAdditionalItems)
        .Op("HighFivePressed", &LevelManager::HighFivePressed)
        .Op("DontWantToWatchVideoForStar", &LevelManager::DontWantToWatchVideoForStar)
        .Op("WatchVideoForBonusStar", &LevelManager::WatchVideoForBonusStar)
        .Op("RewardPlayerForWachedVideo", &LevelManager::RewardPlayerForWachedVideo)
        .Op("ShowVideoReward", &LevelManager::ShowVideoReward)
        .Check(&LevelManager::Check);
}

}  // namespace ward
