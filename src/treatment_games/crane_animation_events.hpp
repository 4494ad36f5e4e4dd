// Targets of the grab animation's events, on the object whose animator plays it.
#pragma once
#include "engine/component.hpp"

namespace games {

class CraneGameAnimationEvents : public eng::Component {
public:
    void IfNotCachedThanContinue();
    void PlayKilledAnimation();
    void AlowCraneToGrabAndContinueMoving();
};

}  // namespace games
