/*
 * Starts the game and moves it from scene to scene. A trip started by a button plays the curtain,
 * puts the target scene number plus one into the shared loadingLevelToLoad, loads "LoadingScene"
 * in the background and lets it activate after a second. LoadingScript then waits another second,
 * takes the one off again and loads the target. The splash, a restart and the mini-game selection
 * load their scene directly.
 */
#include "core/scene_flow.hpp"

#include "core/global_variables.hpp"
#include "core/menu.hpp"
#include "engine/animation.hpp"
#include "engine/object.hpp"
#include "engine/registry.hpp"
#include "engine/ui.hpp"
#include "engine/world.hpp"
#include "platform/log.hpp"
#include "platform/services.hpp"
#include "platform/store.hpp"

namespace core {

// Returns what Play returns, so false also covers a curtain whose controller has no such state.
bool PlayCurtain(eng::World& world, const std::string& state) {
    eng::Object* loading = world.Find("Loading");
    eng::Object* first = loading ? loading->child(0) : nullptr;
    eng::Animator* anim = first ? first->Get<eng::Animator>() : nullptr;
    if (!anim) {
        world.log().Warn("no loading curtain \"Loading\" with an animated first child in this scene");
        return false;
    }
    return anim->Play(state);
}

// Only the first match is called, and its result is passed on: false from the operation looks the
// same as no match at all.
bool CallOnFirst(eng::World& world, const std::string& type, const std::string& op) {
    for (eng::Object* o : world.AllObjects())
        for (auto& c : o->components())
            if (c->typeName() == type && !o->destroyed()) return c->CallOperation(op);
    return false;
}

void SetBackButtonInteractable(eng::World& world, bool on) {
    if (eng::Object* back = world.Find("BackButton"))
        if (auto* b = back->Get<eng::Button>()) b->SetInteractable(on);
}

// ---- splash

void SplashScene::OnStart() {
    sceneToLoad = "MainScene";
    if (eng::Object* bar = world().Find("ProgressBar")) progressBar = bar->Get<eng::Image>();
    plat::Store& store = world().store();
    // A store without the key makes this launch number 1.
    appStartedNumber = store.Has(keys::AppStartedNumber) ? PlusOne(store.GetInt(keys::AppStartedNumber)) : 1;
    store.SetInt(keys::AppStartedNumber, appStartedNumber);
    StartSequence("Fill", Fill());
}

std::vector<std::string> SplashScene::Check() const {
    eng::Object* bar = object().world().Find("ProgressBar");
    if (!bar || !bar->Get<eng::Image>()) return {"needs an object \"ProgressBar\" with an Image"};
    return {};
}

// Adds 0.05 every 0.05 s, so the bar needs about 20 steps, roughly a second. The test for the end
// comes after a wait, so the full bar is on screen before the scene changes.
eng::Sequence SplashScene::Fill() {
    for (;;) {
        if (myProgress >= 1.0f) {
            world().LoadScene(sceneToLoad);
            co_return;
        }
        myProgress += 0.05f;
        if (progressBar) progressBar->fillAmount = myProgress;
        co_await eng::Wait(0.05f);
    }
}

// ---- navigation

namespace {

// A trip between scenes outlives the button that started it: the button's menu may be hidden on
// the way (a visit starting in the ward, a pop-up closed by the back key), and a trip stopped
// half-way would leave the loading curtain down for good. The curtain, there for the whole scene,
// carries it.
eng::Component& TripOwner(eng::Component& button) {
    eng::Object* loading = button.world().Find("Loading");
    eng::Object* first = loading ? loading->child(0) : nullptr;
    eng::Animator* anim = first ? first->Get<eng::Animator>() : nullptr;
    // In a scene without an active curtain the button carries the trip itself, and the trip is
    // then tied to the button.
    if (anim && first->activeInHierarchy()) return *anim;
    return button;
}

}  // namespace

void NavigationButtons::GoToMainScene() {
    world().StartSequenceFor(TripOwner(*this), "AsyncGoToMainScene", AsyncGoToMainScene());
}
void NavigationButtons::GoToCharacterSelectScene() {
    world().StartSequenceFor(TripOwner(*this), "AsyncGoToHospitalSelect", AsyncGoToHospitalSelect());
}
void NavigationButtons::GoToLevelScene() {
    world().StartSequenceFor(TripOwner(*this), "AsyncGoToLevelScene", AsyncGoToLevelScene());
}

void NavigationButtons::GoBackToMiniGameSelect() { world().LoadScene("MiniGameSelect"); }

void NavigationButtons::RestartLevel() { world().LoadScene(world().currentSceneNumber()); }

void NavigationButtons::OpenDoctorPanel(eng::Object* doctorPanel) {
    eng::Object* canvas = world().Find("Canvas");
    if (MenuManager* mm = canvas ? canvas->Get<MenuManager>() : nullptr) mm->ShowMenu(doctorPanel);
}

void NavigationButtons::DisableOwnButton() {
    if (auto* b = object().Get<eng::Button>()) b->SetInteractable(false);
}

void NavigationButtons::DisableHospitalButtons() {
    eng::Object* holder = Game(world()).hospitalsHolder.get();
    if (!holder) return;
    // Only the first and third child of each card are looked at; one that is absent or has no
    // Button is passed over.
    for (eng::Object* card : holder->children())
        for (size_t i : {size_t(0), size_t(2)})
            if (eng::Object* c = card->child(i))
                if (auto* b = c->Get<eng::Button>()) b->SetInteractable(false);
}

void NavigationButtons::RequestInterstitial() {
    // The callback captures the log and not this component, since the ad may close after the
    // button's scene has gone.
    plat::Log* log = &world().log();
    world().ads().RequestInterstitial([log] { log->Debug("Interstitial Closed"); });
}

eng::Sequence NavigationButtons::AsyncGoToMainScene() {
    world().log().Debug("Load: ");
    PlayCurtain(world(), "LoadingAppear");
    RequestInterstitial();
    DisableOwnButton();
    DisableHospitalButtons();
    // Main scene 1 is stored as 2, and LoadNext turns it back into 1. It has to be written before
    // the loading scene activates and reads it.
    Game(world()).loadingLevelToLoad = kMainSceneNumber + 1;
    auto load = world().LoadSceneAsync("LoadingScene");
    co_await eng::Wait(1.0f);
    // Set only after the wait, which gives the curtain its second even when the load is done
    // sooner.
    if (load) load->allowActivation = true;
}

eng::Sequence NavigationButtons::AsyncGoToHospitalSelect() {
    PlayCurtain(world(), "LoadingAppear");
    // A trip that starts on the hospital map itself requests no ad.
    if (world().currentSceneNumber() != kHospitalMapNumber) RequestInterstitial();
    DisableOwnButton();
    Game(world()).loadingLevelToLoad = kHospitalMapNumber + 1;
    Game(world()).lastLoadedLevel = 3;
    eng::World& w = world();  // the button may be gone by the next frame; the world is not
    co_await eng::NextFrame();
    auto load = w.LoadSceneAsync("LoadingScene");
    co_await eng::Wait(1.0f);
    if (load) load->allowActivation = true;
}

eng::Sequence NavigationButtons::AsyncGoToLevelScene() {
    PlayCurtain(world(), "LoadingAppear");
    // This trip switches off the scene's "BackButton" rather than the pressed button, and requests
    // no ad.
    SetBackButtonInteractable(world(), false);
    DisableHospitalButtons();
    Game(world()).loadingLevelToLoad = kWardNumber + 1;
    auto load = world().LoadSceneAsync("LoadingScene");
    co_await eng::Wait(1.0f);
    if (load) load->allowActivation = true;
}

// ---- loading scene

void LoadingScript::OnStart() { StartSequence("LoadNext", LoadNext()); }

eng::Sequence LoadingScript::LoadNext() {
    co_await eng::Wait(1.0f);
    // A stored 4 loads scene 3, the ward. A number that LoadScene refuses is only logged.
    int next = Game(world()).loadingLevelToLoad - 1;
    if (!world().LoadScene(next)) world().log().Error("loading scene: no scene number " + std::to_string(next));
}

// CallOnFirst finds components and operations by these strings, so renaming one means changing
// whatever names it.
void RegisterSceneFlowTypes() {
    auto& r = eng::Registry::Global();
    r.Add<SplashScene>("SplashScene").Check(&SplashScene::Check);
    r.Add<NavigationButtons>("NavigationButtons")
        .Op("GoToMainScene", &NavigationButtons::GoToMainScene)
        .Op("GoToCharacterSelectScene", &NavigationButtons::GoToCharacterSelectScene)
        .Op("GoToLevelScene", &NavigationButtons::GoToLevelScene)
        .Op("GoBackToMiniGameSelect", &NavigationButtons::GoBackToMiniGameSelect)
        .Op("RestartLevel", &NavigationButtons::RestartLevel)
        .Op("OpenDoctorPanel", &NavigationButtons::OpenDoctorPanel);
    r.Add<LoadingScript>("LoadingScript");
}

}  // namespace core
