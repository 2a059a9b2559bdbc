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

#include <cctype>
#include <cstdio>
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
    // The templates folder: a copy of the game's, and a folder for the templates inputs bring.
    s.options.templatesDir = s.dir / "templates";
    fs::copy(SC_SOURCE_DIR "/scenes/templates", s.options.templatesDir, fs::copy_options::recursive, ec);
    fs::create_directories(s.options.templatesDir / "fuzz", ec);
    std::atexit([] { fs::remove_all(Get().dir); });
}

SceneInput SplitSceneInput(std::string_view data) {
    SceneInput in;
    constexpr std::string_view kMark = "\n--- fuzz/";
    std::size_t at = data.find(kMark);
    in.main = std::string(data.substr(0, at));
    while (at != std::string_view::npos) {
        const std::size_t nameStart = at + kMark.size() - 5; // "fuzz/..."
        const std::size_t lineEnd = data.find('\n', at + 1);
        const std::size_t next = lineEnd == std::string_view::npos ? lineEnd : data.find(kMark, lineEnd);
        std::string name(
            data.substr(nameStart, (lineEnd == std::string_view::npos ? data.size() : lineEnd) - nameStart));
        std::string text =
            lineEnd == std::string_view::npos
                ? ""
                : std::string(data.substr(lineEnd + 1, next == std::string_view::npos ? std::string_view::npos
                                                                                      : next - lineEnd - 1));
        in.templates.emplace_back(std::move(name), std::move(text));
        at = next;
    }
    return in;
}

std::string JoinSceneInput(const SceneInput& input) {
    std::string out = input.main;
    for (auto& [name, text] : input.templates)
        out += "\n--- " + name + "\n" + text;
    return out;
}

namespace {

/// A template name an input may give: "fuzz/" and a plain file name ending in ".json".
bool PlainName(const std::string& name) {
    if (name.size() < 11 || name.size() > 64 || name.compare(0, 5, "fuzz/") != 0 ||
        name.compare(name.size() - 5, 5, ".json") != 0)
        return false;
    for (std::size_t i = 5; i + 5 < name.size(); ++i) {
        const char c = name[i];
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-') return false;
    }
    return true;
}

/// The input's templates as files of the templates folder, and none of an earlier input's.
void PutTemplates(const SceneInput& in) {
    const fs::path folder = Get().options.templatesDir / "fuzz";
    std::error_code ec;
    for (auto& e : fs::directory_iterator(folder, ec))
        fs::remove(e.path(), ec);
    std::size_t count = 0;
    for (auto& [name, text] : in.templates)
        if (PlainName(name) && ++count <= 16) WriteFile(Get().options.templatesDir / name, text);
}

} // namespace

void SceneFile(std::string_view data) {
    (void)SceneFileOutcome(data);
}

std::string SceneFileOutcome(std::string_view data) {
    State& s = Get();
    s.runner->log.lines.clear();
    const SceneInput in = SplitSceneInput(data);
    PutTemplates(in);
    std::string saved;
    try {
        if (in.main.find("\"object\"") != std::string::npos) {
            // Checked from memory: writing each input out and reading it back would only time
            // the file system (the templates it names are still read from disk).
            CheckSceneText(in.main, "template.json", s.options);
            return {};
        }
        Scene scene("Fuzz", -1);
        LoadSceneText(in.main, "input.json", scene, s.options);
        saved = SaveSceneText(scene);
        scene.Unload();
    } catch (const SceneFileError& e) {
        // Refused with its message: what a bad file is meant to get.
        return e.what();
    }
    // What a scene that loaded saves loads again: a design tool's save never writes a file
    // the game refuses.
    try {
        Scene again("Again", -1);
        LoadSceneText(saved, "saved.json", again, s.options);
        again.Unload();
    } catch (const SceneFileError& e) {
        std::fprintf(stderr, "a saved scene does not load again: %s\n--- saved:\n%s\n", e.what(),
                     saved.c_str());
        std::abort();
    }
    return {};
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
