/*
 * Adapts a LevelManager to the tools::WardLink interface by forwarding calls to it. Every call
 * first tests the reference to the manager: with none, lookups answer null, an empty string, false
 * or hospital 1, and actions do nothing. Patient parts are looked up through the manager's current
 * patient at each call, so the answer follows a change of patient. The wound for sewing is kept on
 * the manager, where one call stores it and another reads it back.
 */
#include "ward/tools_link.hpp"

#include "core/global_variables.hpp"
#include "core/menu.hpp"
#include "engine/object.hpp"
#include "tools/ward_link.hpp"
#include "ward/level_manager.hpp"
#include "ward/patient.hpp"

namespace ward {

namespace {

class LiveWard : public tools::WardLink {
public:
    // The link lives under its caller's unique_ptr, so it can outlast the ward; it holds a
    // reference without owning, and every method must test it first.
    eng::Ref<LevelManager> lm;

    eng::Object* itemsProgressbar() override { return lm ? lm->itemsProgressbar.get() : nullptr; }
    eng::Object* sparcleParticle() override { return lm ? lm->sparcleParticle.get() : nullptr; }
    eng::Object* thermometerProgressBar() override { return lm ? lm->thermometerProgressBar.get() : nullptr; }
    std::string fixedThornAndWoundSprite() override { return lm ? lm->fixedThornAndWoundSprite : std::string(); }
    // Needs both the manager and its menu manager; with either absent no popup counts as open.
    bool popupOpened() override { return lm && lm->menuManager && lm->menuManager->popupOpened; }
    eng::Object* patient() override { return lm ? lm->patient.get() : nullptr; }
    eng::Object* patientPart(tools::PatientPart part) override {
        Patient* p = lm ? lm->CurrentPatient() : nullptr;
        if (!p) return nullptr;
        // There is no default case, so a compiler's switch warnings can point out an enumerator
        // added later; a value with no case reaches the null return below.
        switch (part) {
            case tools::PatientPart::Mouth: return p->mouth.get();
            case tools::PatientPart::Nose: return p->nose.get();
            case tools::PatientPart::Ear: return p->ear.get();
            case tools::PatientPart::StomackPlace: return p->stomackPlace.get();
            case tools::PatientPart::BandagePlace: return p->bandagePlace.get();
            case tools::PatientPart::BandageImageHolder: return p->bandageImageHolder.get();
            case tools::PatientPart::NotAnimatedObjectsHolder: return p->notAnimatedObjectsHolder.get();
            case tools::PatientPart::RemovedThorns: return p->removedThorns.get();
            case tools::PatientPart::RemovedCreatures: return p->removedCreatures.get();
        }
        return nullptr;
    }
    void SetWoundForSewing(eng::Object* wound) override {
        if (lm) lm->woundForSewing = wound;
    }
    void FillProgressBarForAmount(float amount) override {
        if (lm) lm->FillProgressBarForAmount(amount);
    }
    void FinishedUsingItem() override {
        if (lm) lm->FinishedUsingItem();
    }
    eng::Object* wardObject(tools::WardObject which) override {
        if (!lm) return nullptr;
        using W = tools::WardObject;
        switch (which) {
            case W::DoctorMenu: return lm->doctorMenu.get();
            case W::SuccessParticle: return lm->successParticle.get();
            case W::PotionPouringPosition: return lm->potionPouringPosition.get();
            case W::PlastersScrollRect: return lm->plastersScrollRect.get();
            case W::FoodScrollRect: return lm->foodScrollRect.get();
            case W::PlastersPlateHolder: return lm->plastersPlateHolder.get();
            case W::FoodPlateHolder: return lm->foodPlateHolder.get();
            case W::Plaster: return lm->plaster.get();
            case W::Food: return lm->food.get();
            case W::RendgenItem: return lm->rendgenItem.get();
            case W::SettingsButton: return lm->settingsButton.get();
        }
        return nullptr;
    }
    eng::Object* woundForSewing() override { return lm ? lm->woundForSewing.get() : nullptr; }
    void PlayTransition() override {
        if (lm) lm->PlayItemTransition();
    }
    void ShowScreen(eng::Object& screen) override {
        if (lm && lm->menuManager) lm->menuManager->ShowMenu(&screen);
    }
    void ShowDoctorMenu() override {
        if (lm && lm->menuManager) lm->menuManager->ShowMenu(lm->doctorMenu.get());
    }
    void DisableSettingsButton() override {
        if (lm) lm->DisableSettingsButton();
    }
    void EnableSettingsButton() override {
        if (lm) lm->EnableSettingsButton();
    }
    // The game state is reached through the manager's world, so without a manager there is nothing
    // to read and the answer is 1, not 0.
    int selectedHospital() override { return lm ? core::Game(lm->world()).selectedHospital : 1; }
    void SetClickedPlasterImage(const std::string& sprite) override {
        if (lm) lm->clickedPlasterImage = sprite;
    }
};

}  // namespace

// The caller owns the link but not the ward; until lm is set, a fresh LiveWard answers as if there
// were no ward.
std::unique_ptr<tools::WardLink> MakeWardLink(LevelManager& ward) {
    auto link = std::make_unique<LiveWard>();
    link->lm = &ward;
    return link;
}

}  // namespace ward
