#include "app/main_loop.hpp"

#include <algorithm>
#include <chrono>
#include <thread>

#include "engine/world.hpp"
#include "platform/sdl_device.hpp"

namespace app {

int RunWindowed(eng::World& world, plat::SdlDevice& device, const RunOptions& options) {
    using Clock = std::chrono::steady_clock;
    using Seconds = std::chrono::duration<double>;
    const double cap = options.maxFrameTime > 0 ? double(options.maxFrameTime) : 0.1;
    const Seconds minFrame(options.fpsWithoutVsync > 0 ? 1.0 / options.fpsWithoutVsync : 0.0);
    Clock::time_point last = Clock::now();
    while (!world.quitRequested()) {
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
