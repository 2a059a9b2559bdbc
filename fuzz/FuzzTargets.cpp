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
    // Template inputs are written out for every run: in memory where the system offers it.
    std::error_code ec;
    const fs::path base = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
    s.dir = base / ("slingcube-fuzz-" + std::to_string(::getpid()));
    fs::create_directories(s.dir / "scenes");
    // The build list target checks that listed files exist: the game's names do.
    for (const char* name :
         {"loader.json", "level_01.json", "level_02.json", "level_03.json", "level_04.json", "level_05.json",
          "demo_shooter_2d.json", "Start.json", "Drop.json"})
        WriteFile(s.dir / "scenes" / name, "{}");
    s.options.templatesDir = SC_SOURCE_DIR "/scenes/templates";
    std::atexit([] { fs::remove_all(Get().dir); });
}

void SceneFile(std::string_view data) {
    State& s = Get();
    s.runner->log.lines.clear();
    try {
        if (data.find("\"object\"") != std::string_view::npos) {
            // Template files are read from disk, as every scene that uses one reads it.
            const fs::path file = s.dir / "template.json";
            WriteFile(file, data);
            CheckSceneFile(file, s.options);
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
