/*
 * Shows a scene's screens and pop-ups and answers the back key. ShowPopUpMenu lets one ordinary
 * pop-up in at a time: it sets popupOpened, WaitUntilOpen adds popupFullyOpened after
 * kPopupSeconds, and HidePopUp clears both once the pop-up named in flagsOwner_ has closed.
 * Pop-ups can also open without taking the flags, so shown_ keeps its own list with opening times
 * for the back key. A closing pop-up tells its listeners at the start but is deactivated only
 * after the closing wait.
 */
#include "core/menu.hpp"

#include "core/global_variables.hpp"
#include "core/grown_ups_gate.hpp"
#include "core/scene_flow.hpp"
#include "engine/animation.hpp"
#include "engine/object.hpp"
#include "engine/registry.hpp"
#include "engine/ui.hpp"
#include "engine/world.hpp"
#include "core/rate.hpp"
#include "platform/log.hpp"
#include "platform/services.hpp"
#include "platform/store.hpp"
#include "sound/sound_manager.hpp"

namespace core {

namespace {
// The three paths start from the manager's own object.
const char* kMessagePopup = "PopUps/PopUpMessage";
const char* kMessageHeader = "PopUps/PopUpMessage/AnimationHolder/Body/HeaderHolder/TextHeader";
const char* kMessageText = "PopUps/PopUpMessage/AnimationHolder/Body/ContentHolder/TextBG/TextMessage";

// May be null, so each caller tests it and carries on without sound.
sound::SoundManager* Sounds(eng::World& world) { return sound::SoundManager::Instance(world); }
}  // namespace

// ---- Menu

void Menu::OnCreate() {
    animator_ = object().Get<eng::Animator>();
    // A menu fills its parent exactly, whatever the scene's offsets say.
    object().SetOffsetMin({0, 0});
    object().SetOffsetMax({0, 0});
}

// The Animator's bool is the only record of whether a menu is open. Without an Animator a menu
// reads as closed and SetIsOpen does nothing.
bool Menu::IsOpen() const { return animator_ && animator_->GetBool("IsOpen"); }

void Menu::SetIsOpen(bool open) {
    if (eng::Animator* a = animator_.get()) a->SetBool("IsOpen", open);
}

void Menu::ResetObject() { object().SetActive(false); }

void Menu::NotifyClosing() {
    // Copied: a listener may add another.
    auto listeners = closingListeners_;
    // Listeners are not removed after a call, so each runs again at every later close. One added
    // during this loop is first called at the next close.
    for (auto& fn : listeners) fn();
}

// Searches the whole world by name, unlike MenuManager::DisableObject, which is handed the object.
void Menu::DisableObject(const std::string& name) {
    eng::Object* o = world().Find(name);
    if (o && o->activeSelf()) o->SetActive(false);
}

// ---- MenuManager

void MenuManager::OnStart() {
    world().ads().RequestBannerTop();
    const bool mainScene = world().currentSceneName() == "MainScene";
    if (mainScene) {
        eng::Object* rate = object().Find("PopUps/PopUpRate");
        // A rate pop-up under this manager's object is preferred to one found elsewhere in the
        // world.
        ratePopUp = rate ? rate : world().Find("PopUps/PopUpRate");
    }
    // Runs before ShowMenu, so a start screen that is also in this list ends up visible.
    for (auto& o : disabledObjects)
        if (o) o->SetActive(false);
    if (world().currentSceneName() != "MapScene" && currentMenu) ShowMenu(&currentMenu->object());
    if (mainScene) ScheduleRatePrompt();
    // GlobalVariables sets lastLoadedLevel to 0 at launch, so the curtain plays only after a level
    // number has been recorded.
    if (Game(world()).lastLoadedLevel != 0) PlayCurtain(world(), "LoadingDepart");
    // ScheduleRatePrompt may just have opened the rate prompt, which set these flags. Clearing
    // them leaves the prompt on screen but lets another pop-up open over it; BackPressed then
    // finds the prompt through shown_.
    popupOpened = false;
    popupFullyOpened = false;
    flagsOwner_ = nullptr;
}

// Walks from the newest entry back and skips pop-ups that are gone or hidden, also when only a
// parent is inactive. The second value is the world time at which the pop-up opened.
std::pair<eng::Object*, double> MenuManager::TopShown() const {
    for (auto it = shown_.rbegin(); it != shown_.rend(); ++it)
        if (it->first && it->first->activeInHierarchy()) return {it->first.get(), it->second};
    return {nullptr, 0};
}

void MenuManager::ScheduleRatePrompt() {
    plat::Store& store = world().store();
    GameState& g = Game(world());
    g.appStartedNumber = store.GetInt(keys::AppStartedNumber);
    g.alreadyRated = store.Has(keys::AlreadyRated) ? store.GetInt(keys::AlreadyRated) : 0;
    // Any other stored answer silences the prompt, but the counter below is still reset.
    if (g.alreadyRated == 0) {
        world().log().Debug("appStartedNumber " + std::to_string(g.appStartedNumber));
        // The count is compared, not advanced, here: exactly 5 shows the prompt, while 4 or 6 does
        // not.
        if (g.appStartedNumber == 5) {
            store.SetInt(keys::AppStartedNumber, 5);
            store.Save();
            ShowPopUpMenu(ratePopUp.get());
        }
    }
    // Any value past five starts the cycle again: a sixth launch left on the splash counts on to 7.
    if (g.appStartedNumber >= 6) store.SetInt(keys::AppStartedNumber, 0);
}

void MenuManager::OnFrame() {
    if (world().input().backPressed()) BackPressed();
}

// A press that fits no branch is ignored. That is the case while a pop-up with the flags is still
// opening, when popupOpened is set and popupFullyOpened is not.
void MenuManager::BackPressed() {
    const int scene = world().currentSceneNumber();
    if (scene == kHospitalMapNumber && !popupOpened) {
        world().log().Debug("Back on the hospital map: quitting");
        world().Quit();
    } else if (scene == kWardNumber && !popupOpened) {
        // The ward's pop-up is picked by position, so the third entry of disabledObjects must stay
        // the one to show on back. A shorter list shows nothing.
        if (disabledObjects.size() > 2) ShowPopUpMenu(disabledObjects[2].get());
        CallOnFirst(world(), "LevelManager", "DisableSettingsButton");
        CallOnFirst(world(), "LevelManager", "EnableSettingsButton");
    } else if (popupOpened && popupFullyOpened && currentPopUpMenu) {
        // currentPopUpMenu is the pop-up opened last, so one lying over the flags' owner closes
        // first.
        ClosePopUpMenu(&currentPopUpMenu->object());
    } else if (!popupOpened) {
        // A pop-up shown while the flags stay clear (the rate prompt at start, the gate over it)
        // closes too, once it has fully opened: no pop-up may leave a child without a way out.
        auto [top, since] = TopShown();
        // The small allowance absorbs rounding in the subtraction, so a press exactly
        // kPopupSeconds after opening still counts.
        if (top && world().time() - since >= double(kPopupSeconds) - 1e-6) ClosePopUpMenu(top);
    }
}

// The current screen is hidden first, even when it is the one asked for, as at OnStart; it is then
// shown again. A null menu only hides the current one, and currentMenu keeps pointing at it.
void MenuManager::ShowMenu(eng::Object* menu) {
    world().log().Debug(std::string("ShowMwnu   ") + (menu ? menu->name() : "null"));
    if (Menu* cur = currentMenu.get()) {
        cur->SetIsOpen(false);
        cur->object().SetActive(false);
    }
    if (!menu) return;
    currentMenu = menu->Get<Menu>();
    menu->SetActive(true);
    if (currentMenu) currentMenu->SetIsOpen(true);
}

// Hides the object at once, with no wait for a closing animation, and leaves currentMenu as it is.
void MenuManager::CloseMenu(eng::Object* menu) {
    world().log().Debug("CloseMenu");
    if (!menu) return;
    if (Menu* m = menu->Get<Menu>()) m->SetIsOpen(false);
    menu->SetActive(false);
}

// The callers have already ruled out null. For an object without a Menu, currentPopUpMenu becomes
// null and the third branch of BackPressed cannot close it.
void MenuManager::Open(eng::Object* popup) {
    popup->SetActive(true);
    currentPopUpMenu = popup->Get<Menu>();
    if (currentPopUpMenu) currentPopUpMenu->SetIsOpen(true);
    if (auto* s = Sounds(world())) s->PlayPopupArriveSound();
    // Dropping the old entry first keeps one entry per pop-up: reopening moves it to the top with
    // a new time. Entries whose object is gone are cleared out as well.
    std::erase_if(shown_, [&](auto& e) { return !e.first || e.first.get() == popup; });
    shown_.emplace_back(popup, world().time());
}

void MenuManager::ShowPopUpMenu(eng::Object* popup) {
    if (!popup) return;
    // While the flags are taken, a request for an ordinary pop-up is dropped, not queued.
    if (!popupOpened && !popupFullyOpened) {
        popupOpened = true;
        // Recorded so that, after their waits, WaitUntilOpen and HidePopUp can tell whether the
        // flags still stand for their pop-up.
        flagsOwner_ = popup;
        Open(popup);
        StartSequence("WaitUntilOpen", WaitUntilOpen(popup));
    }
    // The message pop-up opens over whatever else is up.
    if (popup->name() == "PopUpMessage") Open(popup);
}

// Leaves the flags and flagsOwner_ to the pop-up underneath, if there is one, so closing this one
// does not release them.
void MenuManager::ShowPopUpOnTop(eng::Object* popup) {
    if (popup) Open(popup);
}

// Takes a Ref because the pop-up may be gone by the end of the wait; it is tested again
// afterwards.
eng::Sequence MenuManager::WaitUntilOpen(eng::Ref<eng::Object> popup) {
    co_await eng::Wait(kPopupSeconds);
    // Only the pop-up that set the flags marks them: the rate prompt's own wait must not mark a
    // pop-up opened over it a moment later.
    if (popupOpened && popup && flagsOwner_.get() == popup.get()) popupFullyOpened = true;
}

void MenuManager::ClosePopUpMenu(eng::Object* popup) {
    world().log().Debug("ClosePopUpMenu");
    if (!popup) return;
    // A second close (back pressed twice, a second tap) would later hide whatever opens next.
    const std::string name = "HidePopUp " + popup->path();
    // The name contains the path, so this blocks only a second close of the same pop-up; different
    // ones can close at the same time.
    if (IsSequenceRunning(name)) return;
    // Removed at the start of the close, so that TopShown does not offer a pop-up that is already
    // on its way out.
    std::erase_if(shown_, [&](auto& e) { return !e.first || e.first.get() == popup; });
    StartSequence(name, HidePopUp(popup));
    // Called after the hide has been started, so a listener that closes this pop-up again is
    // stopped by the check on the running sequence.
    if (Menu* m = popup->Get<Menu>()) m->NotifyClosing();
}

eng::Sequence MenuManager::HidePopUp(eng::Ref<eng::Object> popup) {
    if (auto* s = Sounds(world())) s->PlayPopupDepartSound();
    if (popup)
        if (Menu* m = popup->Get<Menu>()) m->SetIsOpen(false);
    // Gives the closing animation its time; deactivating the object earlier would cut it off.
    co_await eng::Wait(kPopupSeconds);
    if (popup) world().log().Debug(popup->name());
    // The flags belong to the pop-up that set them: the rate prompt, opened with the flags left
    // clear, may close under a pop-up opened after it, and the message pop-up over another.
    if (flagsOwner_.get() == popup.get()) {
        popupOpened = false;
        popupFullyOpened = false;
        flagsOwner_ = nullptr;
    }
    // Hands the back key to the pop-up underneath. If the gate closes over a pop-up that owns the
    // flags, currentPopUpMenu goes from the gate to that owner, and the next press closes the
    // owner. If something else was opened during the wait, currentPopUpMenu no longer names this
    // pop-up and is left alone.
    if (currentPopUpMenu && popup && &currentPopUpMenu->object() == popup.get() && flagsOwner_)
        currentPopUpMenu = flagsOwner_->Get<Menu>();
    if (world().currentSceneName() == "HospitalSelect") SetBackButtonInteractable(world(), true);
    if (popup) popup->SetActive(false);
}

// A missing object or Text is passed over silently.
void MenuManager::SetLabel(const char* path, const std::string& text) {
    eng::Object* o = object().Find(path);
    if (eng::Text* t = o ? o->Get<eng::Text>() : nullptr) t->text = text;
}

// Uses the bound fields, whereas ShowPopUpDialog looks its objects up by path. ShowPopUpMenu lets
// the message open over another pop-up only if the bound object is named "PopUpMessage".
void MenuManager::ShowPopUpMessage(const std::string& title, const std::string& text) {
    if (messageHeader) messageHeader->text = title;
    if (messageContent) messageContent->text = text;
    ShowPopUpMenu(messagePopup.get());
}

// Sets the title without showing anything. ShowPopUpMessageCustomMessageText does the showing, so
// the title has to be set first or the message appears with the previous one.
void MenuManager::ShowPopUpMessageTitleText(const std::string& title) { SetLabel(kMessageHeader, title); }

void MenuManager::ShowPopUpMessageCustomMessageText(const std::string& text) {
    SetLabel(kMessageText, text);
    ShowPopUpMenu(object().Find(kMessagePopup));
}

void MenuManager::ShowPopUpDialog(const std::string& title, const std::string& text) {
    SetLabel(kMessageHeader, title);
    SetLabel(kMessageText, text);
    ShowPopUpMenu(object().Find(kMessagePopup));
}

void MenuManager::ShowMessage(const std::string& message) { world().log().Debug(message); }

void MenuManager::EnableObject(eng::Object* obj) {
    if (obj && !obj->activeSelf()) obj->SetActive(true);
}

void MenuManager::DisableObject(eng::Object* obj) {
    world().log().Debug("Disable Object");
    if (obj && obj->activeSelf()) obj->SetActive(false);
}

// Failures are only logged: an empty or unknown name leaves the current scene running, and the
// caller gets no result.
void MenuManager::LoadByName(const std::string& levelName, bool async) {
    world().log().Debug((async ? "MM LoadScene as: " : "MM LoadScene: ") + levelName);
    if (levelName.empty()) {
        world().log().Debug("Can't load scene: Level name to set");
        return;
    }
    // The two loaders report failure differently, one with a null pointer and the other with
    // false.
    bool ok = async ? world().LoadSceneAsync(levelName) != nullptr : world().LoadScene(levelName);
    if (!ok) world().log().Debug("Can't load scene: no scene named \"" + levelName + "\"");
}

void MenuManager::LoadScene(const std::string& levelName) { LoadByName(levelName, false); }
void MenuManager::LoadSceneAsync(const std::string& levelName) { LoadByName(levelName, true); }

std::vector<std::string> MenuManager::Check() const {
    std::vector<std::string> out;
    // GrownUpsGate finds the manager through this object name and would refuse every request under
    // another one.
    if (object().name() != "Canvas") out.push_back("the menu manager must sit on the object \"Canvas\"");
    if (!currentMenu) out.push_back("field \"currentMenu\": not set (every scene shows a screen at start)");
    // Every scene with a menu manager opens the loading curtain; leaving plays it closed.
    eng::Object* loading = object().world().Find("Loading");
    eng::Object* first = loading ? loading->child(0) : nullptr;
    eng::Animator* anim = first ? first->Get<eng::Animator>() : nullptr;
    if (!anim || !anim->controller) {
        out.push_back("no loading curtain: an object \"Loading\" whose first child has an Animator");
    } else {
        // OnStart plays "LoadingDepart" by name.
        for (const char* state : {"LoadingAppear", "LoadingDepart"})
            if (!anim->controller->Find(state))
                out.push_back(std::string("the loading curtain has no state \"") + state + "\"");
    }
    return out;
}

std::vector<std::string> Menu::Check() const {
    auto* anim = object().Get<eng::Animator>();
    // "IsOpen" is the parameter that SetIsOpen writes and IsOpen reads.
    if (!anim || !anim->controller || !anim->controller->parameters.count("IsOpen"))
        return {"a menu needs an Animator whose controller has the bool \"IsOpen\""};
    return {};
}

// ---- ButtonEvents, SceneObjectEvents

void ButtonEvents::PlayButtonSound() {
    sound::SoundManager* s = Sounds(world());
    // Returning here also skips the bell's animation, so without a sound manager the bell does not
    // ring visibly either.
    if (!s) return;
    const std::string& name = object().name();
    // The object's name picks the sound, so renaming a button changes what it plays. Any name not
    // listed gets the ordinary button sound.
    if (name == "ForwardButton" || name == "BackwardButton") {
        s->PlayHospitalSwipeSound();
    } else if (name == "Bell") {
        s->PlayBellSound();
        if (eng::Object* first = object().child(0))
            if (auto* a = first->Get<eng::Animator>()) a->Play("BellRing");
    } else {
        s->PlayButtonSound();
    }
}

void SceneObjectEvents::DestroyParentObject() {
    // An object without a parent is left alone; it does not destroy itself instead.
    if (eng::Object* p = object().parent()) world().Destroy(*p);
}
void SceneObjectEvents::DestroyOwnObject() { world().Destroy(object()); }
void SceneObjectEvents::PlayMouthBacteriaJumpSound() {
    if (auto* s = Sounds(world())) s->PlayBacteriaJumpSound();
}
void SceneObjectEvents::PlayBacteriaSquashedSound() {
    if (auto* s = Sounds(world())) s->PlayBacteriaKillSound();
}
void SceneObjectEvents::PlayLoadingSwooshSound() {
    if (auto* s = Sounds(world())) s->PlayLoadingSwooshSound();
}
void SceneObjectEvents::PlayLoadingTextComeSound() {
    if (auto* s = Sounds(world())) s->PlayLoadingTextComeSound();
}
void SceneObjectEvents::PLayLoadingTextJumpSound() {
    if (auto* s = Sounds(world())) s->PlayLoadingJumpSound();
}

// Also registers the rate and gate types, so a caller needs only this one call for all of them.
void RegisterMenuTypes() {
    RegisterRateTypes();
    RegisterGrownUpsGateTypes();
    auto& r = eng::Registry::Global();
    r.Add<Menu>("Menu")
        .Op("ResetObject", &Menu::ResetObject)
        .Op("DisableObject", &Menu::DisableObject)
        .Check(&Menu::Check);
    // ratePopUp is not among the fields, because OnStart looks it up itself.
    r.Add<MenuManager>("MenuManager")
        .Field("currentMenu", &MenuManager::currentMenu)
        .Field("disabledObjects", &MenuManager::disabledObjects)
        .Field("messagePopup", &MenuManager::messagePopup)
        .Field("messageHeader", &MenuManager::messageHeader)
        .Field("messageContent", &MenuManager::messageContent)
        .Op("ShowMenu", &MenuManager::ShowMenu)
        .Op("CloseMenu", &MenuManager::CloseMenu)
        .Op("ShowPopUpMenu", &MenuManager::ShowPopUpMenu)
        .Op("ClosePopUpMenu", &MenuManager::ClosePopUpMenu)
        .Op("ShowPopUpMessageTitleText", &MenuManager::ShowPopUpMessageTitleText)
        .Op("ShowPopUpDialogTitleText", &MenuManager::ShowPopUpDialogTitleText)
        .Op("ShowPopUpMessageCustomMessageText", &MenuManager::ShowPopUpMessageCustomMessageText)
        .Op("ShowPopUpDialogCustomMessageText", &MenuManager::ShowPopUpDialogCustomMessageText)
        .Op("ShowMessage", &MenuManager::ShowMessage)
        .Op("EnableObject", &MenuManager::EnableObject)
        .Op("DisableObject", &MenuManager::DisableObject)
        .Op("LoadScene", &MenuManager::LoadScene)
        .Op("LoadSceneAsync", &MenuManager::LoadSceneAsync)
        .Op("BackPressed", &MenuManager::BackPressed)
        .Check(&MenuManager::Check);
    r.Add<ButtonEvents>("ButtonEvents").Op("PlayButtonSound", &ButtonEvents::PlayButtonSound);
    // Operation names are strings, so renaming a method does not change them.
    // PLayLoadingTextJumpSound is registered with its capital L, and a lookup has to use that
    // spelling.
    r.Add<SceneObjectEvents>("SceneObjectEvents")
        .Op("DestroyParentObject", &SceneObjectEvents::DestroyParentObject)
        .Op("DestroyOwnObject", &SceneObjectEvents::DestroyOwnObject)
        .Op("PlayMouthBacteriaJumpSound", &SceneObjectEvents::PlayMouthBacteriaJumpSound)
        .Op("PlayBacteriaSquashedSound", &SceneObjectEvents::PlayBacteriaSquashedSound)
        .Op("PlayLoadingSwooshSound", &SceneObjectEvents::PlayLoadingSwooshSound)
        .Op("PlayLoadingTextComeSound", &SceneObjectEvents::PlayLoadingTextComeSound)
        .Op("PLayLoadingTextJumpSound", &SceneObjectEvents::PLayLoadingTextJumpSound);
}

}  // namespace core
