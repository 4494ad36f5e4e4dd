// Tools that cure by being held over a spot for a while: a per-spot timer runs while the held
// tool overlaps its spot, the items bar shows the progress, and the tool plays its effect while it
// works. Which spots, cues, states and effects, and how the item ends, is the tool's row
// (tools/tool_table.hpp).
#pragma once
#include <array>
#include <string>
#include <vector>

#include "engine/component.hpp"
#include "engine/ref.hpp"

namespace tools {

struct ToolRow;

class HoldingItemOverItem : public eng::Component {
public:
    float neededTime = 3;
    float progressBarFillingSpeed = 0;
    float holdingTimeItemOne = 0, holdingTimeItemTwo = 0, holdingTimeItemThree = 0, holdingTimeItemFour = 0,
          holdingTimeItemFive = 0;
    bool item1Done = false, item2Done = false, item3Done = false, item4Done = false, item5Done = false;
    std::vector<eng::Ref<eng::Object>> wounds;
    bool droppingStarted = false;
    // Wounds copied from a tool template cannot point into the patient: when wounds is empty, the
    // patient's descendants with these names are looked up at start, in this order.
    std::vector<std::string> woundNames;

    void OnStart() override;
    void OnContactBegin(eng::Object& other) override;
    void OnContactStay(eng::Object& other) override;
    void OnContactEnd(eng::Object& other) override;
    void OnAfterFrame() override;

    void HoldingItemStartGame();
    // Spot k (0-based) as the arrays of five it is made of.
    float& holdingTime(int k);
    bool& done(int k);
    bool IsDone(int k) const { return const_cast<HoldingItemOverItem*>(this)->done(k); }
    // Whether `spot` is one of this tool's spots and already healed.
    bool Healed(const eng::Object& spot) const {
        const int k = SpotIndex(spot);
        return k >= 0 && IsDone(k);
    }

    std::vector<std::string> Check() const;

private:
    eng::Sequence HoldingItemStartGameCoroutine();
    void FindWounds();
    void Add(float& time);
    float SumOfTimes();
    void ShowOnBar(float value);
    // The tool's row; a tool with none (a misnamed copy) counts nothing.
    const ToolRow* Row() const;
    // Row() is asked several times a frame in contact; the name it is found by changes only with
    // the world's tree version.
    mutable const ToolRow* row_ = nullptr;
    mutable unsigned long long rowVersion_ = 0;
    int SpotCount() const;
    // The spot the other object is (0-based), or -1.
    int SpotIndex(const eng::Object& other) const;
    bool AllDone() const;
    void Heal(int k, eng::Object& spot);
    void StartWorking();
    void StopWorking();
    bool Held() const;
};

}  // namespace tools
