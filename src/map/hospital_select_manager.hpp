// The hospital map's controller: the star count and the requirement labels, the locks of hospitals
// 2..8 with their once-only unlock sequence, and the play action of each hospital card. The
// carousel on the cards reads its requirement fields when it is created, so this component must be
// created first (it sits on an object before the carousel in the scene).
#pragma once
#include <string>
#include <vector>

#include "engine/component.hpp"
#include "engine/ref.hpp"

namespace eng {
class World;
class Text;
class PointerRaycaster;
}  // namespace eng

namespace map {

class HospitalSelectManager;

// The map's shared field, one per world: the live map controller while the map is up.
struct MapState {
    eng::Ref<HospitalSelectManager> hospitalSelectManager;
};
MapState& Map(eng::World& world);

class HospitalSelectManager : public eng::Component {
public:

    eng::Ref<eng::Text> numberOfStarsText;
    eng::Ref<eng::Text> world2StarsRequirementText, world3StarsRequirementText, world4StarsRequirementText,
        world5StarsRequirementText, world6StarsRequirementText, world7StarsRequirementText,
        world8StarsRequirementText;
    int world2StarsRequirement = 0, world3StarsRequirement = 0, world4StarsRequirement = 0,
        world5StarsRequirement = 0, world6StarsRequirement = 0, world7StarsRequirement = 0,
        world8StarsRequirement = 0;
    eng::Ref<eng::Object> hospitalLockHolder2, hospitalLockHolder3, hospitalLockHolder4, hospitalLockHolder5,
        hospitalLockHolder6, hospitalLockHolder7, hospitalLockHolder8;
    eng::Ref<eng::Object> hospitalsHolder;
    eng::Ref<eng::PointerRaycaster> canvasRaycaster;

    // Hospital 2..8's fields; 0 / empty for any other number.
    int StarsRequirement(int hospital) const;
    eng::Text* StarsRequirementText(int hospital) const;
    eng::Object* LockHolder(int hospital) const;

    void OnCreate() override;

    void PlayWorld(int hospitalIndex);
    void PlayUnlockHospitalanimation(int hospitalIndex);
    void EnableCanvasGraphicsRaycaster();

    std::vector<std::string> Check() const;

private:
    eng::Sequence UnlockHolspitalAnimationCoroutine(int hospital);
};

void RegisterHospitalSelectTypes();

}  // namespace map
