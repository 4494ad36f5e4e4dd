/*
 * Takes the player's answer to the rate prompt once and closes the pop-up after it. Each way of
 * answering sets rateClicked first and then calls Answered, which writes the flag to the game
 * state and saves it to the store. A star click goes on in a sequence that lights stars and waits
 * for the gate or a short pause; the MenuManager on "Canvas" then does the closing. That close
 * also runs the listener added in OnCreate, which does nothing once rateClicked is set.
 */
#include "core/rate.hpp"

#include "core/global_variables.hpp"
#include "core/grown_ups_gate.hpp"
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

namespace {
std::string StarPath(int i) {
    std::string n = std::to_string(i);
    // Stars count from 1, like the numbers passed to RateClicked: star 3 is "StarBG3/Star3".
    return "PopUpRate//AnimationHolder/Body/ContentHolder/StarsHolder/StarBG" + n + "/Star" + n;
}
}  // namespace

void Rate::OnCreate() {
    // Closed without a star (close button, back key) counts as "no, thanks".
    if (auto* menu = object().Get<Menu>())
        menu->AddClosingListener([this] {
            if (rateClicked) return;
            rateClicked = true;
            Answered();
        });
}

void Rate::OnStart() {
    const std::string& stored = Game(world()).applicationID;
    const std::string id = stored.empty() ? std::string("com.quorvel.tillomed") : stored;
    // A web address opens on every platform: the store app takes it over where there is one.
    rateURL = "https://play.google.com/store/apps/details?id=" + id;
}

eng::Object* Rate::Star(int i) const { return world().Find(StarPath(i)); }

void Rate::Answered() {
    Game(world()).alreadyRated = 1;
    world().store().SetInt(keys::AlreadyRated, 1);
    world().store().Save();
}

void Rate::RateClicked(int number) {
    if (rateClicked) return;
    rateClicked = true;
    Answered();
    StartSequence("ActivateStars", ActivateStars(number));
}

eng::Sequence Rate::ActivateStars(int number) {
    if (number < 1 || number > 5) {
        co_await eng::NextFrame();
        Answered();
        co_return;
    }
    for (int i = 1; i <= number; ++i)
        if (eng::Object* s = Star(i))
            if (auto* img = s->Get<eng::Image>()) img->SetEnabled(true);
    if (number >= 4) {
        // The store page leaves the game: a grown-up opens it, or nobody does.
        gateDone_ = false;
        // The gate may answer after this component is gone, so the callback holds a Ref and tests
        // it instead of capturing this.
        eng::Ref<Rate> self(this);
        // When this returns false there is no answer to wait for, and control falls through to the
        // half-second close that one to three stars get.
        if (AskGrownUpsToOpen(world(), rateURL, [self] {
                if (Rate* r = self.get()) r->gateDone_ = true;
            })) {
            while (!gateDone_) co_await eng::NextFrame();
            CloseThisPopUp();
            co_return;
        }
    }
    co_await eng::Wait(0.5f);
    CloseThisPopUp();
}

void Rate::NoThanks() {
    // An answered prompt takes no further input: its stars stay live while it closes.
    if (rateClicked) return;
    // Set before the close, because closing runs the listener from OnCreate, which would otherwise
    // record the answer a second time.
    rateClicked = true;
    Answered();
    CloseThisPopUp();
}

void Rate::ShowRateMenu() {
    if (auto* a = object().Get<eng::Animator>()) a->Play("Open");
}

void Rate::HideRateMenu(eng::Object* menu) {
    eng::Object* canvas = world().Find("Canvas");
    // Without a "Canvas" or its MenuManager nothing is closed.
    if (auto* mm = canvas ? canvas->Get<MenuManager>() : nullptr) mm->ClosePopUpMenu(menu);
}

void Rate::CloseThisPopUp() { HideRateMenu(world().Find("PopUpRate")); }

std::vector<std::string> Rate::Check() const {
    std::vector<std::string> out;
    for (int i = 1; i <= 5; ++i) {
        eng::Object* s = world().Find(StarPath(i));
        if (!s || !s->Get<eng::Image>()) out.push_back("no star image at \"" + StarPath(i) + "\"");
    }
    if (!world().FindFirst<GrownUpsGate>())
        out.push_back("the store page needs the grown-ups' gate in this scene (templates/grown_ups_gate.json)");
    return out;
}

void RegisterRateTypes() {
    eng::Registry::Global()
        .Add<Rate>("Rate")
        .Op("RateClicked", &Rate::RateClicked)
        .Op("NoThanks", &Rate::NoThanks)
        .Op("ShowRateMenu", &Rate::ShowRateMenu)
        .Op("HideRateMenu", &Rate::HideRateMenu)
        .Check(&Rate::Check);
}

}  // namespace core
