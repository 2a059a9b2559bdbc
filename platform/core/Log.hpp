// The debug log: plain and error lines, kept for the run report and passed to sinks
// (stderr in the app, a list in tests). Timed debug lines for the overlay live here too,
// so that gameplay code can draw them without knowing about the renderer.
#pragma once

#include "platform/core/Math.hpp"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace sc {

struct LogLine {
    std::uint64_t frame;
    std::string text;
    bool error;
};

struct DebugLine {
    Vec3 from, to;
    Rgba color;
    double until; // game time after which it is dropped; drawn for at least one frame
};

class DevLog {
public:
    static void Line(std::string text);
    static void Error(std::string text);
    /// A line in the debug overlay for `duration` seconds of game time (0: this frame).
    static void Segment(Vec3 from, Vec3 to, Rgba color = Rgba::White(), float duration = 0.0f);
    /// The segment from `from` to `from + dir`.
    static void Ray(Vec3 from, Vec3 dir, Rgba color = Rgba::White(), float duration = 0.0f) {
        Segment(from, from + dir, color, duration);
    }
};

/// Inside a handler: what the exception being handled says ("unknown exception" for one that is
/// not a std::exception).
std::string CurrentExceptionText();

/// Where log lines go. The engine owns one; tests read `lines`.
class LogBook {
public:
    std::vector<LogLine> lines;
    std::vector<DebugLine> debugLines;
    /// Called for every line as it is logged.
    std::function<void(const LogLine&)> sink;
    /// Keep at most this many lines (oldest dropped) so a long window session stays small.
    std::size_t maxLines = 100000;

    void Add(std::uint64_t frame, std::string text, bool error);
    /// True when some line contains `text`.
    bool Contains(const std::string& text) const;
    /// Number of lines containing `text`.
    int Count(const std::string& text) const;
};

} // namespace sc
