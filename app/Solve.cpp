// The solver (see Solve.hpp).
//
// The search is a beam over the level's states at rest. From each state it samples throws on
// a coarse grid (every 7.5 degrees, six pulls), then twice more on finer grids around the
// most promising ones: those that made progress and came to rest nearest their next goal, and
// those that made none but passed closest to the cube they were after. The throws it keeps
// must hold when played a little off (ThrowAim::jitter, delay). The states with the highest
// number, nearest their next goal, make the next beam; the first depth at which a throw wins
// is the par. Each state is explored in a process of its own that plays the level up to it
// once, and every throw from it is tried in a process forked from that one: a try starts from
// the state as it stands, and nothing of one try reaches another.
#include "app/Solve.hpp"

#include "app/ForkPool.hpp"
#include "app/HeadlessRun.hpp"
#include "app/LevelSession.hpp"
#include "platform/core/Files.hpp"
#include "platform/core/JsonRead.hpp"
#include "platform/scenefile/BuildList.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <ostream>
#include <sstream>

namespace sc {

namespace {

namespace fs = std::filesystem;

/// The coarse grid: directions every kCoarseStep degrees, and these pulls (shares of the
/// strongest throw).
constexpr float kCoarseStep = 7.5f;
constexpr float kPulls[] = {0.2f, 0.35f, 0.5f, 0.65f, 0.8f, 1.0f};
/// The finer grids: around each of kSeeds throws, two steps either way in direction and pull.
struct Refinement {
    float angleStep, pullStep;
};
constexpr Refinement kRefinements[] = {{2.5f, 0.05f}, {0.8f, 0.017f}};
constexpr int kSeeds = 8;
/// States carried from one throw to the next.
constexpr int kBeam = 5;
/// Two states of one number closer than this are one state to the search.
constexpr float kSamePlace = 0.4f;
/// How a kept throw is played a little off: seeds of its jitter and frames of lateness.
struct Variant {
    std::uint32_t jitter;
    int delay;
};
constexpr Variant kVariants[] = {{1, 0}, {2, 3}, {3, 6}, {4, 10}};
/// Frames the level is left to settle before the first throw, at least.
constexpr int kFirstSettle = 30;

/// A throw tried from a state, and what became of it.
struct Tried {
    ThrowAim aim;
    ThrowOutcome outcome;
    std::int32_t order; ///< Its place among the throws tried from its state.
};

/// What exploring one state sends back, ahead of its kept throws.
struct ExploreHeader {
    std::uint32_t settled = 0; ///< The frame the state rests in.
    std::int32_t tried = 0;
    std::int32_t coarse = 0;
    std::int32_t coarseProgress = 0; ///< Coarse throws that raised the number or won.
    std::int32_t errors = 0;
    char firstError[200]{};
    std::int32_t kept = 0;
};

/// A state at rest: the throws that led to it.
struct State {
    std::vector<ScriptedInput> events;
    std::uint32_t restFrame = 0; ///< 0: the level as it loads, left to settle.
    int number = 1;
    Vec3 rest{};
    float toNext = 0;
    std::vector<int> chains;   ///< Per throw: absorptions in it.
    std::vector<bool> bounces; ///< Per throw: touched something above the ground.
};

bool Progress(const ThrowOutcome& o, int from) {
    return o.end == ThrowEnd::Won || (o.end == ThrowEnd::Rest && o.number > from);
}

/// Lower is more promising, for the finer grids: a win, then more absorbed and resting nearer
/// the next goal, then (nothing absorbed) passing nearer the goal it missed.
double SeedRank(const ThrowOutcome& o, int from) {
    if (o.end == ThrowEnd::Won) return -1e9 + o.restFrame;
    if (o.end != ThrowEnd::Rest) return 1e18;
    const double d = std::min(o.number > from ? o.toNext : o.closest, 999.0f);
    return -1000.0 * o.number + d;
}

/// Lower is a better state to go on from: a higher number, resting nearer its next goal.
double StateRank(const ThrowOutcome& o) {
    return -1000.0 * o.number + std::min(o.toNext, 999.0f);
}

std::vector<ScriptedInput> EventsOf(const ThrowOutcome& o) {
    std::vector<ScriptedInput> out;
    for (int i = 0; i < o.eventCount; ++i) {
        const ThrowOutcome::Event& e = o.events[i];
        const auto type = e.kind == 0   ? InputEvent::Type::PointerPress
                          : e.kind == 1 ? InputEvent::Type::PointerMove
                                        : InputEvent::Type::PointerRelease;
        out.push_back({e.frame, {type, {e.x, e.y}, 0, 0}});
    }
    return out;
}

template <class T>
void Put(std::string& out, const T& value) {
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}
template <class T>
bool Take(const std::string& in, std::size_t& at, T& value) {
    if (in.size() - at < sizeof value) return false;
    std::memcpy(&value, in.data() + at, sizeof value);
    at += sizeof value;
    return true;
}

/// `from` and one more throw.
State Extend(const State& from, const ThrowOutcome& o) {
    State next = from;
    for (const ScriptedInput& e : EventsOf(o))
        next.events.push_back(e);
    next.restFrame = o.restFrame;
    next.number = o.number;
    next.rest = o.rest;
    next.toNext = o.toNext;
    next.chains.push_back(o.chain);
    next.bounces.push_back(o.bounced);
    return next;
}

/// The states to go on from: the best ranked, one per place and number, at most kBeam.
std::vector<State> NextBeam(std::vector<std::pair<double, State>> ranked) {
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<State> beam;
    for (auto& entry : ranked) {
        if (static_cast<int>(beam.size()) >= kBeam) break;
        const State& state = entry.second;
        const bool samePlace = std::any_of(beam.begin(), beam.end(), [&](const State& k) {
            return k.number == state.number && Vec3::Distance(k.rest, state.rest) < kSamePlace;
        });
        if (!samePlace) beam.push_back(std::move(entry.second));
    }
    return beam;
}

/// Everything one search shares: the level, the options, the counts.
class Search {
public:
    Search(const BuildList& list, int index, const SolveOptions& o, int jobs)
        : list_(list), index_(index), o_(o), jobs_(jobs) {}

    /// Explores the states, each in a process of its own, side by side: the throws kept from
    /// each, best first. A state as the level loads learns the frame it settles in.
    std::vector<std::vector<Tried>> Explore(std::vector<State>& states, std::vector<ExploreHeader>& headers) {
        const int side = std::min(static_cast<int>(states.size()), jobs_);
        const int each = std::max(1, jobs_ / std::max(side, 1));
        const auto results = ForkEach(static_cast<int>(states.size()), side, [&](int i, int fd) {
            ExploreHere(states[static_cast<std::size_t>(i)], each, fd);
        });
        std::vector<std::vector<Tried>> kept(states.size());
        headers.assign(states.size(), {});
        for (std::size_t i = 0; i < states.size(); ++i) {
            const ForkResult& r = results[i];
            std::size_t at = 0;
            if (!r.ok || !Take(r.bytes, at, headers[i]))
                throw std::runtime_error("exploring a state failed (" + (r.ok ? "no answer" : r.status) +
                                         ")");
            kept[i].resize(static_cast<std::size_t>(headers[i].kept));
            for (Tried& t : kept[i])
                if (!Take(r.bytes, at, t)) throw std::runtime_error("exploring a state sent a short answer");
            if (states[i].restFrame == 0) states[i].restFrame = headers[i].settled;
        }
        return kept;
    }

    /// What a whole search found.
    struct Result {
        bool found = false;
        State won;  ///< The win, when found.
        State best; ///< Else the state of the highest number reached (none: no events).
        int tried = 0, errors = 0;
        int coarse = 0, coarseProgress = 0; ///< Of the first throws: sampled, and making progress.
        std::string firstError;
    };
    /// After each throw of the search: its depth, the throws tried at it, the states it went
    /// from, and the best state it reached (null when none) or whether it won.
    using OnDepth =
        std::function<void(int depth, int tried, std::size_t states, const State* best, bool won)>;

    /// Searches up to `maxThrows` throws deep, one depth at a time: the first depth with a win
    /// ends it, the quickest win of that depth kept.
    Result Run(int maxThrows, const OnDepth& progress) {
        Result r;
        std::vector<State> beam(1);
        for (int depth = 1; depth <= maxThrows && !r.found; ++depth) {
            std::vector<ExploreHeader> headers;
            const auto kept = Explore(beam, headers);
            std::vector<std::pair<double, State>> next;
            std::vector<State> wins;
            int triedHere = 0;
            for (std::size_t s = 0; s < beam.size(); ++s) {
                const ExploreHeader& header = headers[s];
                triedHere += header.tried;
                r.errors += header.errors;
                if (header.errors > 0 && r.firstError.empty()) r.firstError = header.firstError;
                if (depth == 1) {
                    r.coarse = header.coarse;
                    r.coarseProgress = header.coarseProgress;
                }
                for (const Tried& t : kept[s]) {
                    if (t.outcome.end == ThrowEnd::Won)
                        wins.push_back(Extend(beam[s], t.outcome));
                    else
                        next.push_back({StateRank(t.outcome), Extend(beam[s], t.outcome)});
                }
            }
            r.tried += triedHere;
            if (!wins.empty()) {
                // The quickest win; the first found of equals.
                r.won = *std::min_element(wins.begin(), wins.end(), [](const State& a, const State& b) {
                    return a.restFrame < b.restFrame;
                });
                r.found = true;
            }
            beam = NextBeam(std::move(next));
            if (!beam.empty() && (r.best.events.empty() || beam.front().number > r.best.number))
                r.best = beam.front();
            progress(depth, triedHere, headers.size(), beam.empty() ? nullptr : &beam.front(), r.found);
            if (beam.empty()) break;
        }
        return r;
    }

    /// Plays `events` from the level's start in a fresh process, as `slingcube run` would,
    /// for up to `frames` frames: whether it is won.
    bool Confirm(const std::vector<ScriptedInput>& events, std::uint64_t frames) {
        const auto results = ForkEach(1, 1, [&](int, int fd) {
            LevelSession session(list_, index_, false);
            const bool won = session.PlayToWin(events, frames);
            WriteAll(fd, &won, sizeof won);
        });
        return results.front().ok && results.front().bytes.size() == 1 && results.front().bytes[0] == 1;
    }

private:
    /// In the state's own process: play up to it, try the grids, check the best throws.
    void ExploreHere(const State& state, int jobs, int fd) {
        LevelSession session(list_, index_);
        ExploreHeader header;
        if (state.restFrame == 0)
            header.settled = static_cast<std::uint32_t>(session.Settle(kFirstSettle));
        else
            session.Replay(state.events, state.restFrame);
        header.settled = static_cast<std::uint32_t>(session.frame());
        const int from = session.Number();

        std::vector<Tried> all;
        auto known = [&](const ThrowAim& a) {
            for (const Tried& t : all)
                if (std::fabs(t.aim.angle - a.angle) < 0.05f &&
                    std::fabs(t.aim.strength - a.strength) < 0.002f)
                    return true;
            return false;
        };
        auto run = [&](std::vector<ThrowAim> aims) {
            const auto outcomes = Evaluate(session, aims, jobs, header);
            for (std::size_t i = 0; i < aims.size(); ++i)
                all.push_back({aims[i], outcomes[i], static_cast<std::int32_t>(all.size())});
        };

        std::vector<ThrowAim> coarse;
        for (float a = 0; a < 360 - 1e-3f; a += kCoarseStep)
            for (float pull : kPulls)
                coarse.push_back({a, pull, 0, 0});
        run(coarse);
        header.coarse = static_cast<std::int32_t>(coarse.size());
        for (const Tried& t : all)
            header.coarseProgress += Progress(t.outcome, from);

        for (const Refinement& step : kRefinements) {
            std::vector<const Tried*> ranked;
            for (const Tried& t : all)
                if (t.outcome.Alive()) ranked.push_back(&t);
            std::stable_sort(ranked.begin(), ranked.end(), [&](const Tried* a, const Tried* b) {
                return SeedRank(a->outcome, from) < SeedRank(b->outcome, from);
            });
            std::vector<ThrowAim> finer;
            for (std::size_t s = 0; s < ranked.size() && s < kSeeds; ++s)
                for (int i = -2; i <= 2; ++i)
                    for (int j = -2; j <= 2; ++j) {
                        ThrowAim a = ranked[s]->aim;
                        a.angle =
                            std::fmod(a.angle + static_cast<float>(i) * step.angleStep + 360.0f, 360.0f);
                        a.strength =
                            std::clamp(a.strength + static_cast<float>(j) * step.pullStep, 0.05f, 1.0f);
                        if (!known(a) && std::none_of(finer.begin(), finer.end(), [&](const ThrowAim& f) {
                                return std::fabs(f.angle - a.angle) < 0.05f &&
                                       std::fabs(f.strength - a.strength) < 0.002f;
                            }))
                            finer.push_back(a);
                    }
            run(finer);
        }

        std::vector<Tried> kept = KeepSteady(session, all, jobs, header);
        header.kept = static_cast<std::int32_t>(kept.size());
        std::string out;
        Put(out, header);
        for (const Tried& t : kept)
            Put(out, t);
        WriteAll(fd, out.data(), out.size());
    }

    /// Each aim tried from the session's state, each in a process forked from this one. Aims
    /// that come out as the same pointer events on the touch grid are one try.
    std::vector<ThrowOutcome> Evaluate(LevelSession& session, const std::vector<ThrowAim>& aims, int jobs,
                                       ExploreHeader& header) {
        std::vector<std::vector<ScriptedInput>> laid;
        std::vector<std::size_t> tryOf(aims.size());
        for (std::size_t i = 0; i < aims.size(); ++i) {
            std::vector<ScriptedInput> events = session.Lay(aims[i]);
            const auto same =
                std::find_if(laid.begin(), laid.end(), [&](const std::vector<ScriptedInput>& l) {
                    return l.size() == events.size() &&
                           std::equal(l.begin(), l.end(), events.begin(), [](const auto& a, const auto& b) {
                               return a.frame == b.frame && a.event.position == b.event.position;
                           });
                });
            tryOf[i] = static_cast<std::size_t>(same - laid.begin());
            if (same == laid.end()) laid.push_back(std::move(events));
        }
        const auto results = ForkEach(static_cast<int>(laid.size()), jobs, [&](int i, int fd) {
            ThrowOutcome o;
            const auto& events = laid[static_cast<std::size_t>(i)];
            if (events.empty())
                o.end = ThrowEnd::Offscreen;
            else
                o = session.Throw(events);
            WriteAll(fd, &o, sizeof o);
        });
        std::vector<ThrowOutcome> outcomes(laid.size());
        for (std::size_t i = 0; i < laid.size(); ++i) {
            ThrowOutcome& o = outcomes[i];
            if (!results[i].ok || results[i].bytes.size() != sizeof o) {
                o.end = ThrowEnd::Error;
                std::snprintf(o.error, sizeof o.error, "the run of a throw ended without its outcome (%s)",
                              results[i].ok ? "short answer" : results[i].status.c_str());
            } else {
                std::memcpy(&o, results[i].bytes.data(), sizeof o);
            }
            if (o_.noBounce && o.bounced && o.Alive()) o.end = ThrowEnd::Failed;
            if (o.end == ThrowEnd::Error && header.errors++ == 0)
                std::snprintf(header.firstError, sizeof header.firstError, "%s", o.error);
        }
        header.tried += static_cast<std::int32_t>(laid.size());
        std::vector<ThrowOutcome> out(aims.size());
        for (std::size_t i = 0; i < aims.size(); ++i)
            out[i] = outcomes[tryOf[i]];
        return out;
    }

    /// The throws worth going on from, best first, each of them checked to make the same
    /// progress when played a little off: the wins, quickest first, and the states of the
    /// highest numbers nearest their goals, one per place.
    std::vector<Tried> KeepSteady(LevelSession& session, const std::vector<Tried>& all, int jobs,
                                  ExploreHeader& header) {
        const int from = session.Number();
        std::vector<const Tried*> wins, states;
        for (const Tried& t : all) {
            if (t.outcome.end == ThrowEnd::Won) wins.push_back(&t);
            if (t.outcome.end == ThrowEnd::Rest) states.push_back(&t);
        }
        auto byRank = [&](std::vector<const Tried*>& v, auto rank) {
            std::stable_sort(v.begin(), v.end(), [&](const Tried* a, const Tried* b) {
                return rank(a->outcome) < rank(b->outcome);
            });
        };
        byRank(wins, [&](const ThrowOutcome& o) { return SeedRank(o, from); });
        byRank(states, [](const ThrowOutcome& o) { return StateRank(o); });

        std::vector<Tried> kept;
        auto keep = [&](std::vector<const Tried*>& pool, int wanted, bool distinctPlaces) {
            std::size_t next = 0;
            int found = 0;
            while (found < wanted && next < pool.size()) {
                std::vector<const Tried*> batch;
                while (batch.size() < static_cast<std::size_t>(2 * wanted) && next < pool.size()) {
                    const Tried* t = pool[next++];
                    const bool samePlace =
                        distinctPlaces && std::any_of(kept.begin(), kept.end(), [&](const Tried& k) {
                            return k.outcome.number == t->outcome.number &&
                                   Vec3::Distance(k.outcome.rest, t->outcome.rest) < kSamePlace;
                        });
                    if (!samePlace) batch.push_back(t);
                }
                std::vector<ThrowAim> offs;
                for (const Tried* t : batch)
                    for (const Variant& v : kVariants)
                        offs.push_back({t->aim.angle, t->aim.strength, v.delay, v.jitter});
                const auto outcomes = Evaluate(session, offs, jobs, header);
                for (std::size_t b = 0; b < batch.size() && found < wanted; ++b) {
                    const ThrowOutcome& base = batch[b]->outcome;
                    bool steady = true;
                    for (std::size_t v = 0; v < std::size(kVariants); ++v) {
                        const ThrowOutcome& off = outcomes[b * std::size(kVariants) + v];
                        steady = steady && off.Alive() &&
                                 (base.end == ThrowEnd::Won
                                      ? off.end == ThrowEnd::Won
                                      : off.end == ThrowEnd::Won || off.number >= base.number);
                    }
                    if (!steady) continue;
                    if (distinctPlaces && std::any_of(kept.begin(), kept.end(), [&](const Tried& k) {
                            return k.outcome.number == base.number &&
                                   Vec3::Distance(k.outcome.rest, base.rest) < kSamePlace;
                        }))
                        continue;
                    kept.push_back(*batch[b]);
                    ++found;
                }
            }
        };
        keep(wins, 2, false);
        if (kept.empty()) keep(states, kBeam, true);
        return kept;
    }

    const BuildList& list_;
    int index_;
    const SolveOptions& o_;
    int jobs_;
};

int ResolveLevel(const BuildList& list, const std::string& scene) {
    if (int i = list.IndexOf(scene); i >= 0) return i;
    std::error_code ec;
    const fs::path wanted = fs::weakly_canonical(scene, ec);
    for (int i = 0; i < list.size(); ++i)
        if (!ec && fs::weakly_canonical(list.FileOf(i), ec) == wanted) return i;
    std::string names;
    for (const auto& e : list.entries())
        names += (names.empty() ? "" : ", ") + e.name;
    throw UsageError("no scene named '" + scene + "' in the build list, and no file of it (" + names + ")");
}

std::string ScriptJson(const std::vector<ScriptedInput>& events) {
    std::string out = "[\n";
    for (std::size_t i = 0; i < events.size(); ++i) {
        const ScriptedInput& s = events[i];
        const char* kind = s.event.type == InputEvent::Type::PointerPress  ? "press"
                           : s.event.type == InputEvent::Type::PointerMove ? "move"
                                                                           : "release";
        char line[160];
        std::snprintf(line, sizeof line,
                      "  {\"frame\": %llu, \"pointer\": \"%s\", \"x\": %.1f, \"y\": %.1f}%s\n",
                      static_cast<unsigned long long>(s.frame), kind, s.event.position.x, s.event.position.y,
                      i + 1 < events.size() ? "," : "");
        out += line;
    }
    return out + "]\n";
}

std::string DistanceText(float d) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", d);
    return text;
}

std::string Seconds(double s) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", s);
    return text;
}

} // namespace

int RunSolve(const SolveOptions& o, std::ostream& out, std::ostream& err) {
    const auto started = std::chrono::steady_clock::now();
    auto elapsed = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    };
    BuildList list;
    int index = 0;
    try {
        if (o.maxThrows < 1) throw UsageError("--max-throws must be 1 or more");
        if (o.jobs < 0) throw UsageError("--jobs must be 0 (one per processor) or more");
        try {
            list = BuildList::Read(FindScenesDir(o.scenesDir));
        } catch (const SceneFileError& e) {
            throw UsageError(e.what());
        }
        index = ResolveLevel(list, o.scene);
    } catch (const UsageError& e) {
        err << "slingcube solve: " << e.what() << "\n";
        return 2;
    }
    const std::string name = list.entries()[static_cast<std::size_t>(index)].name;
    const int jobs = o.jobs > 0 ? o.jobs : ProcessorCount();
    // Without --out the script is the standard output, and what the solver says goes beside it.
    std::ostream& say = o.outFile.empty() ? err : out;

    Search search(list, index, o, jobs);
    Search::Result found;
    try {
        // A level that cannot be solved says why before anything is searched.
        const auto check = ForkEach(1, 1, [&](int, int fd) {
            std::string answer;
            try {
                LevelSession session(list, index);
                answer = "finish " + std::to_string(session.FinishNumber());
            } catch (const NotALevel& e) {
                answer = e.what();
            }
            WriteAll(fd, answer.data(), answer.size());
        });
        if (!check.front().ok)
            throw std::runtime_error("loading the level failed (" + check.front().status + ")");
        const std::string& answer = check.front().bytes;
        if (answer.rfind("finish ", 0) != 0) {
            err << "slingcube solve: " << answer << "\n";
            return 2;
        }
        const std::string finish = answer.substr(7);
        found = search.Run(
            o.maxThrows, [&](int depth, int tried, std::size_t states, const State* best, bool won) {
                if (o.quiet) return;
                say << "solve '" << name << "': throw " << depth << ": " << tried << " throws tried from "
                    << states << (states == 1 ? " state" : " states") << ", " << Seconds(elapsed());
                if (won)
                    say << "; a win";
                else if (best)
                    say << "; best: number " << best->number << " (the finish gate bears " << finish << "), "
                        << DistanceText(best->toNext) << " from its next goal";
                say << "\n" << std::flush;
            });
    } catch (const std::exception& e) {
        err << "slingcube solve: " << e.what() << "\n";
        return 1;
    }

    char opennessText[96];
    std::snprintf(opennessText, sizeof opennessText, "openness %.0f%% (%d of %d first throws make progress)",
                  found.coarse > 0 ? 100.0 * found.coarseProgress / found.coarse : 0.0, found.coarseProgress,
                  found.coarse);
    if (found.errors > 0)
        err << "slingcube solve: " << found.errors << " throw" << (found.errors == 1 ? "" : "s")
            << " logged an error line; the first: " << found.firstError << "\n";
    auto write = [&](const std::string& path, const std::vector<ScriptedInput>& events) {
        std::string why;
        if (WriteFileAtomically(path, ScriptJson(events), why)) return true;
        err << "slingcube solve: could not write " << ShownText(path, 200) << ": " << why << "\n";
        return false;
    };
    if (!found.found) {
        err << "slingcube solve: no win for '" << name << "' within " << o.maxThrows << " throw"
            << (o.maxThrows == 1 ? "" : "s") << (o.noBounce ? " without a bounce" : "") << " (" << found.tried
            << " throws tried in " << Seconds(elapsed()) << "; " << opennessText << ")\n";
        if (!o.bestFile.empty() && !found.best.events.empty() && write(o.bestFile, found.best.events))
            err << "slingcube solve: the throws that came furthest (number " << found.best.number << ", "
                << found.best.chains.size() << " throws) are in " << o.bestFile << "\n";
        return 1;
    }
    const State& won = found.won;
    const std::uint64_t frames = won.restFrame + 60;
    if (!search.Confirm(won.events, frames)) {
        err << "slingcube solve: the throws found for '" << name
            << "' did not win when played afresh: the level does not play the same way twice\n";
        return 1;
    }
    if (o.outFile.empty())
        out << ScriptJson(won.events);
    else if (!write(o.outFile, won.events))
        return 1;
    const int par = static_cast<int>(won.chains.size());
    say << name << ": par " << par << ", " << opennessText << ", solved in " << Seconds(elapsed()) << " ("
        << found.tried << " throws tried, " << jobs << (jobs == 1 ? " process" : " processes") << ")\n";
    for (std::size_t t = 0; t < won.chains.size(); ++t) {
        say << "  throw " << t + 1;
        if (won.chains[t] > 0) say << ": absorbs " << won.chains[t];
        if (won.chains[t] > 1) say << " (the banner)";
        if (won.bounces[t]) say << ", bounces";
        say << "\n";
    }
    say << "  won by frame " << won.restFrame << ": slingcube run --scene \"" << name
        << "\" --prefs P --input " << (o.outFile.empty() ? "SCRIPT" : o.outFile) << " --frames " << frames
        << ", with {\"level\": " << index << "} in P\n";
    return 0;
}

} // namespace sc
