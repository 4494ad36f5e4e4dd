// The bonus star every two hours. RacunanjeVremena keeps the counter of seconds left and squares it
// with the device clock at every creation, pause, resume and quit; TimeReward shows it on the
// "BonusStarButton" ("Time left" and the time, then "Collect" with its attention animation) and
// hands out the star. Both sit on the button, RacunanjeVremena first, so that a resume has its
// elapsed seconds before TimeReward takes them off.
#pragma once
#include <string>
#include <vector>

#include "engine/component.hpp"
#include "engine/ref.hpp"

namespace eng {
class Animator;
class Image;
class Text;
class World;
}  // namespace eng

namespace rewards {

// The countdown's shared fields, one set per world.
struct CountdownState {
    // RacunanjeVremena
    float VremeBrojaca = 0;      // seconds until the star can be collected; <= 0: ready
    int waitTimeInSeconds = 0;   // length of one countdown
    int UkupnoSekundi = 0;       // whole seconds between the stored instant and now
    std::string Vreme;           // that span as [-][d.]hh:mm:ss
    // TimeReward
    float rewardVremeBrojaca = 0;  // its copy of the counter
    bool PokupiTimeNagradu = false;  // ready to collect: the display is frozen on "Collect"
};
CountdownState& Countdown(eng::World& world);

class RacunanjeVremena : public eng::Component {
public:
    std::string VremeQuitString;    // the last instant this component stored
    std::string VremeResumeString;  // the last start or resume instant
    int ProveriVreme = 0;

    void OnCreate() override;
    void OnAfterFrame() override;
    void OnPause() override;
    void OnResume() override;
    void OnQuit() override;

private:
    // Seconds from a stored instant's text to now; 0 (and one log line) when it cannot be read.
    int Elapsed(const std::string& quitText);
    void StoreInstant();
};

class TimeReward : public eng::Component {
public:
    float VremeZaOduzimanje = 0;
    int Sati = 0, Minuti = 0, Sekunde = 0;
    eng::Ref<eng::Object> Kovceg;
    eng::Ref<eng::Text> rewardTextHolder;
    eng::Ref<eng::Animator> rewardObjectAnim;
    // Scene parts beyond the label: the clock face's pie of time left (radial fill), the star
    // counter that shows the new count, and the burst played when the star is collected.
    eng::Ref<eng::Image> clockFill;
    eng::Ref<eng::Text> starsText;
    eng::Ref<eng::Object> collectEffect;

    void OnStart() override;
    void OnFrame() override;
    void OnPause() override;
    void OnResume() override;
    void OnQuit() override;
    void OnPointerPress(const eng::PointerEvent&) override;

    void PokupiNagradu();
    void RefreshVremeBrojaca();

    std::vector<std::string> Check() const;

private:
    void EnterReady(bool announce);
    void ShowTimeLeft(float counter);
    void SetClickable(bool on);
    bool belled_ = false;
};

void RegisterTimeRewardTypes();

}  // namespace rewards
