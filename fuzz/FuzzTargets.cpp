// The fuzz targets (see FuzzTargets.hpp).
#include "fuzz/FuzzTargets.hpp"

#include "app/GameComponents.hpp"
#include "app/GameEngine.hpp"
#include "app/InputScript.hpp"
#include "platform/core/Prefs.hpp"
#include "platform/core/Reflect.hpp"
#include "platform/core/Runner.hpp"
#include "platform/core/Scene.hpp"
#include "platform/scenefile/BuildList.hpp"
#include "platform/scenefile/SceneFile.hpp"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>

namespace sc::fuzz {

namespace fs = std::filesystem;

namespace {

struct State {
    std::unique_ptr<Runner> runner;
    fs::path dir; // this process's scratch folder
    SceneFileOptions options;
};

State& Get() {
    static State state;
    return state;
}

void WriteFile(const fs::path& p, std::string_view text) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

} // namespace

void SetUp() {
    State& s = Get();
    if (s.runner) return;
    RegisterGameComponents(TypeRegistry::Instance());
    s.runner = std::make_unique<Runner>();
    PrepareGameEngine(*s.runner);
    s.runner->log.maxLines = 100; // a long fuzzing run must not grow the log
    // The build list's scratch folder: in memory where the system offers it.
    std::error_code ec;
    const fs::path base = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
    s.dir = base / ("slingcube-fuzz-" + std::to_string(::getpid()));
    fs::create_directories(s.dir / "scenes");
    // The build list target checks that listed files exist: the files the shipped build lists
    // name do, so that a mutated list that names them gets past that check.
    for (const char* list : {"scenes/build.json", "scenes/demos/build.json", "scenes/demos/lines/build.json",
                             "tests/app/data/scenes/build.json"}) {
        std::ifstream in(fs::path(SC_SOURCE_DIR) / list, std::ios::binary);
        const nlohmann::json root = nlohmann::json::parse(in, nullptr, false);
        if (!root.is_object() || !root.contains("scenes") || !root["scenes"].is_array()) continue;
        for (const auto& entry : root["scenes"])
            if (entry.is_object() && entry.contains("file") && entry["file"].is_string())
                WriteFile(s.dir / "scenes" / fs::path(entry["file"].get<std::string>()).filename(), "{}");
    }
    s.options.templatesDir = SC_SOURCE_DIR "/scenes/templates";
    std::atexit([] { fs::remove_all(Get().dir); });
}

void SceneFile(std::string_view data) {
    State& s = Get();
    s.runner->log.lines.clear();
    try {
        if (data.find("\"object\"") != std::string_view::npos) {
            // Checked from memory: writing each input out and reading it back would only time
            // the file system (the templates it names are still read from disk).
            CheckSceneText(data, "template.json", s.options);
            return;
        }
        Scene scene("Fuzz", -1);
        LoadSceneText(data, "input.json", scene, s.options);
        (void)SaveSceneText(scene);
        scene.Unload();
    } catch (const SceneFileError&) {
        // Refused with its message: what a bad file is meant to get.
    }
}

void BuildList(std::string_view data) {
    try {
        sc::BuildList list = sc::BuildList::FromText(data, Get().dir / "scenes", "build.json");
        for (int i = 0; i < list.size(); ++i)
            (void)list.IndexOf(list.entries()[static_cast<std::size_t>(i)].name);
    } catch (const SceneFileError&) {
    }
}

void InputScript(std::string_view data) {
    try {
        (void)ParseInputScript(data, "input.json");
    } catch (const InputScriptError&) {
    }
}

void Prefs(std::string_view data) {
    std::map<std::string, int> values;
    PrefProblem problem;
    (void)PrefFile::Parse(data, values, problem);
}

} // namespace sc::fuzz
