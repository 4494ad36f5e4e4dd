// The game in a browser page. main() starts it from the page's options (the address's query, made
// into a command line by device.js); the page then drives it through the functions below: a frame
// per animation frame while it plays, or fixed steps and script lines when a test drives it.
//
// With --script FILE the whole script plays inside main(), as `tillomed --script` does on the
// desktop, and its exit status and output go to the page (tw_script_done).
#include <emscripten/emscripten.h>

#include <algorithm>
#include <memory>
#include <sstream>

#include "app/game.hpp"
#include "app/options.hpp"
#include "app/script.hpp"
#include "engine/object.hpp"
#include "platform/asset_paths.hpp"
#include "platform/device.hpp"
#include "platform/web/bridge.hpp"
#include "platform/web/web_device.hpp"

namespace {

std::unique_ptr<app::Game> game;
bool running = false;
// Lines a test sends (tillomed_command) run here, their output kept for the page to read.
std::ostringstream commandOut;
std::unique_ptr<app::ScriptRunner> commands;
std::string lastOutput;

void SendLogToConsole(plat::Log& log) {
    log.SetSink([](const std::string& line) {
        int level = line.rfind("error: ", 0) == 0 ? 2 : line.rfind("warning: ", 0) == 0 ? 1 : 0;
        tw_log(level, line.c_str());
    });
}

plat::WebDevice* Device() { return game ? static_cast<plat::WebDevice*>(&game->device()) : nullptr; }

// The game asked to quit (the back key on the map): it has saved; the page leaves, and a fresh launch
// waits in case the player comes back to it.
void AfterFrame() {
    if (!game || !game->world().quitRequested()) return;
    commands.reset();
    game->Shutdown();
    game->Launch();
    tw_quit();
}

// Frames run for a test are drawn once at the end: nobody sees the ones in between, and drawing
// changes nothing in the game.
class DrawAtEnd {
public:
    DrawAtEnd() : renderer_(static_cast<plat::CanvasRenderer*>(game->device().renderer())) {
        renderer_->SetDrawsEveryFrame(false);
    }
    ~DrawAtEnd() {
        renderer_->SetDrawsEveryFrame(true);
        if (running) game->world().Draw();
    }

private:
    plat::CanvasRenderer* renderer_;
};

int RunScript(const std::string& path, const app::Options& options) {
    std::ostringstream out, err;
    int rc;
    {
        app::ScriptRunner runner(*game, out, err);
        rc = runner.RunFile(path);
        if (!options.screenshot.empty() && !runner.Screenshot(options.screenshot)) rc = rc ? rc : 1;
    }
    game->Shutdown();
    tw_script_done(rc, out.str().c_str(), err.str().c_str());
    return rc;
}

}  // namespace

int main(int argc, char** argv) {
    std::string err;
    auto options = app::ParseOptions(argc, argv, err);
    if (!options) {
        tw_log(2, ("tillomed: " + err).c_str());
        tw_script_done(2, "", ("tillomed: " + err + "\n").c_str());
        return 2;
    }
    plat::SetAssetPaths({"/assets", "/fonts"});
    if (!options->script.empty() && !app::ApplyScriptHeader(options->script, *options, err)) {
        tw_script_done(2, "", ("tillomed: " + err + "\n").c_str());
        return 2;
    }
    game = std::make_unique<app::Game>(*options);
    SendLogToConsole(game->log());
    if (!game->OpenDevice() || !game->Launch()) {
        tw_script_done(1, "", "tillomed: the game could not start (see the console)\n");
        return 1;
    }
    if (!options->script.empty()) return RunScript(options->script, *options);
    running = true;
    return 0;
}

extern "C" {

// One frame of real elapsed time (capped as on the desktop, so a stall is not a leap).
EMSCRIPTEN_KEEPALIVE void tillomed_frame(double seconds) {
    if (!running) return;
    game->world().Frame(float(std::clamp(seconds, 0.0, 0.1)));
    AfterFrame();
}

// Fixed frames of 1/60 s, for a test that drives the frames itself.
EMSCRIPTEN_KEEPALIVE void tillomed_step(int frames) {
    if (!running) return;
    DrawAtEnd draw;
    for (int i = 0; i < frames && running; ++i) {
        game->Step();
        AfterFrame();
    }
}

// kind: plat::DeviceEvent::Kind; x, y canvas pixels from the bottom-left (or the new size).
EMSCRIPTEN_KEEPALIVE void tillomed_event(int kind, float x, float y) {
    if (auto* d = Device()) d->Push({plat::DeviceEvent::Kind(kind), x, y});
}

EMSCRIPTEN_KEEPALIVE void tillomed_set_dpi(float dpi) {
    if (auto* d = Device()) d->SetDpi(dpi);
}

// The page is being closed or hidden for good: keep what was played.
EMSCRIPTEN_KEEPALIVE void tillomed_save() {
    if (running) game->store().Save();
}

// One script line against the running game; its output is then in tillomed_output().
EMSCRIPTEN_KEEPALIVE int tillomed_command(const char* line) {
    if (!running) return 2;
    if (!commands) commands = std::make_unique<app::ScriptRunner>(*game, commandOut, commandOut);
    commandOut.str("");
    DrawAtEnd draw;
    int rc = commands->Execute(line, 1);
    lastOutput = commandOut.str();
    AfterFrame();
    return rc;
}

EMSCRIPTEN_KEEPALIVE const char* tillomed_output() { return lastOutput.c_str(); }

// Where a tap on TARGET lands, in canvas pixels from the bottom-left; 0 when there is no such
// object (out is left alone).
EMSCRIPTEN_KEEPALIVE int tillomed_locate(const char* target, float* out) {
    if (!running) return 0;
    eng::Object* o = game->world().Find(target);
    if (!o) return 0;
    if (!commands) commands = std::make_unique<app::ScriptRunner>(*game, commandOut, commandOut);
    eng::Vec2 p = commands->ScreenCenter(*o);
    out[0] = p.x;
    out[1] = p.y;
    out[2] = o->activeInHierarchy() ? 1.0f : 0.0f;
    return 1;
}

}  // extern "C"
