// Moving between scenes: the splash that counts the launch, the navigation handlers bound to
// buttons (through the loading curtain and the loading scene for the main menu, the hospital map and
// the ward), and the loading scene itself.
#pragma once
#include <string>
#include <vector>

#include "engine/component.hpp"
#include "engine/ref.hpp"

namespace eng {
class Image;
class World;
}

namespace core {

// Scene numbers that the flow loads by number.
constexpr int kMainSceneNumber = 1;
constexpr int kHospitalMapNumber = 2;
constexpr int kWardNumber = 3;

// Plays a state on the first child of the loading curtain "Loading"; false when there is none.
bool PlayCurtain(eng::World& world, const std::string& state);
// Calls an operation on the first live component of the named type, wherever it is; false when
// there is none. Lets the flow reach parts of other scenes without knowing their classes.
bool CallOnFirst(eng::World& world, const std::string& type, const std::string& op);
// Switches the button of the scene object "BackButton" (nothing when the scene has none).
void SetBackButtonInteractable(eng::World& world, bool on);

class SplashScene : public eng::Component {
public:
    void OnStart() override;
    std::vector<std::string> Check() const;

private:
    eng::Sequence Fill();
    int appStartedNumber = 0;
    eng::Ref<eng::Image> progressBar;
    float myProgress = 0;
    std::string sceneToLoad;
};

class NavigationButtons : public eng::Component {
public:
    void GoToMainScene();
    void GoToCharacterSelectScene();
    void GoToLevelScene();
    void GoBackToMiniGameSelect();
    void RestartLevel();
    void OpenDoctorPanel(eng::Object* doctorPanel);

private:
    eng::Sequence AsyncGoToMainScene();
    eng::Sequence AsyncGoToHospitalSelect();
    eng::Sequence AsyncGoToLevelScene();
    void DisableOwnButton();
    void DisableHospitalButtons();
    void RequestInterstitial();
};

class LoadingScript : public eng::Component {
public:
    void OnStart() override;

private:
    eng::Sequence LoadNext();
};

void RegisterSceneFlowTypes();

}  // namespace core
