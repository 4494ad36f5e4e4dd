// The claw's trigger area: the first bacterium it touches in a grab is caught and carried.
#pragma once
#include "engine/component.hpp"

namespace games {

class CraneCandyDetection : public eng::Component {
public:
    void OnContactBegin(eng::Object& other) override;
};

}  // namespace games
