// Rendering costs on the software renderer (the headless screen; a window's accelerated renderer
// is faster): cold start to the first frame, and a busy frame with warm caches.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/draw.hpp"
#include "engine/ui.hpp"
#include "engine/view.hpp"
#include "engine/world.hpp"
#include "platform/clock.hpp"
#include "platform/headless_device.hpp"
#include "platform/log.hpp"
#include "platform/sdl_renderer.hpp"
#include "platform/store.hpp"

namespace {

const plat::RendererPaths kPaths{TILLOMED_TEST_DIR "/fixtures", TILLOMED_FONT_DIR};
const char* const kSprites[] = {"quadrants", "wide_bar", "paw"};

void Quad(eng::DrawList& l, const std::string& sprite, float x, float y, float w, float h, eng::Color c = {}) {
    const eng::Vec2 corners[4] = {{x, y + h}, {x, y}, {x + w, y}, {x + w, y + h}};
    eng::AddQuad(l, sprite, int(w), int(h), corners, c);
}

void Label(eng::DrawList& l, const std::string& text, eng::Rect box, float px) {
    eng::DrawCommand cmd;
    cmd.kind = eng::DrawCommand::Kind::Text;
    cmd.text.text = text;
    cmd.text.box = box;
    cmd.text.fontPixels = px;
    cmd.text.color = {0.2f, 0.15f, 0.1f, 1};
    l.commands.push_back(cmd);
}

eng::DrawList BusyList(int sprites, int labels) {
    eng::DrawList l;
    l.width = 540;
    l.height = 960;
    Quad(l, "", 0, 0, 540, 960, {0.95f, 0.9f, 0.8f, 1});
    for (int i = 0; i < sprites; ++i)
        Quad(l, kSprites[i % 3], float((i * 37) % 480), float((i * 53) % 900), 60, 60);
    for (int i = 0; i < labels; ++i)
        Label(l, "Patient " + std::to_string(i + 1) + " feels better", {20, float(i * 46), 500, 44}, 28);
    return l;
}

// Everything a first frame needs: the software renderer, the font, three SVGs rasterised, a draw.
void BM_ColdStartToFirstFrame(benchmark::State& state) {
    plat::Log log;
    log.SetQuiet(true);
    eng::DrawList list = BusyList(3, 1);
    for (auto _ : state) {
        auto r = plat::SdlRenderer::CreateSoftware(540, 960, log, kPaths);
        r->Draw(list);
        benchmark::DoNotOptimize(r->stats());
    }
}
BENCHMARK(BM_ColdStartToFirstFrame)->Unit(benchmark::kMillisecond);

// The rasteriser alone: sprite quads and labels over a full-screen fill, textures cached.
void BM_WarmFrame(benchmark::State& state) {
    plat::Log log;
    log.SetQuiet(true);
    auto r = plat::SdlRenderer::CreateSoftware(540, 960, log, kPaths);
    eng::DrawList list = BusyList(int(state.range(0)), int(state.range(1)));
    // A second of frames: a sprite that keeps its size is rasterised once more at exactly that size
    // (after half a second), and then never again.
    for (int i = 0; i < 60; ++i) r->Draw(list);
    int rasterised = r->stats().rasterisations, texts = r->stats().textRenders;
    for (auto _ : state) r->Draw(list);
    if (r->stats().rasterisations != rasterised || r->stats().textRenders != texts)
        state.SkipWithError("a warm frame rendered a texture again");
}
BENCHMARK(BM_WarmFrame)->Args({300, 20})->Args({300, 0})->Args({0, 20})->ArgNames({"sprites", "labels"})->Unit(benchmark::kMillisecond);

// The same scene as objects: a whole headless world frame, drawing every frame (draw list built
// from the components, then rasterised).
void BM_WorldFrame300Images20Texts(benchmark::State& state) {
    plat::Log log;
    log.SetQuiet(true);
    plat::HeadlessOptions opt;
    opt.paths = kPaths;
    opt.renderEveryFrame = state.range(0) != 0;
    plat::HeadlessDevice device(log, opt);
    plat::MemoryStore store;
    plat::ManualClock clock;
    eng::World world(eng::Services{&device, &store, &clock, nullptr, nullptr, &log});
    eng::SvgSpriteSizes sizes(kPaths.assetDir + "/sprites");
    world.SetSpriteSizes(&sizes);
    world.Create("Main Camera").Add<eng::Camera>();
    auto& canvasObj = world.Create("Canvas");
    canvasObj.EnableRect();
    canvasObj.Add<eng::Canvas>();
    for (int i = 0; i < 300; ++i) {
        auto& o = world.Create("Image" + std::to_string(i), &canvasObj);
        o.rect().sizeDelta = {120, 120};
        o.rect().anchoredPosition = {float((i * 37) % 960) - 480, float((i * 53) % 1800) - 900};
        o.Add<eng::Image>().sprite = kSprites[i % 3];
    }
    for (int i = 0; i < 20; ++i) {
        auto& o = world.Create("Text" + std::to_string(i), &canvasObj);
        o.rect().sizeDelta = {1000, 90};
        o.rect().anchoredPosition = {0, 900 - float(i) * 92};
        o.Add<eng::Text>().text = "Patient " + std::to_string(i + 1) + " feels better";
    }
    world.Frame(1 / 60.0f);
    for (auto _ : state) world.Frame(1 / 60.0f);
    state.counters["drawn"] = double(device.framesDrawn());
}
BENCHMARK(BM_WorldFrame300Images20Texts)->Arg(0)->Arg(1)->ArgName("draw")->Unit(benchmark::kMicrosecond);

}  // namespace
