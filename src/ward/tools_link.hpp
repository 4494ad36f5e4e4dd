// Lets the treatment tools reach the live ward through their own narrow interface.
#pragma once

namespace ward {

class LevelManager;

// Makes the tools talk to this ward while it lives; the last ward created wins.
void LinkToolsTo(LevelManager* ward);
// Drops the link if it still points at this ward.
void UnlinkToolsFrom(LevelManager* ward);

}  // namespace ward
