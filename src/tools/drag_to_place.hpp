// Tools that cure by being brought onto a place of the patient: they snap there with a sparkle,
// play their effect and end the item after a short pause. The needle instead hands the wound that
// is to be sewn to the ward. Each tool's effects are its row (tools/tool_table.hpp).
#pragma once
#include <vector>

#include "engine/component.hpp"
#include "engine/math.hpp"
#include "engine/ref.hpp"

namespace tools {

class DragItemToAppropriatePlace : public eng::Component {
public:
    std::vector<eng::Ref<eng::Object>> placesToDragItem;
    bool justDropItem = true;
    // Places copied from a tool template cannot point into the patient: when placesToDragItem is
    // empty, the place named here is looked up on the tool's own patient at start.
    std::string placeName;

    void OnStart() override;
    void OnContactBegin(eng::Object& other) override;

    void StartDraggAndDropGame();
    bool IsElementInArray(const eng::Object* element) const;
    void GoToAppropriatePosition(eng::Vec3 target);
    void WaitUntilFinishedUsingItem();
    void TurnOffBandageSound();

    std::vector<std::string> Check() const;
    eng::Object* FirstPlace() const { return placesToDragItem.empty() ? nullptr : placesToDragItem[0].get(); }

private:
    // One wound per needle item: touching a second one must not finish the next item too.
    bool needleUsed_ = false;
    void FindPlaces();
    eng::Sequence StartDragAndDropGameCoroutine();
    eng::Sequence GoToAppropriatePositionCoroutine(eng::Vec3 target);
    eng::Sequence WaitUntilFinishedUsingItemCoroutine();
    eng::Sequence TurnOffBandageSoundCoroutine();
};

}  // namespace tools
