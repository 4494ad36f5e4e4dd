// The animal patient: references to everything on the character that the ward, the tools and the
// treatment games touch, its walk in and out of the reception, the swap that keeps two patients in
// the ward, and pupils that follow the finger.
#pragma once
#include <string>
#include <vector>

#include "engine/component.hpp"
#include "engine/ref.hpp"

namespace ward {

// Every tool object field of a patient and the object name the ward dispatches on.
#define WARD_PATIENT_TOOLS(X)                      \
    X(pincetteItem, "PincetteItem")                \
    X(shawingItem, "ShawingItem")                  \
    X(eyeDropsBottleItem, "EyeDropsBottle")        \
    X(cottonPieceItem, "CottonPiece")              \
    X(thermometerItem, "ThermometerItem")          \
    X(noseDropsBottle, "NoseDropsBottle")          \
    X(iceBag, "IceBag")                            \
    X(spoon, "Spoon")                              \
    X(tickRemovalBottle, "TickRemovalBottle")      \
    X(cremeItem, "Creme")                          \
    X(earLamp, "EarLamp")                          \
    X(mouthSpray, "MouthSpray")                    \
    X(clampItem, "ClampItem")                      \
    X(vakcineItem, "Vakcine")                      \
    X(needleItem, "Needle")                        \
    X(alcoholCotonItem, "AlcoholCoton")            \
    X(ultraSoundItem, "UltraSound")                \
    X(cottonStickItem, "CottonStickItem")          \
    X(bandageItem, "BandageItem")

// The twenty markings a mission shows or hides.
#define WARD_PATIENT_MARKINGS(X) \
    X(shawingHolder)             \
    X(pinceteThornsHolder)       \
    X(eyeDropsHolder)            \
    X(cottonHolder)              \
    X(thermometerHolder)         \
    X(noseDropsHolder)           \
    X(sirupHolder)               \
    X(tickRemoveHolder)          \
    X(cremeHolder)               \
    X(earLampHolder)             \
    X(mouthSprayHolder)          \
    X(removeCreaturesHolder)     \
    X(vakcineHolder)             \
    X(needleHolder)              \
    X(alcoholCottonHolder)       \
    X(ultrasoundHolder)          \
    X(cottonStickHolder)         \
    X(bandageHolder)             \
    X(nose)                      \
    X(forhead)

// Body places and other parts, set in the template.
#define WARD_PATIENT_PARTS(X)    \
    X(removedThorns)             \
    X(removedCreatures)          \
    X(thermometerProgressBar)    \
    X(mouth)                     \
    X(ear)                       \
    X(stomackPlace)              \
    X(bandagePlace)              \
    X(bandageImageHolder)        \
    X(notAnimatedObjectsHolder)  \
    X(injuryImage)               \
    X(highfiveHand)

// Where patients stand, in the reception holder's units.
constexpr float kReceptionX = -17, kPatientY = -66, kNextPatientX = 853, kLeftOutX = -900;
constexpr float kWalkStep = 17, kWalkStepSeconds = 0.01f;

class Patient : public eng::Component {
public:
#define WARD_FIELD(field, ...) eng::Ref<eng::Object> field;
    WARD_PATIENT_TOOLS(WARD_FIELD)
    WARD_PATIENT_MARKINGS(WARD_FIELD)
    WARD_PATIENT_PARTS(WARD_FIELD)
#undef WARD_FIELD
    std::vector<eng::Ref<eng::Object>> characterMissionItems;

    // Adds the high-five handler, once per patient.
    void OnCreate() override;

    void CharacterHappy();
    void CharacterUnhappy();
    void CharacterFinishedLeave();
    void CharacterComingToOrdination();

    // The button that ends a visit: on the first child of the hand's first child.
    eng::Object* HighFiveButtonObject() const;
    void PlayMouth(const std::string& state);

    std::vector<std::string> Check() const;

private:
    eng::Sequence WalkIn();
    eng::Sequence WalkOut();
    void PlayOwn(const std::string& state);
    void SetParentButton(bool on);
};

class SwapPatientsControl : public eng::Component {
public:
    void ChangeNameToPatient();
    void CreatingNextPatient();
};

class EyesFollow : public eng::Component {
public:
    eng::Ref<eng::Object> reference;
    float factor = 20;
    float limit = 50;  // world units

    void OnAfterFrame() override;
};

void RegisterPatientTypes();

}  // namespace ward
