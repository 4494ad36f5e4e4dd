// Screens and pop-ups. Each is a scene object with a Menu whose animation controller has the bool
// "IsOpen"; the scene's one MenuManager (on "Canvas") switches screens, opens and closes pop-ups one
// at a time (1.2 s each way), owns the back key, asks for the banner and schedules the rate prompt.
#pragma once
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/component.hpp"
#include "engine/ref.hpp"

namespace eng {
class Animator;
class Text;
}

namespace core {

class Menu : public eng::Component {
public:
    bool IsOpen() const;
    void SetIsOpen(bool open);
    void ResetObject();
    void DisableObject(const std::string& name);
    void OnCreate() override;
    std::vector<std::string> Check() const;

    // Runs when the manager starts closing this pop-up, however the close was asked for (a button,
    // the back key, code): a pop-up closed without its own answer can still count as answered.
    void AddClosingListener(std::function<void()> fn) { closingListeners_.push_back(std::move(fn)); }
    void NotifyClosing();

private:
    eng::Ref<eng::Animator> animator_;
    std::vector<std::function<void()>> closingListeners_;
};

class MenuManager : public eng::Component {
public:
    static constexpr float kPopupSeconds = 1.2f;

    eng::Ref<Menu> currentMenu;
    eng::Ref<Menu> currentPopUpMenu;
    std::vector<eng::Ref<eng::Object>> disabledObjects;
    eng::Ref<eng::Object> ratePopUp;
    bool popupOpened = false;
    bool popupFullyOpened = false;
    eng::Ref<eng::Object> messagePopup;
    eng::Ref<eng::Text> messageHeader;
    eng::Ref<eng::Text> messageContent;

    void OnStart() override;
    void OnFrame() override;
    // What the device back key does in this scene; on-screen back buttons call it too, for
    // devices without the key.
    void BackPressed();

    void ShowMenu(eng::Object* menu);
    void CloseMenu(eng::Object* menu);
    void ShowPopUpMenu(eng::Object* popup);
    // Opens a pop-up over whatever is up, as the message pop-up opens, leaving the two flags to the
    // pop-up below (the grown-ups' gate opens this way over the pop-up that asked for it).
    void ShowPopUpOnTop(eng::Object* popup);
    void ClosePopUpMenu(eng::Object* popup);
    void ShowPopUpMessage(const std::string& title, const std::string& text);
    void ShowPopUpMessageTitleText(const std::string& title);
    void ShowPopUpDialogTitleText(const std::string& title) { ShowPopUpMessageTitleText(title); }
    void ShowPopUpMessageCustomMessageText(const std::string& text);
    void ShowPopUpDialogCustomMessageText(const std::string& text) { ShowPopUpMessageCustomMessageText(text); }
    void ShowPopUpDialog(const std::string& title, const std::string& text);
    void ShowMessage(const std::string& message);
    void EnableObject(eng::Object* obj);
    void DisableObject(eng::Object* obj);
    void LoadScene(const std::string& levelName);
    void LoadSceneAsync(const std::string& levelName);

    std::vector<std::string> Check() const;

private:
    eng::Sequence WaitUntilOpen(eng::Ref<eng::Object> popup);
    void Open(eng::Object* popup);
    // The topmost pop-up still shown and not closing, and when it was shown.
    std::pair<eng::Object*, double> TopShown() const;
    eng::Sequence HidePopUp(eng::Ref<eng::Object> popup);
    void ScheduleRatePrompt();
    void SetLabel(const char* path, const std::string& text);
    void LoadByName(const std::string& levelName, bool async);
    // The pop-up that set popupOpened, while it is open.
    eng::Ref<eng::Object> flagsOwner_;
    // Every pop-up shown, in order, until its hide starts, with the time it was shown: the back
    // key closes one shown while the flags stay clear (the rate prompt at start) once it is fully open.
    std::vector<std::pair<eng::Ref<eng::Object>, double>> shown_;
};

// Button sounds, bound to buttons' clicks.
class ButtonEvents : public eng::Component {
public:
    void PlayButtonSound();
};

// Targets for animation events on the objects that carry it.
class SceneObjectEvents : public eng::Component {
public:
    void DestroyParentObject();
    void DestroyOwnObject();
    void PlayMouthBacteriaJumpSound();
    void PlayBacteriaSquashedSound();
    void PlayLoadingSwooshSound();
    void PlayLoadingTextComeSound();
    void PLayLoadingTextJumpSound();
};

void RegisterMenuTypes();

}  // namespace core
