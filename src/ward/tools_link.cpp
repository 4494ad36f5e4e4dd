#include "ward/tools_link.hpp"

#include "core/menu.hpp"
#include "engine/object.hpp"
#include "tools/ward_link.hpp"
#include "ward/level_manager.hpp"
#include "ward/patient.hpp"

namespace ward {

namespace {

class LiveWard : public tools::WardLink {
public:
    eng::Ref<LevelManager> lm;

    eng::Object* itemsProgressbar() override { return lm ? lm->itemsProgressbar.get() : nullptr; }
    eng::Object* sparcleParticle() override { return lm ? lm->sparcleParticle.get() : nullptr; }
    eng::Object* thermometerProgressBar() override { return lm ? lm->thermometerProgressBar.get() : nullptr; }
    std::string fixedThornAndWoundSprite() override { return lm ? lm->fixedThornAndWoundSprite : std::string(); }
    bool popupOpened() override { return lm && lm->menuManager && lm->menuManager->popupOpened; }
    eng::Object* patient() override { return lm ? lm->patient.get() : nullptr; }
    eng::Object* patientPart(tools::PatientPart part) override {
        Patient* p = lm ? lm->CurrentPatient() : nullptr;
        if (!p) return nullptr;
        switch (part) {
            case tools::PatientPart::Mouth: return p->mouth.get();
            case tools::PatientPart::Nose: return p->nose.get();
            case tools::PatientPart::Ear: return p->ear.get();
            case tools::PatientPart::StomackPlace: return p->stomackPlace.get();
            case tools::PatientPart::BandagePlace: return p->bandagePlace.get();
            case tools::PatientPart::BandageImageHolder: return p->bandageImageHolder.get();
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
};

LiveWard& Live() {
    static LiveWard live;
    return live;
}

}  // namespace

void LinkToolsTo(LevelManager* ward) {
    Live().lm = ward;
    tools::SetWard(&Live());
}

void UnlinkToolsFrom(LevelManager* ward) {
    if (tools::Ward() == &Live() && Live().lm.get() == ward) {
        Live().lm = nullptr;
        tools::SetWard(nullptr);
    }
}

}  // namespace ward
