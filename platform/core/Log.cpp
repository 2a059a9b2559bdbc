/*
 * Routes log text to the current Runner's LogBook, stamped with its frame count, or to stderr when
 * there is no Runner. Timed debug segments go to the same book, but without a Runner they are
 * dropped.
 */
#include "platform/core/Log.hpp"

#include "platform/core/Runner.hpp"

#include <cstdio>
#include <exception>

namespace sc {

void LogBook::Add(std::uint64_t frame, std::string text, bool error) {
    // Drops the oldest tenth in one go (10000 of 100000), because erasing from the front shifts
    // every line that stays.
    if (lines.size() >= maxLines)
        lines.erase(lines.begin(), lines.begin() + static_cast<long>(maxLines / 10));
    lines.push_back({frame, std::move(text), error});
    // The sink receives a reference into `lines`, which a later Add can invalidate.
    if (sink) sink(lines.back());
}

bool LogBook::Contains(const std::string& text) const {
    return Count(text) > 0;
}

int LogBook::Count(const std::string& text) const {
    int n = 0;
    for (auto& l : lines)
        if (l.text.find(text) != std::string::npos) ++n;
    return n;
}

namespace {
void Write(std::string text, bool error) {
    if (Runner* r = Runner::CurrentOrNull()) {
        r->log.Add(r->time.frameCount, std::move(text), error);
    } else {
        std::fprintf(stderr, "%s%s\n", error ? "error: " : "", text.c_str());
    }
}
} // namespace

void DevLog::Line(std::string text) {
    Write(std::move(text), false);
}
void DevLog::Error(std::string text) {
    Write(std::move(text), true);
}

void DevLog::Segment(Vec3 from, Vec3 to, Rgba color, float duration) {
    if (Runner* r = Runner::CurrentOrNull())
        r->log.debugLines.push_back({from, to, color, r->time.time + static_cast<double>(duration)});
}

std::string CurrentExceptionText() {
    try {
        // Rethrows the exception being handled to learn its type; outside a handler this would
        // terminate the program.
        throw;
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown exception";
    }
}

} // namespace sc
