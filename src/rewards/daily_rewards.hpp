// The daily-visit panel "DailyReward": on the first start on a later calendar day than the last
// pause or quit it slides in, marks the day of a six-day streak ("Day1" ... "Day6") and, once the
// take button is pressed, counts the day's coins up on its coin label and leaves.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "engine/component.hpp"
#include "engine/ref.hpp"
#include "engine/sequence.hpp"

namespace eng {
class Button;
class Text;
class World;
}  // namespace eng

namespace rewards {

// The panel's shared fields, one set per world.
struct DailyState {
    std::array<int, 7> DailyRewardAmount{0, 100, 200, 300, 400, 500, 1000};  // coins by streak day
    int LevelReward = 0;  // the current streak day, 0..6
};
DailyState& Daily(eng::World& world);

// What a start does to the streak, from the calendar days since the last pause or quit.
enum class Streak { Nothing, Continue, Restart };
Streak StreakFor(int64_t calendarDays);

class DailyRewards : public eng::Component {
public:
    bool rewardCompleted = false;
    int sixDayCount = 0;
    eng::Ref<eng::Text> moneyText;
    eng::Ref<eng::Button> takeButton;  // greyed once the reward is taken
    std::string lastPlayDate;
    std::string timeQuitString;

    void OnCreate() override;
    void OnPause() override;
    void OnQuit() override;

    void TakeReward();
    void TakeSixthReward();
    void Collect();
    void HideAfterSixtDay();
    void SetActiveDay(int dayNumber);
    eng::Sequence moneyCounter(int kolicina);

    std::vector<std::string> Check() const;

private:
    eng::Object* DayObject(int dayNumber) const;
    void StoreInstant(bool save = true);
    void Taken();
    void PlayPanel(const char* state);
};

void RegisterDailyRewardTypes();

}  // namespace rewards
