// Match it: two endless conveyor tracks of pictures, the upper running right and the lower left.
// The player drags a picture onto the target that shows it; every released picture rejoins the end
// of its own track. Six matches set up a new level with six new targets and add time.
// MatchItManager sets up levels and tracks; MatchiItItem is a track picture; MatchItMissionItem a
// target.
#pragma once
#include <string>
#include <vector>

#include "engine/component.hpp"
#include "engine/ref.hpp"
#include "engine/registry.hpp"

namespace eng {
class Text;
class World;
}

namespace arcade {

class MatchiItItem;

class MatchItManager : public eng::Component {
public:
    static constexpr int kTargets = 6;
    static constexpr int kDecoys = 14;

    struct Shared {
        int points = 0;        // targets matched in this game
        int levelsPassed = 0;
        eng::Ref<MatchItManager> matchItManager;
    };
    static Shared& shared(eng::World& world);
    static MatchItManager* instance(eng::World& world);

    eng::Ref<eng::Text> scoreText;
    float startingTime = 0;
    bool gamePaused = true;
    float itemsMovingSpeed = 1;
    float timeForLevelCompleted = 0;
    int pointsForLevelCompleted = 0;
    bool firstTimeLevelCreation = true;
    std::vector<std::string> resultSprites;
    std::vector<std::string> offeredSprites;
    std::vector<std::string> allItemSprites;
    std::vector<eng::Ref<eng::Object>> missionObjects;
    eng::Template item;
    std::vector<eng::Ref<eng::Object>> offeredItems;
    int offeredItemsListLength = 10;
    float distanceBetweenItemsInTracks = 2;
    eng::Ref<eng::Object> leftColliderUp, rightColliderDown;
    eng::Ref<eng::Object> rightColliderUp, leftColliderDown;
    eng::Ref<eng::Object> lastUpperElement, lastLowerElement;
    eng::Ref<eng::Object> pausePopupPanel;

    void OnCreate() override;
    void OnPause() override;

    void StartGame();
    void SetLevel();
    void RandomizeOfferedSpritesAndDivideToUpperAndLowerTracks();
    void PauseGame();
    void UnpauseGame(float delay);

    void ShowScore();
    int score() const;
    // Puts a picture at the end of its own track and makes it that track's last picture.
    void SendToEndOfTrack(MatchiItItem& picture);

    std::vector<std::string> Check() const;

private:
    eng::Sequence Unpause(float delay);
};

class MatchItMissionItem : public eng::Component {
public:
    bool matched = false;
    // Sets matched and shows the target's "Tick" child with it: the full colour of a matched
    // target is not the only sign of it.
    void SetMatched(bool on);
    std::vector<std::string> Check() const;
};

class MatchiItItem : public eng::Component {
public:
    bool goLeft = false;   // on the lower track
    bool dragging = false;
    bool insideAppropriateMissionItem = false;
    eng::Ref<MatchItMissionItem> missionItem;  // the target with its picture that it overlaps

    void OnFrame() override;
    void OnPointerPress(const eng::PointerEvent& ev) override;
    void OnPointerDragBegin(const eng::PointerEvent&) override {}
    void OnPointerDrag(const eng::PointerEvent& ev) override;
    void OnPointerRelease(const eng::PointerEvent&) override;
    void OnContactBegin(eng::Object& other) override;
    void OnContactEnd(eng::Object& other) override;

    std::string sprite() const;
    void ShowSprite(const std::string& s);

private:
    void FollowPointer(eng::Vec2 screen);
};

}  // namespace arcade
