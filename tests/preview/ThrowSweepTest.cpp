// A wide sweep of throws that no one chose by hand, to find what the fidelity table misses:
// seeded random throws in every level (from random places, at random strengths and
// directions, held for random lengths, some right after an earlier throw, some released in a
// frame that runs no step, some with a tap during the flight, some after the ground began to
// break or the patrollers walked on) and random shots in the 2D demo (some into a first shot),
// at every clock of the table. It prints every case and the worst ones. Disabled: run by hand,
//   level_preview_tests --gtest_also_run_disabled_tests --gtest_filter='ThrowSweep.*'
// (SC_SWEEP_SEED and SC_SWEEP_PER_CLOCK change the seed and the number of throws per level and
// clock, 8 by default).
#include "FidelityRun.hpp"

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace sc::test {
namespace {

struct Swept {
    std::string name;
    std::string clock;
    float worst = 0;
    int worstStep = 0;
    int compared = 0;
    std::string outcome;
    std::string met;
};

int FromEnv(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v ? std::atoi(v) : fallback;
}

// Places worth starting from, per level (x, z on the ground): the start, near the edges of its
// fields and gaps, beside its cubes and patrollers.
const std::vector<Vec2> kSpots[6] = {
    {{0, 0}, {2.5f, 3}, {-2.5f, 4}, {1, 8}, {-3, 10}, {3.5f, 1}},
    {{0, 0}, {2, 5}, {-2.5f, 6}, {1.5f, 10}, {-1, 12}, {3.5f, -3}},
    {{0, 0}, {0.5f, 4.3f}, {-2, 4.4f}, {2.5f, 7.5f}, {-1, 11.5f}, {3, 14}, {-2, 17}},
    {{-2.4f, -1.5f}, {-2.4f, 5}, {1.8f, 3}, {2.5f, 9}, {1.5f, 14}},
    {{0, 0}, {-0.5f, 5.4f}, {2, 5}, {-3, 8}, {-1.2f, 11.6f}, {0.2f, 12}, {2, 15}},
    {{0, 0}, {-0.5f, 5.4f}, {2, 4}, {-3, 8}, {2.2f, 8.4f}, {1, 10.5f}, {-1, 14}},
};

float Uniform(std::mt19937& random, float lo, float hi) {
    return std::uniform_real_distribution<float>(lo, hi)(random);
}
bool Chance(std::mt19937& random, float p) {
    return Uniform(random, 0, 1) < p;
}

Aim RandomAim(std::mt19937& random) {
    const float angle = Uniform(random, 0, 6.2831853f);
    const float strength = Uniform(random, 0.3f, 3.6f);
    Aim a{{Uniform(random, -0.5f, 0.5f), 0, Uniform(random, -1.5f, -0.5f)},
          {std::sin(angle) * strength, 0, std::cos(angle) * strength}};
    const int held = std::uniform_int_distribution<int>(0, 3)(random);
    a.still = held == 0 ? 0.0f : Uniform(random, 0.01f, 0.5f);
    return a;
}

std::string Joined(const std::vector<std::string>& names);

std::string Joined(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& n : names)
        out += (out.empty() ? "" : ",") + n;
    return out;
}

// Both flights step by step (SC_SWEEP_SHOW=name/clock, e.g. L6#3/Frames120Step20ms).
void Show(const Flight& game, const Flight& preview) {
    for (std::size_t k = 0; k < std::max(game.at.size(), preview.at.size()); ++k) {
        const Vec3 g = k < game.at.size() ? game.at[k] : Vec3{};
        const Vec3 p = k < preview.at.size() ? preview.at[k] : Vec3{};
        std::printf("[sweep] %3zu game (%.4f %.4f %.4f) preview (%.4f %.4f %.4f) apart %.6f\n", k, g.x, g.y,
                    g.z, p.x, p.y, p.z, static_cast<double>(Vec3::Distance(g, p)));
    }
    std::printf("[sweep] the game met %s\n", Joined(game.met).c_str());
}

void Report(std::vector<Swept>& all, int skipped) {
    std::printf("\n[sweep] %zu cases played, %d could not be (the cube left the level first)\n", all.size(),
                skipped);
    for (const Clock& clock : kClocks) {
        int n = 0, ok = 0;
        float worst = 0;
        for (const Swept& s : all)
            if (s.clock == clock.name) {
                ++n;
                ok += s.worst <= 0.05f && s.outcome.empty();
                worst = std::max(worst, s.worst);
            }
        std::printf("[sweep] %-18s %3d/%3d true, worst %.6f\n", clock.name, ok, n,
                    static_cast<double>(worst));
    }
    std::sort(all.begin(), all.end(), [](const Swept& a, const Swept& b) {
        return a.outcome.empty() != b.outcome.empty() ? !a.outcome.empty() : a.worst > b.worst;
    });
    std::printf("[sweep] the worst:\n");
    for (std::size_t i = 0; i < all.size() && i < 15; ++i)
        std::printf("[sweep]   %-34s %-18s worst %.6f at step %d of %d (met %s)%s%s\n", all[i].name.c_str(),
                    all[i].clock.c_str(), static_cast<double>(all[i].worst), all[i].worstStep,
                    all[i].compared, all[i].met.c_str(), all[i].outcome.empty() ? "" : ": ",
                    all[i].outcome.c_str());
}

TEST(ThrowSweep, DISABLED_RandomThrowsInEveryLevelAndShotsInTheDemo) {
    std::mt19937 random(static_cast<unsigned>(FromEnv("SC_SWEEP_SEED", 27)));
    const int perClock = FromEnv("SC_SWEEP_PER_CLOCK", 8);
    std::vector<Swept> all;
    int skipped = 0;
    const char* levels[] = {"level_01.json", "level_02.json", "level_03.json",
                            "level_04.json", "level_05.json", "level_13.json"};
    for (int level = 0; level < 6; ++level)
        for (const Clock& clock : kClocks)
            for (int i = 0; i < perClock; ++i) {
                ThrowCase c{"", levels[level], {}, RandomAim(random)};
                const std::vector<Vec2>& spots = kSpots[level];
                const Vec2 spot =
                    spots[std::uniform_int_distribution<std::size_t>(0, spots.size() - 1)(random)];
                if (spot != spots[0])
                    c.playerAt = spot + Vec2{Uniform(random, -0.4f, 0.4f), Uniform(random, -0.4f, 0.4f)};
                c.settle = Uniform(random, 0.6f, 3.0f);
                if (Chance(random, 0.3f)) {
                    Aim first = RandomAim(random);
                    first.after = Uniform(random, 0.05f, 0.6f);
                    c.earlier.push_back(first);
                }
                c.inAFrameWithoutAStep = Chance(random, 0.25f);
                if (Chance(random, 0.1f))
                    c.tap = {Uniform(random, 0.05f, 0.4f), Chance(random, 0.5f) ? 0.1f : 0.0f};
                if (level == 0 && Chance(random, 0.3f)) {
                    // Loose boxes a few units along the throw.
                    const Vec3 along = c.aim.launch.Normalized();
                    const Vec2 at = c.playerAt.value_or(Vec2{0, 0});
                    for (int b = 0, n = Chance(random, 0.5f) ? 2 : 1; b < n; ++b) {
                        const float d = Uniform(random, 1.0f, 3.0f);
                        c.loose.push_back(
                            {at.x + along.x * d, 0.25f + 0.5f * static_cast<float>(b), at.y + along.z * d});
                    }
                }
                const std::string name = "L" + std::to_string(level + 1) + "#" + std::to_string(i);
                c.name = name.c_str();
                ThrowPlay play;
                const ThrowPlay::Result p = play.Play(c, clock);
                if (!p.played) {
                    ++skipped;
                    continue;
                }
                const Comparison r = Compare(p.game, p.preview);
                if (const char* only = std::getenv("SC_SWEEP_SHOW"); only && name + "/" + clock.name == only)
                    Show(p.game, p.preview);
                all.push_back(
                    {name, clock.name, r.worst, r.worstStep, r.compared, r.outcome, Joined(p.game.met)});
                std::printf("[sweep] %-8s %-18s worst %.6f at step %d of %d, %zu errors%s%s\n", name.c_str(),
                            clock.name, static_cast<double>(r.worst), r.worstStep, r.compared,
                            p.errors.size(), r.outcome.empty() ? "" : ": ", r.outcome.c_str());
            }
    for (const Clock& clock : kClocks)
        for (int i = 0; i < perClock + 4; ++i) {
            Shot2D c{"",
                     {Uniform(random, -4, 4), Uniform(random, -7, 7)},
                     {Uniform(random, -4, 4), Uniform(random, -7, 7)}};
            if (Chance(random, 0.5f)) c.still = Uniform(random, 0.02f, 0.5f);
            if (Chance(random, 0.6f)) {
                c.firstAfter = Uniform(random, 0.05f, 1.0f);
                c.firstTo = Chance(random, 0.5f) ? c.to + Vec2{Uniform(random, -1, 1), Uniform(random, -1, 1)}
                                                 : Vec2{Uniform(random, -4, 4), Uniform(random, -7, 7)};
            }
            const std::string name = "Demo2D#" + std::to_string(i);
            c.name = name.c_str();
            ShotPlay play;
            const ShotPlay::Result p = play.Play(c, clock);
            if (!p.played) {
                ++skipped;
                continue;
            }
            const Comparison r = Compare(p.game, p.preview);
            all.push_back(
                {name, clock.name, r.worst, r.worstStep, r.compared, r.outcome, Joined(p.game.met)});
            std::printf("[sweep] %-8s %-18s worst %.6f at step %d of %d, met %s%s%s\n", name.c_str(),
                        clock.name, static_cast<double>(r.worst), r.worstStep, r.compared,
                        Joined(p.game.met).c_str(), r.outcome.empty() ? "" : ": ", r.outcome.c_str());
        }
    Report(all, skipped);
}

} // namespace
} // namespace sc::test
