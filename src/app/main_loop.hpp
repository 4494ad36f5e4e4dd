// The windowed main loop: frames at the pace of real time until the world asks to quit.
#pragma once

namespace eng {
class World;
}
namespace plat {
class SdlDevice;
}

namespace app {

struct RunOptions {
    float maxFrameTime = 0.1f;   // a longer real gap (a stall, a debugger) counts as this much
    int fpsWithoutVsync = 60;    // frame pacing when presenting does not wait for the display
};

// Runs frames with real elapsed time until the world asks to quit; sleeps while the window is
// minimised or the app is in the background, without counting that time. Returns 0.
int RunWindowed(eng::World& world, plat::SdlDevice& device, const RunOptions& options = {});

}  // namespace app
