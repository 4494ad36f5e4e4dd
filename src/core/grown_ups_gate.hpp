// The grown-ups' gate: every address the game opens (a store page, a web page) waits behind it. A
// small pop-up writes three digits out in words ("seven, two, nine"), drawn at random each time, and
// offers a keypad of the digits 1 to 9: a reading adult passes in a few seconds, a child tapping at
// random passes once in 729 tries. A wrong answer, the close button and the back key close it
// without opening anything. It asks for nothing personal and stores nothing.
#pragma once
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "engine/component.hpp"

namespace eng {
class World;
}

namespace core {

// Shows the current scene's gate in front of `address`; a right answer opens it. `done` runs once,
// when the gate starts closing, whatever the answer. False, with nothing shown or opened, when the
// scene has no gate or its gate is already asking.
bool AskGrownUpsToOpen(eng::World& world, const std::string& address, std::function<void()> done = {});

class GrownUpsGate : public eng::Component {
public:
    static constexpr int kDigits = 3;
    // The digits drawn for the question being asked.
    using Question = std::array<int, kDigits>;

    bool Ask(const std::string& address, std::function<void()> done);
    // Bound to the keypad keys, 1 to 9.
    void PressKey(int digit);
    // Bound to the close button: closes through the menu manager, opening nothing.
    void CloseGate();

    bool asking() const { return asking_; }
    const Question& question() const { return question_; }
    // "seven, two, nine"
    static std::string Words(const Question& q);
    // The question drawn from the world's seeded random, as Ask draws it.
    static Question Draw(eng::World& world);

    void OnCreate() override;
    std::vector<std::string> Check() const;

private:
    eng::Sequence Decide();
    void Finish(bool pass);
    void Resolve();
    void ShowEntered();
    eng::Object* Slot(int i) const;

    Question question_{};
    std::vector<int> entered_;
    std::string address_;
    std::function<void()> done_;
    bool asking_ = false;
};

void RegisterGrownUpsGateTypes();

}  // namespace core
