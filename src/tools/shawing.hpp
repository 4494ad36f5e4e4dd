// The shaver and the tick spray: each mark they work on counts its own progress while the tool
// touches it; a shaved wound fills half of the items bar, a sprayed tick a fifth. Which marks a tool
// works on, its share and its effects are the tool's row (tools/tool_table.hpp).
#pragma once
#include <array>

#include "engine/component.hpp"

namespace tools {

struct RubRow;

class ShawingItem : public eng::Component {
public:
    void StartShawingWoundsGame();

private:
    eng::Sequence StartShawingWoundsGameCoroutine();
};

class ShawingWound : public eng::Component {
public:
    float percentageShawed = 0;
    float shawingSpeed = 1;  // progress per second of contact

    void OnCreate() override { percentageShawed = 0; }
    void OnContactBegin(eng::Object& other) override;
    void OnContactStay(eng::Object& other) override;
    void OnContactEnd(eng::Object& other) override;

    void ShowShawedPart();

private:
    // The row of the other object when it is a tool that works on marks named as this one.
    const RubRow* RowFor(const eng::Object& tool) const;
    // The last objects asked about and their rows, until the world's tree version moves on (names
    // and objects stay until then): a mark touches a tool and several body parts every step.
    struct KnownRow {
        const eng::Object* object = nullptr;
        const RubRow* row = nullptr;
    };
    mutable std::array<KnownRow, 8> rows_{};
    mutable unsigned rowsNext_ = 0;  // the entry a new object takes
    mutable unsigned long long rowVersion_ = 0;
    eng::Sequence ShowShawedPartCoroutine();
    eng::Sequence StopSprayingAfterADelayAndDestroy(eng::Ref<eng::Object> bottle);
    eng::Sequence StopSprayingAfterADelay(eng::Ref<eng::Object> bottle);
};

}  // namespace tools
