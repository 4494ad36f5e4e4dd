// Registers the arcade's component types: the select screen, the four timed games and their timer.
#pragma once

namespace arcade {
void RegisterArcadeTypes();
}
