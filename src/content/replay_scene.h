#pragma once

#include "game/replay/replay.h"

#include <optional>
#include <string>

namespace fp {

class Controller;
class Scene;

// The next track scene built plays `replay` in the viewer instead of running a pull; it is
// set up as a direct pull of the recorded vehicle, level, day or night, sky and arena.
// `quit_on_back` makes BACK leave the game (the command-line viewer) instead of going to the
// garage. Used once; nullopt clears.
void SetPendingReplay(std::optional<Replay> replay, bool quit_on_back = false);

// Empty when the recording can be shown in this game (its vehicle and level exist);
// otherwise what is wrong, in a sentence.
std::string CheckReplayCanPlay(const Replay& replay);

// Opens the replay viewer on the recording now, from a screen of the game.
void OpenReplayViewer(Replay replay);

// Called at the end of the track scene's build: the viewer and its controls when a replay is
// pending, otherwise the recorder of the pull.
void AddReplayParts(Scene& scene, Controller& controller);

}  // namespace fp
