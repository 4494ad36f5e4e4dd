// The teeth game: three teeth, picked at random, are drilled, filled and polished, each phase with
// its own tool held on the teeth for a few seconds of contact. A tooth's stage is its object's name
// and its kind the name of the picture it shows; the next tool comes when all three have passed.
#pragma once
#include <string>
#include <vector>

#include "engine/component.hpp"
#include "engine/ref.hpp"

namespace games {

class TeethManager : public eng::Component {
public:
    std::vector<eng::Ref<eng::Object>> allCavities;  // one overlay per tooth of the mouth
    std::vector<eng::Ref<eng::Object>> selectedTeeth;
    std::vector<int> indices;
    eng::Ref<eng::Object> drill, fixMaterial, polisher;
    std::vector<float> missionCounters = {0, 0, 0};
    bool teethGameStarted = false;
    float fixingToothTime = 1.5f;
    std::vector<std::string> holeSprite, pasteSprite, cavitySprite;  // by tooth kind 0, 1, 2
    // The ward's success effect lies on the hidden treatment room; the screen cheers with its own.
    eng::Ref<eng::Object> celebrationParticle;

    static TeethManager* Live(const eng::World& world);

    void OnStart() override;
    void OnDestroy() override;

    void StartTeethGame();
    // True, with the counters emptied for the next phase, once all three teeth passed this one.
    bool CheckIfAllTeethAreFixed();
    void GameCompleted();

    std::vector<std::string> Check() const;

private:
    eng::Sequence StartGameCoroutine();
    eng::Sequence FinishedPlayingTeethGame();
};

class TeethTool : public eng::Component {
public:
    float fixingSpeed = 0.02f;  // counter added per physics step of contact

    void OnContactBegin(eng::Object& other) override;
    void OnContactStay(eng::Object& other) override;
    void OnContactEnd(eng::Object& other) override;
    void OnDisable() override { working_.clear(); }

    bool CheckIfAllTeethAreFixed();

private:
    // The teeth of this tool's phase it touches now: its sound and effect run while there is one,
    // so sliding from one tooth onto the next does not silence the tool on the second.
    std::vector<eng::Ref<eng::Object>> working_;
    void StopWorkingOn(eng::Object& tooth);
};

void RegisterTeethTypes();

}  // namespace games
