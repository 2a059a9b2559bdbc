// A design-time command (a behaviour's `t.Command`) run on a loaded scene as a design tool
// runs it: the command runs with the behaviours' game hooks quiet, then design frames follow in
// which only stepped routines advance, until none is left in the scene (at most `maxFrames`).
// What changed is told one line per change (`LevelDestroed.rigidbodies: 0 -> 214 entries`),
// from the scene as a run report sees it before and after. `slingcube scene command` and the
// inspector's command buttons both run commands through here.
#pragma once

#include "platform/core/Log.hpp"

#include <string>
#include <vector>

namespace sc {

class Runner;
class Scene;
class Component;
struct CommandInfo;

/// Seconds per design frame.
constexpr float kDesignFrame = 1.0f / 60.0f;

struct DesignCommandOutcome {
    int frames = 0;                   ///< Design frames its routines took.
    bool stillRunning = false;        ///< Routines were left after `maxFrames` frames.
    bool failed = false;              ///< It logged an error.
    std::vector<LogLine> log;         ///< The lines it logged, in order.
    std::vector<std::string> changes; ///< What changed; empty when it failed or still runs.
    bool savedDataChanged = false;    ///< Saving the scene would write something new.
};

/// Runs `command` on `target` (a component of `scene`) in design mode; the runner's mode is
/// restored afterwards.
DesignCommandOutcome RunDesignCommand(Runner& runner, Scene& scene, Component& target,
                                      const CommandInfo& command, int maxFrames);

} // namespace sc
