// Builds the fuzzers' seed folders from the data the game and its tests ship:
//     make_fuzz_seeds SOURCE_DIR OUT_DIR
// OUT_DIR/scene_file gets every scene and template file under scenes/ and the tests' data
// folders, and each root object of each scene and each child of one as a scene of its own
// (with the scene's layers and materials): small seeds the fuzzer can mutate quickly. OUT_DIR/build_list gets
// every build.json, OUT_DIR/input_script every input script (scenes/demo_input.json and the level throws),
// OUT_DIR/prefs the hand-written preference files of fuzz/seeds/prefs. Each folder also gets the inputs kept
// in fuzz/regressions for its target, and OUT_DIR/scene_file the inputs of fuzz/seeds/scene_file.
#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

int written = 0;

void Put(const fs::path& dir, const std::string& name, const std::string& text) {
    fs::create_directories(dir);
    std::ofstream(dir / name, std::ios::binary) << text;
    ++written;
}

std::string NameOf(const fs::path& source, const fs::path& file) {
    std::string name = fs::relative(file, source).generic_string();
    for (char& c : name)
        if (c == '/') c = '_';
    return name;
}

void SceneSeeds(const fs::path& source, const fs::path& file, const fs::path& out) {
    const std::string text = Read(file);
    const std::string name = NameOf(source, file);
    Put(out, name, text);
    Json root = Json::parse(text, nullptr, false);
    if (root.is_discarded() || !root.is_object() || !root.contains("objects") || !root["objects"].is_array())
        return;
    // Each root object, and each child of one, as a scene of its own.
    int i = 0;
    auto put = [&](const Json& object) {
        Json part = Json::object();
        for (const char* key : {"layers", "materials"})
            if (root.contains(key)) part[key] = root[key];
        part["objects"] = Json::array({object});
        Put(out, name + ".object" + std::to_string(i++), part.dump(1));
    };
    for (const Json& object : root["objects"]) {
        put(object);
        if (object.is_object() && object.contains("children") && object["children"].is_array())
            for (const Json& child : object["children"])
                put(child);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_fuzz_seeds SOURCE_DIR OUT_DIR\n");
        return 2;
    }
    const fs::path source = argv[1], out = argv[2];
    for (const char* target : {"scene_file", "build_list", "input_script", "prefs"})
        fs::remove_all(out / target);
    for (const fs::path& root : {source / "scenes", source / "tests"}) {
        for (auto& entry : fs::recursive_directory_iterator(root)) {
            const fs::path& p = entry.path();
            if (!entry.is_regular_file() || p.extension() != ".json") continue;
            const std::string file = p.filename().string();
            const std::string rel = fs::relative(p, source).generic_string();
            if (file == "build.json")
                Put(out / "build_list", NameOf(source, p), Read(p));
            else if (file == "demo_input.json" || rel.find("/throws/") != std::string::npos)
                Put(out / "input_script", NameOf(source, p), Read(p));
            else if (rel.rfind("scenes/", 0) == 0 || rel.find("/data/") != std::string::npos)
                SceneSeeds(source, p, out / "scene_file");
        }
    }
    // Hand-written seeds: the preference files, and scene-file inputs that bring templates of
    // their own (a fan-out, a cycle, overrides of an instance; see FuzzTargets.hpp).
    for (const char* target : {"scene_file", "prefs"})
        for (auto& entry : fs::directory_iterator(source / "fuzz" / "seeds" / target))
            Put(out / target, "seed_" + entry.path().filename().string(), Read(entry.path()));
    for (const char* target : {"scene_file", "build_list", "input_script", "prefs"}) {
        const fs::path kept = source / "fuzz" / "regressions" / target;
        if (fs::exists(kept))
            for (auto& entry : fs::directory_iterator(kept))
                Put(out / target, "regression_" + entry.path().filename().string(), Read(entry.path()));
    }
    std::printf("make_fuzz_seeds: %d seeds in %s\n", written, out.string().c_str());
    return 0;
}
