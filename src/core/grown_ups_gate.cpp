/*
 * Holds back an address until three digits have been keyed in correctly. Ask stores the address
 * and callback and shows the pop-up, PressKey collects digits, and the third one starts Decide,
 * which passes its verdict to Finish. The flag asking_ ties the ways out together: Finish and the
 * Menu's closing listener both test and clear it, so whichever comes first settles the question
 * and the other does nothing. The gate needs a MenuManager on the scene's Canvas to show and close
 * itself.
 */
#include "core/grown_ups_gate.hpp"

#include "core/menu.hpp"
#include "engine/animation.hpp"
#include "engine/object.hpp"
#include "engine/random.hpp"
#include "engine/registry.hpp"
#include "engine/ui.hpp"
#include "engine/world.hpp"
#include "platform/log.hpp"
#include "platform/services.hpp"

namespace core {

namespace {

// Both paths start from the gate's own object, and Check looks for the same ones.
const char* kWords = "AnimationHolder/Body/ContentHolder/Words";
const char* kAnswer = "AnimationHolder/Body/ContentHolder/Answer";

// Looks by name because MenuManager::Check requires the manager to sit on the object "Canvas".
MenuManager* Manager(eng::World& world) {
    eng::Object* canvas = world.Find("Canvas");
    return canvas ? canvas->Get<MenuManager>() : nullptr;
}

}  // namespace

// When this returns false, done has been dropped without running, so the caller must act on the
// result itself.
bool AskGrownUpsToOpen(eng::World& world, const std::string& address, std::function<void()> done) {
    GrownUpsGate* gate = world.FindFirst<GrownUpsGate>();
    if (!gate) {
        // Never opened ungated: a scene that links out carries the gate.
        world.log().Error("no grown-ups' gate in this scene: not opening " + address);
        return false;
    }
    return gate->Ask(address, std::move(done));
}

std::string GrownUpsGate::Words(const Question& q) {
    static const char* names[] = {"zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine"};
    std::string out;
    for (int d : q) {
        if (!out.empty()) out += ", ";
        out += (d >= 0 && d <= 9) ? names[d] : "?";
    }
    return out;
}

GrownUpsGate::Question GrownUpsGate::Draw(eng::World& world) {
    Question q{};
    // The upper end is excluded, giving 1 to 9: the keypad has no zero, so a drawn 0 could not be
    // answered.
    for (int& d : q) d = world.random().Range(1, 10);
    return q;
}

void GrownUpsGate::OnCreate() {
    // However the gate closes (close button, back key, an answer), it stops asking.
    if (auto* menu = object().Get<Menu>())
        menu->AddClosingListener([this] {
            // After an answer, Finish has already cleared asking_ before closing the pop-up, so
            // only a close without an answer goes past this line.
            if (!asking_) return;
            asking_ = false;
            world().log().Debug("grown-ups' gate closed: nothing opened");
            Resolve();
        });
}

bool GrownUpsGate::Ask(const std::string& address, std::function<void()> done) {
    MenuManager* mm = Manager(world());
    // Refusing while a question is up keeps a second request from swapping the address behind it.
    // Nothing has been changed yet at this point.
    if (asking_ || !mm) return false;
    question_ = Draw(world());
    entered_.clear();
    address_ = address;
    done_ = std::move(done);
    asking_ = true;
    if (eng::Object* w = object().Find(kWords))
        if (auto* t = w->Get<eng::Text>()) t->SetText(Words(question_));
    // The same slots serve every question, so they go back to "Empty", and ShowEntered blanks
    // their digits now that entered_ is empty.
    for (int i = 0; i < kDigits; ++i)
        if (eng::Object* slot = Slot(i))
            if (auto* a = slot->Get<eng::Animator>()) a->Play("Empty", 0, 0);
    ShowEntered();
    // ShowPopUpMenu would ignore the gate while another pop-up is up; this call opens it over that
    // one.
    mm->ShowPopUpOnTop(&object());
    return true;
}

eng::Object* GrownUpsGate::Slot(int i) const {
    eng::Object* answer = object().Find(kAnswer);
    return answer ? answer->child(size_t(i)) : nullptr;
}

// Rewrites each slot from entered_: after 4 and 1 the slots read "4", "1" and nothing.
void GrownUpsGate::ShowEntered() {
    for (int i = 0; i < kDigits; ++i) {
        eng::Object* slot = Slot(i);
        eng::Object* digit = slot ? slot->child(0) : nullptr;
        if (auto* t = digit ? digit->Get<eng::Text>() : nullptr)
            t->SetText(size_t(i) < entered_.size() ? std::to_string(entered_[size_t(i)]) : "");
    }
}

void GrownUpsGate::PressKey(int digit) {
    // The size test also ignores further presses while Decide is waiting.
    if (!asking_ || digit < 1 || digit > 9 || entered_.size() >= size_t(kDigits)) return;
    entered_.push_back(digit);
    ShowEntered();
    if (eng::Object* slot = Slot(int(entered_.size()) - 1))
        if (auto* a = slot->Get<eng::Animator>()) a->Play("Filled", 0, 0);
    if (entered_.size() == size_t(kDigits)) StartSequence("Decide", Decide());
}

eng::Sequence GrownUpsGate::Decide() {
    // A moment to see the last digit land before the gate answers.
    co_await eng::Wait(0.35f);
    bool pass = true;
    // Position counts: 7, 9, 2 does not answer 7, 2, 9.
    for (int i = 0; i < kDigits; ++i) pass = pass && entered_[size_t(i)] == question_[size_t(i)];
    Finish(pass);
}

void GrownUpsGate::Finish(bool pass) {
    if (!asking_) return;  // closed meanwhile
    // Cleared before ClosePopUpMenu, which calls the closing listener; with the flag still set,
    // the listener would treat an answered gate as one closed without an answer.
    asking_ = false;
    if (pass) {
        world().log().Debug("grown-ups' gate passed: opening " + address_);
        world().url().Open(address_);
    } else {
        world().log().Debug("grown-ups' gate: wrong answer, nothing opened");
    }
    // Must come after the address is opened, because Resolve clears address_.
    Resolve();
    if (MenuManager* mm = Manager(world())) mm->ClosePopUpMenu(&object());
}

// Leaves asking_ alone; the closing listener clears it and runs the callback.
void GrownUpsGate::CloseGate() {
    if (MenuManager* mm = Manager(world())) mm->ClosePopUpMenu(&object());
}

void GrownUpsGate::Resolve() {
    // The callback is moved out and the members are cleared before it runs, so a request it makes
    // itself is not wiped afterwards.
    auto done = std::move(done_);
    done_ = nullptr;
    address_.clear();
    if (done) done();
}

std::vector<std::string> GrownUpsGate::Check() const {
    std::vector<std::string> out;
    if (!object().Get<Menu>()) out.push_back("the gate is a pop-up: it needs a Menu on its own object");
    eng::Object* words = object().Find(kWords);
    if (!words || !words->Get<eng::Text>())
        out.push_back(std::string("needs a Text at \"") + kWords + "\" for the question");
    for (int i = 0; i < kDigits; ++i) {
        eng::Object* slot = Slot(i);
        eng::Animator* a = slot ? slot->Get<eng::Animator>() : nullptr;
        if (!slot || !slot->child(0) || !slot->child(0)->Get<eng::Text>() || !a || !a->controller ||
            !a->controller->Find("Empty") || !a->controller->Find("Filled")) {
            out.push_back(std::string("\"") + kAnswer + "\" needs " + std::to_string(kDigits) +
                          " slots, each animated (\"Empty\", \"Filled\") with a Text as its first child");
            // One message covers all the slots, so the first bad one ends the loop.
            break;
        }
    }
    return out;
}

void RegisterGrownUpsGateTypes() {
    eng::Registry::Global()
        .Add<GrownUpsGate>("GrownUpsGate")
        .Op("PressKey", &GrownUpsGate::PressKey)
        .Op("CloseGate", &GrownUpsGate::CloseGate)
        .Check(&GrownUpsGate::Check);
}

}  // namespace core
