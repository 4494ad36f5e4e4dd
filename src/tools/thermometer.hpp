// The thermometer: snaps into the patient's mouth and fills the ward's thermometer bar to full.
#pragma once
#include "engine/component.hpp"

namespace tools {

class ThermometerItem : public eng::Component {
public:
    void OnContactBegin(eng::Object& other) override;
    // Raises the bar 0.02 every 0.02 s until it is full, then finishes the item.
    eng::Sequence FillThermometerCoroutine();
    int fillSteps = 0;  // steps of the last fill, for checks
};

}  // namespace tools
