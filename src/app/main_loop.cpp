#include "app/main_loop.hpp"

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "engine/world.hpp"
#include "platform/sdl_device.hpp"

namespace app {

namespace {

volatile sig_atomic_t stopSignal = 0;

extern "C" void OnStopSignal(int sig) { stopSignal = sig; }

// A closed terminal (SIGHUP), Ctrl-C (SIGINT) and a polite kill (SIGTERM) end the game as its window's
// close button does: the quit hooks run and the store is saved. A second signal while that happens
// takes the default action, so a stuck quit can still be ended.
void CatchStopSignals() {
    struct sigaction sa {};
    sa.sa_handler = OnStopSignal;
    sa.sa_flags = SA_RESETHAND;
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGHUP, SIGINT, SIGTERM}) sigaction(sig, &sa, nullptr);
}

}  // namespace

int RunWindowed(eng::World& world, plat::SdlDevice& device, const RunOptions& options) {
    using Clock = std::chrono::steady_clock;
    using Seconds = std::chrono::duration<double>;
    const double cap = options.maxFrameTime > 0 ? double(options.maxFrameTime) : 0.1;
    const Seconds minFrame(options.fpsWithoutVsync > 0 ? 1.0 / options.fpsWithoutVsync : 0.0);
    Clock::time_point last = Clock::now();
    CatchStopSignals();
    while (!world.quitRequested()) {
        if (stopSignal) {
            world.Quit();
            break;
        }
        if (device.suspended()) {
            // Nothing to show: wait for the next event, then let a zero-length frame read it
            // (Resume, Quit). Time spent away does not count as game time.
            device.WaitForEvent(250);
            world.Frame(0);
            last = Clock::now();
            continue;
        }
        Clock::time_point start = Clock::now();
        double dt = std::min(Seconds(start - last).count(), cap);
        last = start;
        world.Frame(float(dt));
        if (!device.vsync() && minFrame.count() > 0) {
            Seconds spent = Clock::now() - start;
            if (spent < minFrame) std::this_thread::sleep_for(minFrame - spent);
        }
    }
    return 0;
}

}  // namespace app
