// Help to find what to do with a tool: the waiting tool's targets glow, it wiggles when nobody has
// touched the screen for a while, and picked up it is lifted with a shadow while the glow gives way
// to the target highlight; none of it moves what the tool touches.
#include <gtest/gtest.h>

#include "../ward/ward_rig.hpp"
#include "tools/holding_item.hpp"
#include "tools/item_drag.hpp"
#include "tools/tool_hint.hpp"

using wardtest::WardRig;

namespace {

std::vector<eng::Object*> Named(eng::Object& root, const std::string& name) {
    std::vector<eng::Object*> out;
    if (root.name() == name) out.push_back(&root);
    for (eng::Object* c : root.children())
        for (eng::Object* o : Named(*c, name)) out.push_back(o);
    return out;
}

}  // namespace

TEST(ToolHints, TheWaitingToolGlowsAtItsTargetWigglesWhenIdleAndLiftsWhenHeld) {
    WardRig rig;
    rig.StartVisit();
    auto& p = rig.patient();
    eng::Object* tool = p.pincetteItem.get();
    p.pinceteThornsHolder->SetActive(true);  // whichever mission this patient drew
    for (auto& item : rig.lm().missionItems) item->SetActive(false);
    rig.UseItems({tool});
    rig.lm().StartAppropriateItemGame(tool);
    rig.Seconds(0.5f);
    auto* hint = tool->Get<tools::ToolHint>();
    ASSERT_TRUE(hint && hint->Waiting());
    EXPECT_GT(rig.game().cues().Count("PlaySwooshSound"), 0u) << "it slides into its tray";

    // A glow for each thorn on the body, following it.
    auto glows = Named(p.object(), "HintGlow");
    std::vector<eng::Object*> lit;
    for (auto* g : glows)
        if (g->activeInHierarchy()) lit.push_back(g);
    ASSERT_EQ(lit.size(), Named(*p.pinceteThornsHolder, "Thorn").size());
    EXPECT_NEAR(lit[0]->position().x, Named(*p.pinceteThornsHolder, "Thorn")[0]->position().x, 1e-3f);

    // Untouched for the idle time, the tool wiggles once and comes to rest.
    float turned = 0;
    for (int i = 0; i * rig.frameTime() < hint->idleSeconds + 1; ++i) {
        rig.Frames(1);
        turned = std::max(turned, std::fabs(tool->poseRotation()));
    }
    EXPECT_GT(turned, 5.0f);
    rig.Seconds(1.0f);
    EXPECT_EQ(tool->poseRotation(), 0.0f);

    // Held: bigger, with its shadow, and the glows give way; let go, all back.
    auto* drag = tool->Get<tools::ItemDragScritp>();
    drag->isHoldingItem = true;
    rig.Seconds(0.4f);
    EXPECT_NEAR(tool->poseScale().x, hint->liftScale, 0.02f);
    auto shadows = Named(*tool->parent(), "ToolShadow");
    ASSERT_EQ(shadows.size(), 1u);
    EXPECT_TRUE(shadows[0]->activeSelf());
    EXPECT_EQ(shadows[0]->siblingIndex() + 1, tool->siblingIndex()) << "drawn right under the tool";
    for (auto* g : lit) EXPECT_FALSE(g->activeSelf());
    drag->isHoldingItem = false;
    rig.Seconds(0.6f);
    EXPECT_NEAR(tool->poseScale().x, 1.0f, 0.01f);
    EXPECT_FALSE(shadows[0]->activeSelf());
    EXPECT_TRUE(lit[0]->activeSelf());

    // A target moved into the put-away holder glows no more.
    auto litCount = [&] {
        size_t n = 0;
        for (auto* g : glows) n += g->activeSelf();
        return n;
    };
    const size_t litBefore = litCount();
    Named(*p.pinceteThornsHolder, "Thorn")[0]->SetParent(p.object().Find("NotAnimatedObjectsHolder"));
    rig.Frames(1);
    EXPECT_EQ(litCount(), litBefore - 1);

    // Put away, the tool leaves no glow behind.
    tool->SetActive(false);
    rig.Frames(2);
    for (auto* g : glows) EXPECT_FALSE(g->activeSelf());
}

TEST(ToolHints, AHealedSpotStopsGlowingWhileTheOthersStillGlow) {
    WardRig rig;
    rig.StartVisit();
    auto& p = rig.patient();
    eng::Object* tool = p.cottonStickItem.get();
    p.cottonStickHolder->SetActive(true);
    for (auto& item : rig.lm().missionItems) item->SetActive(false);
    rig.UseItems({tool});
    rig.lm().StartAppropriateItemGame(tool);
    rig.Seconds(0.8f);
    auto* hold = tool->Get<tools::HoldingItemOverItem>();
    ASSERT_TRUE(hold && hold->wounds.size() >= 2);

    auto litAt = [&](const eng::Object* spot) {
        for (auto* g : Named(p.object(), "HintGlow"))
            if (g->activeSelf() && std::fabs(g->position().x - spot->position().x) < 1e-3f &&
                std::fabs(g->position().y - spot->position().y) < 1e-3f)
                return true;
        return false;
    };
    ASSERT_TRUE(litAt(hold->wounds[0].get()));
    hold->done(0) = true;
    rig.Frames(2);
    EXPECT_FALSE(litAt(hold->wounds[0].get())) << "the cleaned wound asks for nothing more";
    EXPECT_TRUE(litAt(hold->wounds[1].get()));
}
