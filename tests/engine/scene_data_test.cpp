// Scenes and templates from JSON: references resolve inside each copy, copies of live objects keep
// their inner references inside the copy, and asynchronous loads wait until activation is allowed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/demo_types.hpp"
#include "engine/scene_data.hpp"
#include "engine/ui.hpp"
#include "test_world.hpp"

namespace {

using app::DemoTarget;

class DataScenes : public ::testing::Test {
protected:
    DataScenes() : data(TILLOMED_ASSET_DIR) {
        coretest::RegisterCoreTestTypes();
        t.world.SetSceneSource(&data);
        t.world.SetSceneList({{0, "TwoCards", "../tests/fixtures/data/two_cards.json"},
                              {1, "Drag", "../tests/fixtures/scenes/drag_and_treat.json"}});
    }
    coretest::TestWorld t;
    eng::SceneData data;
};

TEST_F(DataScenes, TemplateReferencesResolveInsideEachCopy) {
    ASSERT_TRUE(t.world.LoadSceneNow(t.world.sceneList()[0]));
    eng::Object* left = t.world.Find("Canvas/Left");
    eng::Object* right = t.world.Find("Canvas/Right");
    ASSERT_TRUE(left && right);
    auto* l = left->Get<DemoTarget>();
    auto* r = right->Get<DemoTarget>();
    ASSERT_TRUE(l && r);
    EXPECT_EQ(&l->bar->object(), left->Find("Bar"));
    EXPECT_EQ(&r->bar->object(), right->Find("Bar"));
    EXPECT_EQ(&r->label->object(), right->Find("Label"));
    // The scene's own keys override the copy's and add children.
    EXPECT_EQ(left->anchoredPosition().x, -300);
    EXPECT_NE(right->Find("Badge"), nullptr);
    EXPECT_EQ(left->Find("Badge"), nullptr);
    // A scene object refers into a copy by its scene path.
    auto* heart = t.world.Find("Heart")->Get<DemoTarget>();
    EXPECT_EQ(&heart->bar->object(), right->Find("Bar"));
    EXPECT_EQ(&heart->label->object(), t.world.Find("Canvas/Status"));
}

TEST_F(DataScenes, CopyOfALiveObjectRemapsInnerReferences) {
    ASSERT_TRUE(t.world.LoadSceneNow(t.world.sceneList()[0]));
    eng::Object* right = t.world.Find("Canvas/Right");
    right->Find("Bar")->Get<eng::Image>()->fillAmount = 0.75f;
    eng::Object& copy = t.world.Instantiate(*right, right->parent());
    EXPECT_EQ(copy.name(), "Right(Clone)");
    auto* c = copy.Get<DemoTarget>();
    ASSERT_TRUE(c && c->bar);
    EXPECT_EQ(&c->bar->object(), copy.Find("Bar"));
    EXPECT_FLOAT_EQ(c->bar->fillAmount, 0.75f);
    EXPECT_EQ(copy.Find("Badge") != nullptr, true);

    // A reference that leaves the copied tree still points at the original target.
    eng::Object* heart = t.world.Find("Heart");
    eng::Object& heartCopy = t.world.Instantiate(*heart);
    EXPECT_EQ(&heartCopy.Get<DemoTarget>()->label->object(), t.world.Find("Canvas/Status"));
}

TEST_F(DataScenes, AsyncLoadWaitsForActivation) {
    ASSERT_TRUE(t.world.LoadSceneNow(t.world.sceneList()[0]));
    auto load = t.world.LoadSceneAsync("Drag");
    for (int i = 0; i < 30; ++i) t.world.Frame(coretest::kFrame);
    EXPECT_EQ(t.world.currentSceneName(), "TwoCards");
    EXPECT_FLOAT_EQ(load->progress(), 0.9f);
    EXPECT_FALSE(load->isDone());
    load->allowActivation = true;
    t.world.Frame(coretest::kFrame);
    EXPECT_TRUE(load->isDone());
    EXPECT_EQ(t.world.currentSceneName(), "Drag");
    EXPECT_EQ(t.world.Find("Canvas/Left"), nullptr);
    EXPECT_NE(t.world.Find("Syringe"), nullptr);
}

TEST_F(DataScenes, ABrokenSceneKeepsTheCurrentOne) {
    t.world.SetSceneList({{0, "TwoCards", "../tests/fixtures/data/two_cards.json"},
                          {1, "Broken", "../tests/fixtures/broken/malformed.json"}});
    ASSERT_TRUE(t.world.LoadSceneNow(t.world.sceneList()[0]));
    t.log.SetCapture(true);
    t.log.SetQuiet(true);
    EXPECT_TRUE(t.world.LoadScene("Broken"));
    EXPECT_EQ(t.world.currentSceneName(), "TwoCards");
    ASSERT_FALSE(t.log.captured().empty());
    EXPECT_NE(t.log.captured().back().find("malformed.json:4:"), std::string::npos) << t.log.captured().back();
    EXPECT_FALSE(t.world.LoadScene("NoSuchScene"));
}

// A template a field names is only checked while the scene is built and read when first copied:
// what the check finds wrong is reported at the same time and in the same words as for a template
// an object copies at once, and what it lets through copies as if read at once.
struct TemplateHolder : eng::Component {
    eng::Template tmpl;
};

TEST_F(DataScenes, TemplatesNamedByFieldsAreCheckedAsTheyAreRead) {
    eng::Registry::Global().Add<TemplateHolder>("TestTemplateHolder").Field("tmpl", &TemplateHolder::tmpl);
    const auto dir = std::filesystem::temp_directory_path() / "tillomed_field_templates";
    std::filesystem::create_directories(dir);
    auto write = [&](const std::string& name, const std::string& text) {
        std::ofstream(dir / name, std::ios::binary) << text;
        return (dir / name).string();
    };
    auto describe = [](const eng::Object& o) {
        std::string d = o.name();
        for (const eng::Object* c : o.children()) d += " " + c->name() + "@" + std::to_string(c->localPosition().y);
        return d;
    };
    struct Outcome {
        std::string message;  // from the template's file name on; empty when the scene loaded
        std::string copy;
    };
    // Each scene with a loader of its own, so that no file has been read before.
    auto load = [&](const std::string& scene, const std::string& file, bool byField) {
        eng::SceneData fresh(TILLOMED_ASSET_DIR);
        t.world.SetSceneSource(&fresh);
        const size_t before = t.log.captured().size();
        t.world.LoadSceneNow(fresh.EntryForFile(write("scene.json", scene)));
        Outcome out;
        if (t.log.captured().size() > before) {
            const std::string said = t.log.captured().back();
            out.message = said.substr(std::min(said.find(file + ":"), said.size()));
        } else if (!byField) {
            out.copy = describe(*t.world.Roots().front());
        } else if (eng::Object* holder = t.world.Find("Holder")) {
            out.copy = describe(t.world.Instantiate(holder->Get<TemplateHolder>()->tmpl));
        }
        t.world.SetSceneSource(&data);
        return out;
    };
    struct Row {
        const char* name;
        std::string text;
        std::string message;  // part of the message; empty: the copy builds
    } rows[] = {
        {"plain", R"({"object": {"name": "Plain", "children": [{"name": "Kid", "position": [1.5, -2.25]}]}})", ""},
        {"escaped", R"({"object": {"name": "Caf\u00e9"}})", ""},  // left to the library
        {"malformed", "{\"object\": {\"name\": \"X\",}}", "malformed JSON"},
        {"shapeless", R"({"objects": []})", "expected {\"object\": {...}}"},
        {"deep", "{\"object\": " + std::string(300, '[') + std::string(300, ']') + "}", "nested more than"},
    };
    t.log.SetCapture(true);
    t.log.SetQuiet(true);
    for (auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string file = write(std::string(row.name) + ".json", row.text);
        Outcome byField = load(R"({"objects": [{"name": "Holder", "components": [{"type": "TestTemplateHolder", "tmpl": ")" +
                                   file + R"("}]}]})", file, true);
        Outcome byKey = load(R"({"objects": [{"template": ")" + file + R"("}]})", file, false);
        EXPECT_EQ(byField.message, byKey.message);
        EXPECT_EQ(byField.copy, byKey.copy);
        if (row.message.empty()) EXPECT_NE(byField.copy, "");
        else EXPECT_NE(byField.message.find(row.message), std::string::npos) << byField.message;
    }
    std::filesystem::remove_all(dir);
}

}  // namespace

namespace {

// The touch-target rule: every object that takes the pointer is at least 144 reference units on
// its shorter side, counting the children that pass presses up to it; exceptions are listed with
// a reason in the file that writes the object (a template's list covers its copies).
TEST(SceneCheck, TouchTargetsAreBigEnoughOrListedWithAReason) {
    coretest::RegisterCoreTestTypes();
    eng::SceneData data(TILLOMED_ASSET_DIR);
    const std::string file = "../tests/fixtures/touch/targets.json";
    auto errors = data.CheckFile(file);
    const char* expected[] = {
        "Canvas/Thin: touch target 300 x 140 reference units",
        "Canvas/Row/Inner: touch target 100 x 300 reference units",  // its own target, not the row's
        "Canvas/Half/Shrunk: touch target 100 x 100 reference units",
        "Germ: touch target 100 x 200 reference units",              // world units, 100 each
        "smallTargets[2]: expected {\"path\": ..., \"reason\":",
        "smallTargets: \"Canvas/Gone\": no such object in this file",
    };
    for (const char* want : expected) {
        bool found = false;
        for (auto& e : errors) found = found || e.find(want) != std::string::npos;
        EXPECT_TRUE(found) << "missing: " << want << "\nin:\n" << testing::PrintToString(errors);
    }
    EXPECT_EQ(errors.size(), std::size(expected)) << testing::PrintToString(errors);
}

}  // namespace
