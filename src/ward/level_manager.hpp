// The ward's controller: creates the two waiting patients and their missions, runs a visit (the
// transition into the treatment room, each mission item started by its object name, the items bar,
// each item put away), and ends it with the high five, the star and the hospital unlocks.
//
// Tools and treatment games reach it only through the ward link (tools/ward_link.hpp), which the
// live ward sets on its world, and report back with FillProgressBarForAmount and FinishedUsingItem.
// Each mission item starts through its row of the item-starter table.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/component.hpp"
#include "engine/ref.hpp"

namespace eng {
struct TemplateData;
}

namespace core {
class MenuManager;
}
namespace tools {
class WardLink;
}

namespace ward {

class Patient;
class LevelManager;

// The treatment games: shown as a screen of their own, put away without a second transition (their
// item-starter rows say `screen`).
bool IsTreatmentGame(const std::string& itemName);

// Rows for the ward's own mission items until their games and panels bring real ones: the seven
// treatment-game screens (shown, nothing started), the X-ray scanner, the plaster and food panels.
void RegisterWardItemStarters();

// For the scene check: every mission item of the mission table that this patient template (or
// this ward) holds must have an item-starter row, and pass that row's own check.
std::vector<std::string> MissionItemProblems(const Patient* patient, const LevelManager* ward);

class LevelManager;

// The ward's shared fields, one set per world: the live ward. (The plasters stuck in the current
// plaster item are counted by the plaster component, tools::Plaster::plastersPasted.)
struct LevelState {
    eng::Ref<LevelManager> levelManager;
};
LevelState& Level(eng::World& world);

class LevelManager : public eng::Component {
public:

    // Set in the ward scene.
    std::vector<std::shared_ptr<const eng::TemplateData>> deceasedCharacters;
    eng::Ref<eng::Object> patientMenu, doctorMenu;
    eng::Ref<core::MenuManager> menuManager;
    eng::Ref<eng::Object> patientesMenuPatientsHolder, doctorMenuPatientHolder, itemsProgressbar;
    eng::Ref<eng::Object> craneGame, mouthBacteriaGame, bonesPuzzleGame, magicPotionGame,
        seekAndDestroyBacteriasGame, sewingWoundGame, teethGame;
    eng::Ref<eng::Object> rendgenItem, plastersScrollRect, foodScrollRect, plastersPlateHolder, foodPlateHolder;
    // Inactive originals in the scene; each drag out of a panel makes a copy.
    eng::Ref<eng::Object> plaster, food;
    std::vector<std::string> injuryImages;
    std::vector<eng::Ref<eng::Object>> hospitalBackgrounds, receptionBackgrounds;
    eng::Ref<eng::Object> transitionAnimationHolder, newHospitalUnlockedAnimationHolder;
    eng::Ref<eng::Object> starAnimationHolder, starParticlesHolder, starsNumberEndHolder;
    eng::Ref<eng::Object> settingsButton, playPatientButton1, playPatientButton2;
    // The on-screen back key of the treatment room and the treatment-game screens: shown while a
    // visit runs.
    eng::Ref<eng::Object> treatmentBackButton;
    eng::Ref<eng::Object> successParticle, sparcleParticle;
    std::string fixedThornAndWoundSprite;
    eng::Ref<eng::Object> potionPouringPosition, bonusStarPopup;

    // Set by code.
    eng::Ref<eng::Object> patient, nextPatient;
    std::vector<eng::Ref<eng::Object>> missionItems;
    int currentMissionItemIndex = 0;
    eng::Ref<eng::Object> highFiveHand, removedThorns, thermometerProgressBar;
    std::string clickedPlasterImage;  // empty: none
    eng::Ref<eng::Object> woundForSewing;
    // From a high five until the next patient has walked in: no visit can start.
    bool patientChanging = false;

    LevelManager();
    ~LevelManager() override;
    void OnCreate() override;
    void OnDestroy() override;
    void OnFrame() override;

    // Visit and items.
    void SetCurrentLevel();
    void FillProgressBarForAmount(float amount);
    eng::Sequence FillProgressBar(float amount);
    void FinishedUsingItem();
    eng::Sequence FinishedUsingItemCoroutine();
    void LowerThermometerProgressBar(float amount);
    void StartAppropriateItemGame(eng::Object* item);
    void DisableSettingsButton();
    void EnableSettingsButton();
    void ChangePatients();
    void CreatePlaster();
    void CreateFood();

    // Missions.
    void SetCharactersMissions(eng::Object* character);
    void TurnOffAdditionalItems(eng::Object* item);

    // High five.
    void HighFivePressed();
    eng::Sequence HighFivePressedCoroutine();
    void DontWantToWatchVideoForStar();
    void WatchVideoForBonusStar() {}
    void RewardPlayerForWachedVideo() {}
    void ShowVideoReward() {}

    // The paw wipe between two items.
    void PlayItemTransition() { PlayTransition(); }

    Patient* CurrentPatient() const;
    // The fill image of the items bar (first child of itemsProgressbar).
    eng::Object* ItemsBarFill() const;

    std::vector<std::string> Check() const;

private:
    eng::Object* MakePatient(float x, const char* name);
    eng::Sequence VisitStart();
    eng::Sequence ItemStart(eng::Ref<eng::Object> item);
    eng::Sequence LowerThermometer(float amount);
    eng::Sequence EnableSettingsButtonCoroutine();
    eng::Sequence ChangePatientsCoroutine();
    // Starts the item through its starter row; false (and a log line) when it cannot start.
    bool Dispatch(eng::Object* item);
    void CreateFromPanel(const eng::Ref<eng::Object>& original, const eng::Ref<eng::Object>& panel);
    void SetButton(eng::Object* obj, bool on);
    void SetButton(const eng::Ref<eng::Object>& obj, bool on) { SetButton(obj.get(), on); }
    void PlayTransition();
    std::unique_ptr<tools::WardLink> link_;
    float fillTarget_ = 0;  // where the running fill of the items bar stops
};

void RegisterLevelManagerType();

}  // namespace ward
