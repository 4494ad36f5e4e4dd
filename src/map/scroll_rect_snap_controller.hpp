// The carousel of hospital cards on the map. It sits on the scroll view's content (which carries a
// grid layout), lays the cards out in one row or one column with the view sized to one card, glides
// to the nearest card once a swipe has slowed down, moves by the arrow buttons, scales the cards
// around the focus and picks the card in focus when the map opens: the first hospital that has
// newly become reachable (whose unlock it then plays through the map controller), else the selected
// hospital.
//
// Positions are the content's local position along the list axis, in its parent's units. Snap index
// i is card i in a row; in a column it is card n - 1 - i.
#pragma once
#include <string>
#include <vector>

#include "engine/component.hpp"
#include "engine/math.hpp"
#include "engine/ref.hpp"

namespace eng {
class GridLayout;
class GroupFade;
class ScrollView;
}  // namespace eng

namespace map {

class ScrollRectSnapController : public eng::Component {
public:
    static constexpr float kSnapSpeed = 100;     // below this scroll speed a released swipe snaps
    static constexpr float kArrowPause = 0.4f;   // seconds an arrow press blocks the next one

    std::vector<float> snapPositions;
    float cellSizeX = 0, cellSizeY = 0;
    float spacing = 0;
    float currentCharCheckTemp = 0;  // half the pitch
    eng::Vec3 newLerpPosition;
    bool lerping = false;
    float lerpingSpeed = 0.2f;  // fraction of the remaining way per frame
    bool holdingRect = false;
    float focusedElementScale = 1;
    float unfocusedElementsScale = 0.8f;
    std::vector<eng::Ref<eng::Object>> listOfCharacters;
    bool horizontalList = true;
    eng::Ref<eng::Object> backwardButton, forwardButton;
    bool buttonPressed = false;
    // The hospital number (1-based) from creation to the first frame; the card index after that.
    int currentCharacter = 0;

    void OnCreate() override;
    void OnFrame() override;

    void BackwardButtonPressed(int positionsMove);
    void ForwardButtonPressed(int positionsMove);
    void SetButtonActive(eng::Object* button);
    void SetButtonInactive(eng::Object* button);
    void SetCurrentCharacter();
    void SetLerpPositionToClosestSnapPoint();
    void SetAppropriateScalesWhileNotLerping();
    void SetAppropriateScalesWhileLerping();

    // The content's local position along the list axis.
    float AxisPosition() const;
    // Where card c is centred, along the list axis.
    float CardPosition(int card) const;
    int cardCount() const { return int(listOfCharacters.size()); }

    std::vector<std::string> Check() const;

private:
    eng::Sequence ButtonPressed();
    void Press(int target, bool valid);
    // The first snap index whose window holds p, or -1.
    int WindowAt(float p) const;
    int CardOfSnap(int i) const { return horizontalList ? i : cardCount() - 1 - i; }
    void ApplyScales();
    void SetCardScale(int card, float s);
    float cardAlongAxis() const { return horizontalList ? cellSizeX : cellSizeY; }
    eng::ScrollView* scrollView() const;
    static void SetFade(eng::GroupFade* fade, bool active);
    // Looked up once at creation: the per-frame work should not search components.
    eng::Ref<eng::ScrollView> scroll_;
    eng::Ref<eng::GroupFade> backwardFade_, forwardFade_;
};

void RegisterScrollSnapTypes();

}  // namespace map
