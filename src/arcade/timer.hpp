// The clock every arcade game plays against: counts the remaining seconds down on its own label,
// turns the label red (and lets it beat) for the last seconds, and shows the game-over pop-up when
// the time is up. The game managers start and pause it through gamePaused and change the time left.
#pragma once
#include <string>
#include <vector>

#include "engine/component.hpp"
#include "engine/ref.hpp"

namespace eng {
class Text;
class World;
}

namespace arcade {

class Timer : public eng::Component {
public:
    // The live timer of a world (null when its scene has none).
    static Timer* instance(eng::World& world);

    eng::Ref<eng::Text> timer;
    float minutes = 0;        // whole minutes before the end, not displayed
    float seconds = 20;       // displayed seconds
    float miliseconds = 0;    // hundredths of the current second, counting down from 100
    std::string secondsString;
    std::string milisecondsString;
    bool gameoverCalled = false;
    eng::Ref<eng::Object> gameOverPanel;
    bool gamePaused = true;

    void OnCreate() override;
    void OnFrame() override;

    // Bonus (positive) or penalty (negative) seconds; the time left never goes below 0.
    void AddTime(float sec);

    std::vector<std::string> Check() const;

private:
    void Beat();
};

}  // namespace arcade
