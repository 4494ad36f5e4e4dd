// What the treatment tools need of the ward: its bars and particles, the current patient's body
// places, and the two ways of reporting progress. The tools reach the ward only through this, so
// tests can put a small stand-in in its place.
#pragma once
#include <string>

namespace eng {
class Object;
class World;
}  // namespace eng

namespace tools {

// Parts of the current patient the tools aim at or animate; each is named so on the patient.
enum class PatientPart { Mouth, Nose, Ear, StomackPlace, BandagePlace, BandageImageHolder };

class WardLink {
public:
    virtual ~WardLink() = default;
    virtual eng::Object* itemsProgressbar() = 0;
    virtual eng::Object* sparcleParticle() = 0;
    virtual eng::Object* thermometerProgressBar() = 0;
    virtual std::string fixedThornAndWoundSprite() = 0;
    virtual bool popupOpened() = 0;
    virtual eng::Object* patient() = 0;
    virtual eng::Object* patientPart(PatientPart part) = 0;
    virtual void SetWoundForSewing(eng::Object* wound) = 0;
    virtual void FillProgressBarForAmount(float amount) = 0;
    virtual void FinishedUsingItem() = 0;
};

// The ward the tools talk to, or null outside the ward scene.
WardLink* Ward();
// Sets that ward: the live ward links itself while it lives; tests put a stand-in there.
void SetWard(WardLink* ward);

}  // namespace tools
