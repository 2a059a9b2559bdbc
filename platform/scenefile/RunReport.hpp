// The report of a headless run: what happened (frames, scene loads, log lines, stored
// preferences) and the state of every object of the open scenes with every reflected field.
// Byte-for-byte the same for the same run: no clock, no addresses, fixed key order.
#pragma once

#include <cstdint>
#include <string>

namespace sc {

class Runner;
class Object;

/// The report as JSON text (two-space indents, ending in a newline):
///   {"frames": N, "activeScene": {"name", "buildIndex"}, "sceneLoads": [{"frame", "name",
///    "buildIndex"}], "log": [{"frame", "text", "error"}], "prefs": {key: value},
///    "objects": [{"scene", "path", "active", "activeInTree", "position", "rotation",
///                 "scale", "components": [{"type", "enabled", "fields": {...}}]}]}
/// Positions, rotations (quaternions x, y, z, w) and scales are world values. References
/// read as the target's path (templates as "template:<file>", assets by name), or null.
std::string RunReportJson(Runner& runner, std::uint64_t frames);

/// How the report names a reference target (see above); "" for none.
std::string ReportLabel(Runner& runner, const Object* target);

} // namespace sc
