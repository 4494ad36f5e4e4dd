// Each patient's mission: drawn from the selected hospital's pool, never the same twice in a row,
// with the markings of its ailments shown and the others hidden.
#include <set>
#include <vector>

#include "core/global_variables.hpp"
#include "engine/object.hpp"
#include "engine/ui.hpp"
#include "engine/world.hpp"
#include "tools/ward_link.hpp"
#include "ward/level_manager.hpp"
#include "ward/patient.hpp"

namespace ward {

namespace {

using ObjField = eng::Ref<eng::Object>;

// One mission item: a patient's tool or an object of the ward.
struct Item {
    // Exactly one of the two pointers is set, which P and W see to; SetCharactersMissions takes
    // the ward field whenever the patient one is null.
    ObjField Patient::*patient = nullptr;
    ObjField LevelManager::*ward = nullptr;
};
constexpr Item P(ObjField Patient::*f) { return {f, nullptr}; }
constexpr Item W(ObjField LevelManager::*f) { return {nullptr, f}; }

// The items are listed in the order of use; kept names the patient's markings that stay visible.
struct Mission {
    std::vector<Item> items;
    std::vector<ObjField Patient::*> kept;
};

// Built on the first call and then shared. It stores pointers to members, not objects, so one
// table serves every patient and ward.
const std::vector<Mission>& Missions() {
    using L = LevelManager;
    using Pt = Patient;
    // A row's position is its mission number. Pools take the first rows, so hospital 1 draws from
    // rows 0 and 1; moving a row changes which hospitals offer it and which injury picture it
    // gets.
    static const std::vector<Mission> m = {
        {{P(&Pt::thermometerItem), P(&Pt::iceBag), P(&Pt::noseDropsBottle), P(&Pt::spoon)},
         {&Pt::thermometerHolder, &Pt::noseDropsHolder, &Pt::sirupHolder, &Pt::nose, &Pt::forhead}},
        {{P(&Pt::pincetteItem), P(&Pt::tickRemovalBottle), P(&Pt::cremeItem), P(&Pt::cottonStickItem)},
         {&Pt::pinceteThornsHolder, &Pt::tickRemoveHolder, &Pt::cremeHolder, &Pt::cottonStickHolder}},
        {{P(&Pt::earLamp), W(&L::seekAndDestroyBacteriasGame), P(&Pt::cottonPieceItem)},
         {&Pt::cottonHolder, &Pt::earLampHolder}},
        {{W(&L::mouthBacteriaGame), P(&Pt::mouthSpray)}, {&Pt::mouthSprayHolder}},
        {{P(&Pt::clampItem), W(&L::magicPotionGame), P(&Pt::vakcineItem)},
         {&Pt::removeCreaturesHolder, &Pt::vakcineHolder}},
        // The needle and the sewing game come twice: two stitches before the plasters.
        {{P(&Pt::shawingItem), P(&Pt::alcoholCotonItem), P(&Pt::needleItem), W(&L::sewingWoundGame),
          P(&Pt::needleItem), W(&L::sewingWoundGame), W(&L::plastersScrollRect)},
         {&Pt::shawingHolder, &Pt::needleHolder, &Pt::alcoholCottonHolder}},
        {{P(&Pt::ultraSoundItem), W(&L::craneGame), W(&L::foodScrollRect)}, {&Pt::ultrasoundHolder}},
        {{W(&L::rendgenItem), W(&L::bonesPuzzleGame), P(&Pt::bandageItem)}, {&Pt::bandageHolder}},
        {{W(&L::teethGame)}, {&Pt::thermometerHolder}},
    };
    return m;
}

// How many missions each hospital offers (hospital 1 first).
constexpr int kPool[] = {2, 3, 5, 6, 7, 8, 9, 10};
// Equals the number of rows in the table, so it is no valid row itself. Only the last pool, of 10,
// can draw it.
constexpr int kMixedMission = 9;  // a random one of the others, with its own picture

}  // namespace

void LevelManager::SetCharactersMissions(eng::Object* character) {
    Patient* p = character ? character->Get<Patient>() : nullptr;
    if (!p) return;
    int& last = core::Game(world()).lastPlayedGame;
    const int hospital = core::Game(world()).selectedHospital;
    int g = 0;
    if (hospital >= 1 && hospital <= 8) {
        // Ends because even the smallest pool holds two missions, so one always differs from the
        // last. A hospital outside 1 to 8 skips the draw and gets mission 0.
        do g = world().random().Range(0, kPool[hospital - 1]);
        while (g == last);
        last = g;
    }
    // A draw of 9 that picks row 4 uses the items and markings of row 4, but the picture
    // injuryImages[9]; lastPlayedGame holds 9 as well.
    const int used = g == kMixedMission ? world().random().Range(0, kMixedMission) : g;
    const Mission& m = Missions()[size_t(used)];

    // Appends without clearing, so a second call on the same patient would add another mission
    // behind the first.
    for (const Item& it : m.items)
        p->characterMissionItems.push_back(it.patient ? p->*it.patient : this->*it.ward);

    // Compares pointers to members, so it tells which field is meant, whatever object that field
    // holds.
    auto kept = [&](ObjField Patient::*f) {
        for (auto k : m.kept)
            if (k == f) return true;
        return false;
    };
#define WARD_HIDE_UNUSED(field) \
    if (!kept(&Patient::field) && p->field) p->field->SetActive(false);
    // Applies the macro to each field in the list. It only hides: a kept marking stays as the
    // template has it, so it must be active there.
    WARD_PATIENT_MARKINGS(WARD_HIDE_UNUSED)
#undef WARD_HIDE_UNUSED

    if (hospital >= 1 && size_t(hospital) <= receptionBackgrounds.size())
        if (eng::Object* bg = receptionBackgrounds[size_t(hospital - 1)].get()) bg->SetActive(true);
    if (size_t(g) < injuryImages.size())
        if (eng::Image* img = p->injuryImage ? p->injuryImage->Get<eng::Image>() : nullptr) img->sprite = injuryImages[size_t(g)];
}

// Does nothing for items without a row or put-away action. The link must exist, as the action
// receives it.
void LevelManager::TurnOffAdditionalItems(eng::Object* item) {
    if (!item || !link_) return;
    if (const tools::ItemStarter* row = tools::FindItemStarter(item->name()); row && row->putAway)
        row->putAway(*item, *link_);
}

// Makes the same lookup and check as Dispatch, but ahead of play. Either argument may be null,
// which leaves out that side's items.
std::vector<std::string> MissionItemProblems(const Patient* patient, const LevelManager* ward) {
    std::vector<std::string> out;
    std::set<const eng::Object*> seen;
    for (const Mission& m : Missions())
        for (const Item& it : m.items) {
            const eng::Object* o = nullptr;
            if (it.patient && patient) o = (patient->*it.patient).get();
            if (it.ward && ward) o = (ward->*it.ward).get();
            // Unset fields are passed over here. The set reports an object once even if missions
            // list it repeatedly, as with the needle.
            if (!o || !seen.insert(o).second) continue;
            const tools::ItemStarter* row = tools::FindItemStarter(o->name());
            if (!row) {
                out.push_back("mission item \"" + o->name() + "\" at \"" + o->path() +
                              "\": no item starter is registered for this name, so nothing would start it");
                continue;
            }
            if (row->check)
                for (auto& p : row->check(*o)) out.push_back(p);
        }
    return out;
}

}  // namespace ward
