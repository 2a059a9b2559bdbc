// How long a level takes to load, as the game loads it (Runner::LoadSceneNow: the scene file
// read and built, then activated), and how that grows with the level's size.
//
// BM_LevelLoad/LEVEL: each level of scenes/ in turn. Every timed load follows a load of an
// empty scene, so that unloading the level before it is not counted.
//
// BM_LoadScale: the breaking-ground level (13, the largest shipped) against a level built from it with its ground pieces replaced
// by 2,000 of them (the same template instances on a larger grid), timed in turn, so that the
// ratio of the two is taken under the same load. A loader that is linear in the pieces keeps
// the ratio near the ratio of the pieces (2,000 / 211).
#include "Scripts/GameplayComponents.hpp"
#include "platform/core/Runner.hpp"
#include "platform/core/Scene.hpp"
#include "platform/scenefile/SceneFile.hpp"
#include "platform/scenefile/SceneFileComponents.hpp"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace sc;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const fs::path kScenes = SC_SOURCE_DIR "/scenes";

struct Samples {
    std::vector<double> ms;
    double Mean() const {
        return ms.empty() ? 0 : std::accumulate(ms.begin(), ms.end(), 0.0) / double(ms.size());
    }
    double Median() const {
        if (ms.empty()) return 0;
        std::vector<double> v = ms;
        std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
        return v[v.size() / 2];
    }
};

// A runner whose build list holds an empty scene (index 0) and the given files.
struct Loads {
    Runner runner;

    explicit Loads(const std::vector<fs::path>& files) {
        SceneFileOptions options;
        options.templatesDir = kScenes / "templates";
        std::vector<BuildEntry> list{{"Empty", [](Scene&) {}}};
        for (const fs::path& f : files)
            list.push_back({f.stem().string(), [options, f](Scene& s) { LoadSceneFile(f, s, options); }});
        runner.SetBuildList(list);
    }
    /// Milliseconds of one load of build entry `index` (after the empty scene).
    double Time(int index) {
        if (!runner.LoadSceneNow(0)) std::abort();
        const auto t0 = Clock::now();
        const bool loaded = runner.LoadSceneNow(index);
        const auto t1 = Clock::now();
        if (!loaded) std::abort();
        return std::chrono::duration<double, std::milli>(t1 - t0).count();
    }
};

std::vector<fs::path> LevelFiles() {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(kScenes))
        if (e.path().extension() == ".json" && e.path().stem().string().rfind("level_", 0) == 0)
            out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
}

std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The breaking-ground level with its ground's pieces replaced by `count` copies of its first piece on a
// grid of the same spacing, written next to the levels' own files' templates folder's parent
// (the loader finds templates by options, not by the file's place).
fs::path BigLevel(int count) {
    nlohmann::ordered_json level = nlohmann::ordered_json::parse(Read(kScenes / "level_13.json"));
    for (auto& o : level["objects"]) {
        if (!o.contains("id") || o["id"] != "ground") continue;
        auto& children = o["children"];
        const nlohmann::ordered_json piece = children.at(0);
        children = nlohmann::ordered_json::array();
        const int columns = 9;
        for (int i = 0; i < count; ++i) {
            nlohmann::ordered_json p = piece;
            p["id"] = "piece-" + std::to_string(i);
            p["name"] = "Piece " + std::to_string(i);
            p["transform"]["position"] = {(float(i % columns) - 4.0f) * 0.9333f, -0.5f,
                                          float(i / columns) * 1.0833f};
            children.push_back(p);
        }
    }
    const fs::path out =
        fs::temp_directory_path() / ("slingcube_bench_level_" + std::to_string(count) + ".json");
    std::ofstream(out) << level.dump(2);
    return out;
}

std::map<std::string, double> gMedian;

void BM_LevelLoad(benchmark::State& state, fs::path file) {
    Loads loads({file});
    Samples s;
    for (auto _ : state)
        s.ms.push_back(loads.Time(1));
    state.counters["mean_ms"] = s.Mean();
    state.counters["median_ms"] = s.Median();
    state.counters["objects"] = double(loads.runner.activeScene().RootObjects().size());
    gMedian[file.stem().string()] = s.Median();
}

void BM_LoadScale(benchmark::State& state) {
    const fs::path big = BigLevel(int(state.range(0)));
    Loads loads({kScenes / "level_13.json", big});
    Samples six, large;
    std::int64_t i = 0;
    for (auto _ : state) {
        if (i++ % 2 == 0) {
            six.ms.push_back(loads.Time(1));
            large.ms.push_back(loads.Time(2));
        } else {
            large.ms.push_back(loads.Time(2));
            six.ms.push_back(loads.Time(1));
        }
    }
    fs::remove(big);
    state.counters["ground_level_mean_ms"] = six.Mean();
    state.counters["ground_level_median_ms"] = six.Median();
    state.counters["large_mean_ms"] = large.Mean();
    state.counters["large_median_ms"] = large.Median();
    state.counters["ratio_mean"] = large.Mean() / six.Mean();
    state.counters["ratio_median"] = large.Median() / six.Median();
}

} // namespace

int main(int argc, char** argv) {
    sc::RegisterGameplayComponents(sc::TypeRegistry::Instance());
    sc::RegisterSceneFileComponents(sc::TypeRegistry::Instance());
    for (const fs::path& f : LevelFiles())
        benchmark::RegisterBenchmark(("BM_LevelLoad/" + f.stem().string()).c_str(), BM_LevelLoad, f)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(0.3);
    benchmark::RegisterBenchmark("BM_LoadScale", BM_LoadScale)
        ->Arg(2000)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(1.0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
