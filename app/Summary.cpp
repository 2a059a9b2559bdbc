// The run summary (see Summary.hpp).
#include "app/Summary.hpp"

#include "platform/core/Runner.hpp"
#include "platform/core/SceneObject.hpp"

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <ostream>
#include <sstream>
#include <string>

namespace sc {

namespace {

// Turns a run into text for people. PrintSummary reads the runner's loads, log, stored values and
// scenes without stepping it, and uses FindTagged to locate the player cube. Frame times take a
// separate path: SummariseFrameTimes reduces the raw list to a few figures, which
// DescribeFrameTimes then words, with or without rates.
SceneObject* FindTagged(SceneObject& g, const char* tag) {
    // The object is tested before its children, so the match nearest the root of a branch wins. A
    // destroyed object cannot match, yet its children are still searched.
    if (!g.IsDestroyed() && g.HasTag(tag)) return &g;
    for (auto& ch : g.children())
        if (SceneObject* found = FindTagged(*ch, tag)) return found;
    return nullptr;
}

// Two decimals for each coordinate; snprintf cuts text too long for the buffer but still ends it.
std::string Fixed(Vec3 v) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "(%.2f, %.2f, %.2f)", static_cast<double>(v.x), static_cast<double>(v.y),
                  static_cast<double>(v.z));
    return buf;
}

} // namespace

// Takes the list by value because it sorts it; the caller's order stays as it was. An empty list
// gives all zeros, which also keeps the division and the indexing below from running on nothing.
FrameTimes SummariseFrameTimes(std::vector<double> ms) {
    FrameTimes t;
    t.count = ms.size();
    if (ms.empty()) return t;
    std::sort(ms.begin(), ms.end());
    t.mean = std::accumulate(ms.begin(), ms.end(), 0.0) / static_cast<double>(ms.size());
    // For an even count this is the upper of the two middle times, not their average: of 4 times,
    // the third.
    t.median = ms[ms.size() / 2];
    // Nearest rank: the time that 95 frames in a hundred stay within.
    const std::size_t rank = (ms.size() * 95 + 99) / 100;
    // The rank is 95% of the count rounded up, counted from 1: 100 times give rank 95 and index
    // 94, 10 times give rank 10, the slowest. The lower bound of 1 keeps the subtraction from
    // wrapping.
    t.p95 = ms[std::max<std::size_t>(rank, 1) - 1];
    t.slowest = ms.back();
    return t;
}

std::string DescribeFrameTimes(const FrameTimes& t, bool rates) {
    std::ostringstream s;
    s.setf(std::ios::fixed);
    if (!rates) {
        // Steps alone can take well under a microsecond: significant digits, no rate.
        s.unsetf(std::ios::floatfield);
        // Without the fixed flag, precision counts significant digits: 0.0123456 prints as
        // 0.01235.
        s.precision(4);
        s << t.median << " ms over " << t.count << " frames; mean " << t.mean << " ms, 95th percentile "
          << t.p95 << " ms, slowest " << t.slowest << " ms";
        return s.str();
    }
    // Precision stays set on the stream, so it is switched before each group: three decimals for
    // times, one for rates.
    s.precision(3);
    s << t.median << " ms over " << t.count << " frames, ";
    s.precision(1);
    // A median of 4 ms gives 250.0; a median of zero gives a rate of 0 instead of a division by
    // zero.
    s << (t.median > 0 ? 1000.0 / t.median : 0.0) << " frames per second; ";
    s.precision(3);
    s << "mean " << t.mean << " ms (";
    s.precision(1);
    s << (t.mean > 0 ? 1000.0 / t.mean : 0.0) << " frames per second), ";
    s.precision(3);
    s << "95th percentile " << t.p95 << " ms, slowest " << t.slowest << " ms";
    return s.str();
}

void PrintSummary(Runner& runner, int frames, double dt, std::uint64_t seed, std::ostream& out) {
    out << frames << " frames of " << dt << " s, seed " << seed << "\n";
    out << "Scene loads:\n";
    for (auto& l : runner.sceneLoads())
        out << "  frame " << l.frame << ": " << l.name << " (build index " << l.buildIndex << ")\n";

    constexpr std::size_t kShown = 20;
    auto& lines = runner.log.lines;
    std::size_t errors = 0;
    // Counts over every line the log holds, so errors beyond the ones printed below still show in
    // the total.
    for (auto& l : lines)
        errors += l.error ? 1 : 0;
    out << "Log: " << lines.size() << " lines, " << errors << " errors\n";
    for (std::size_t i = 0; i < lines.size() && i < kShown; ++i)
        out << "  frame " << lines[i].frame << (lines[i].error ? ": error: " : ": ") << lines[i].text << "\n";
    // The test also guards the unsigned subtraction: 25 lines leave "5 more", 20 or fewer print
    // nothing here.
    if (lines.size() > kShown)
        out << "  ... " << lines.size() - kShown << " more (the run report has them all)\n";

    out << "Stored values:";
    if (runner.prefs.values().empty()) out << " none";
    for (auto& [key, value] : runner.prefs.values())
        out << " " << key << " = " << value;
    out << "\n";

    Scene& active = runner.activeScene();
    out << "Active scene: " << active.name() << " (build index " << active.buildIndex() << ")\n";
    SceneObject* player = nullptr;
    // Once a player is found the remaining roots are passed over, so the first match in scene and
    // root order stands.
    for (auto& s : runner.openScenes())
        for (auto& r : s->roots())
            if (!player) player = FindTagged(*r, "Player");
    // The persistent scene comes last, so a tagged object in an open scene takes precedence.
    for (auto& r : runner.persistentScene().roots())
        if (!player) player = FindTagged(*r, "Player");
    // The search ignores whether an object is active, so an inactive player is still reported, and
    // marked as such.
    if (player)
        out << "Player cube: '" << player->Path() << "' ended at " << Fixed(player->transform().position())
            << (player->activeInTree() ? "" : " (inactive)") << "\n";
    else
        out << "Player cube: no object tagged \"Player\" in the open scenes\n";
}

} // namespace sc
