// The end of a visit: the high five awards a star, stores it with every unlock it earns, shows the
// star and (at an exact requirement) the new-hospital banner, and sends the next patient in.
#include <string>

#include "core/global_variables.hpp"
#include "core/menu.hpp"
#include "engine/animation.hpp"
#include "engine/object.hpp"
#include "engine/particles.hpp"
#include "engine/ui.hpp"
#include "engine/world.hpp"
#include "platform/log.hpp"
#include "platform/services.hpp"
#include "platform/store.hpp"
#include "sound/sound_manager.hpp"
#include "tools/ward_link.hpp"
#include "ward/level_manager.hpp"
#include "ward/patient.hpp"

namespace ward {

namespace {

eng::ParticleEmitter* EmitterOn(const eng::Ref<eng::Object>& o) { return o ? o->Get<eng::ParticleEmitter>() : nullptr; }

}  // namespace

void LevelManager::HighFivePressed() {
    plat::Log* log = &world().log();
    world().ads().RequestInterstitial([log] { log->Debug("Interstitial Closed"); });
    StartSequence("HighFivePressedCoroutine", HighFivePressedCoroutine());
}

eng::Sequence LevelManager::HighFivePressedCoroutine() {
    if (menuManager && menuManager->popupOpened) co_return;
    Patient* p = CurrentPatient();
    SetButton(playPatientButton1, false);
    SetButton(playPatientButton2, false);
    // The reception comes back before the treated patient walks out: until the next one has
    // walked in, the patient itself (its holder's big button) must not start a visit either.
    patientChanging = true;
    if (patientesMenuPatientsHolder) SetButton(patientesMenuPatientsHolder->child(0), false);
    if (p)
        if (eng::Object* hand = p->HighFiveButtonObject())
            if (auto* b = hand->Get<eng::Button>()) b->SetInteractable(false);

    core::GameState& game = core::Game(world());
    const int newCount = core::PlusOne(game.numberOfStars);
    if (eng::Text* t = starsNumberEndHolder ? starsNumberEndHolder->Get<eng::Text>() : nullptr)
        t->text = std::to_string(newCount);
    if (starAnimationHolder)
        if (auto* a = starAnimationHolder->Get<eng::Animator>()) a->Play("StarAquired");
    if (auto* e = EmitterOn(starParticlesHolder)) e->Play();
    if (auto* s = sound::SoundManager::Instance(world())) s->PlayHighFiveSound();
    DisableSettingsButton();
    co_await eng::Wait(2.0f);

    PlayTransition();
    co_await eng::Wait(0.45f);

    // The banner marks the moment a requirement is reached exactly, once per hospital.
    plat::Store& store = world().store();
    for (int k = core::kFirstLockedHospital; k <= core::kLastHospital; ++k)
        if (newCount == game.Requirement(k) && store.GetString(core::UnlockMarkerKey(k)) != core::UnlockMarker(k))
            if (eng::Object* banner = newHospitalUnlockedAnimationHolder ? newHospitalUnlockedAnimationHolder->child(0) : nullptr)
                if (auto* a = banner->Get<eng::Animator>()) a->Play("NewHospitalUnlockedAnimation");
    EnableSettingsButton();
    if (auto* e = EmitterOn(starParticlesHolder)) e->Stop();
    if (thermometerProgressBar && thermometerProgressBar->activeInHierarchy())
        if (eng::Object* bar = thermometerProgressBar->parent()) bar->SetActive(false);
    for (auto& item : missionItems) {
        const tools::ItemStarter* row = item ? tools::FindItemStarter(item->name()) : nullptr;
        if (item && !(row && row->staysOnPatient)) item->SetActive(false);
    }
    currentMissionItemIndex = 0;
    p = CurrentPatient();
    if (p && p->highfiveHand) p->highfiveHand->SetActive(false);
    if (menuManager) menuManager->ShowMenu(patientMenu.get());
    // The reception has its own way back (to the map).
    if (treatmentBackButton) treatmentBackButton->SetActive(false);
    if (patient && patientesMenuPatientsHolder) patient->SetParent(patientesMenuPatientsHolder->child(0));

    game.numberOfStars = newCount;
    store.SetInt(core::keys::StarsNumber, game.numberOfStars);
    core::StoreUnlocksFor(store, game.numberOfStars);
    // Saved at once: a child who closes the app right after the high five keeps the star.
    store.Save();
    ChangePatients();
}

void LevelManager::DontWantToWatchVideoForStar() {
    if (bonusStarPopup && bonusStarPopup->activeInHierarchy() && menuManager)
        menuManager->ClosePopUpMenu(bonusStarPopup.get());
}

}  // namespace ward
