// Reading scenes/build.json (see BuildList.hpp).
#include "platform/scenefile/BuildList.hpp"

#include "platform/core/Files.hpp"
#include "platform/core/JsonRead.hpp"
#include "platform/core/Runner.hpp"
#include "platform/scenefile/JsonFields.hpp"
#include "platform/scenefile/JsonLocate.hpp"

#include <algorithm>

namespace sc {

namespace fs = std::filesystem;
using namespace scenefile;

namespace {

/// Why `dir` is no folder to look in, in words that follow it; empty when it is one.
std::string FolderProblem(const fs::path& dir) {
    std::error_code ec;
    // status follows links, so a link to a folder counts as a folder. This overload reports
    // trouble through ec instead of throwing; a loop of links matches no named case and reaches
    // the default, where ec gives the reason.
    const fs::file_status st = fs::status(dir, ec);
    switch (st.type()) {
    case fs::file_type::directory:
        return {};
    case fs::file_type::not_found:
        return MissingReason(dir);
    case fs::file_type::regular:
        return "is a file, not a folder";
    case fs::file_type::character:
    case fs::file_type::block:
        return "is a device, not a folder";
    case fs::file_type::fifo:
        return "is a pipe, not a folder";
    default:
        return ec ? "cannot be followed: " + ec.message() : "is not a folder";
    }
}

} // namespace

BuildList BuildList::Read(const fs::path& scenesDir) {
    fs::path file = scenesDir / "build.json";
    std::string shown = file.generic_string();
    std::string text;
    ReadOptions options;
    options.maxBytes = kMaxSceneFileBytes;
    if (FileRead r = ReadFileText(file, text, options); !r) {
        // Say so when the folder itself is what is missing or not a folder.
        const std::string folder = r.failure == ReadFailure::Missing ? FolderProblem(scenesDir) : "";
        // A failure other than a missing file passes on the read's own reason, and so does a
        // missing file with more to say than "not found". A problem with the folder outranks both
        // of the missing-file wordings.
        if (folder.empty() && (r.failure != ReadFailure::Missing || r.why != "not found"))
            throw SceneFileError({shown}, r.why);
        throw SceneFileError({shown}, "build list not found" +
                                          (folder.empty() ? std::string()
                                                          : " (the scenes folder " +
                                                                ShownText(scenesDir.generic_string(), 200) +
                                                                " " + folder + ")"));
    }
    return FromText(text, scenesDir, shown);
}

// Needs the disk as well as the text, since the listed files must exist under scenesDir. The first
// fault throws, so a caller gets a fully checked list or none.
BuildList BuildList::FromText(std::string_view text, const fs::path& scenesDir, const std::string& shown) {
    std::error_code ec;
    Json root;
    JsonReadError error;
    if (!ReadJson(text, root, error)) throw SceneFileError({shown, error.line}, error.reason);
    // fail always leaves by throwing, and the checks below lean on that: s["name"], for instance,
    // is looked up only once s is known to be an object.
    auto fail = [&](const std::string& pointer, const std::string& reason) {
        throw SceneFileError({shown, LineOfPointer(text, pointer)}, reason);
    };

    BuildList list;
    list.scenesDir_ = scenesDir;
    if (!root.is_object() || !root.contains("scenes") || !root["scenes"].is_array())
        fail("", "the build list holds {\"scenes\": [{\"name\": ..., \"file\": ...}, ...]}");
    // A misspelled key is reported at its own line instead of being skipped. A top-level
    // "description" is accepted and not stored.
    for (auto& [key, value] : root.items())
        if (key != "scenes" && key != "description")
            fail(PointerChild("", key), "unknown key '" + ShownText(key, 40) + "'");
    const Json& scenes = root["scenes"];
    if (scenes.empty()) fail("/scenes", "the build list is empty; index 0 must be the loader scene");
    fs::path canonDir = fs::weakly_canonical(scenesDir, ec);
    for (std::size_t i = 0; i < scenes.size(); ++i) {
        const Json& s = scenes[i];
        std::string ptr = PointerChild("/scenes", i);
        if (!s.is_object()) fail(ptr, "expected {\"name\": ..., \"file\": ...}");
        for (auto& [key, value] : s.items())
            if (key != "name" && key != "file")
                fail(PointerChild(ptr, key), "unknown key '" + ShownText(key, 40) + "'");
        if (!s.contains("name") || !s["name"].is_string() || s["name"].get<std::string>().empty())
            fail(ptr, "every scene needs a \"name\"");
        if (!s.contains("file") || !s["file"].is_string()) fail(ptr, "every scene needs a \"file\"");
        BuildListEntry e{s["name"].get<std::string>(), s["file"].get<std::string>()};
        // The entry is added at the end of the loop body, so this searches the earlier entries and
        // reports the second of two equal names. Case counts: "Loader" and "loader" are different
        // names.
        if (list.IndexOf(e.name) >= 0)
            fail(PointerChild(ptr, "name"), "the scene name '" + ShownText(e.name, 80) + "' is listed twice");
        const std::string shownFile = ShownText(e.file, 80);
        // A NUL would end the name early for the system; no control character belongs in one.
        if (std::any_of(e.file.begin(), e.file.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x20; }))
            fail(PointerChild(ptr, "file"), "scene file '" + shownFile + "' holds a control character");
        fs::path rel(e.file);
        // This judges the path as written, before links are followed. "levels/../a.json" is
        // refused although it would stay inside. A backslash separates folders on Windows but is a
        // plain character elsewhere, so it is refused throughout.
        bool confined = !e.file.empty() && rel.is_relative() && e.file.find('\\') == std::string::npos;
        for (auto& part : rel)
            if (part == "..") confined = false;
        if (!confined)
            fail(PointerChild(ptr, "file"), "scene file '" + shownFile + "' must be a relative path inside " +
                                                scenesDir.generic_string());
        // Following links shows where a link inside the folder really leads. weakly_canonical
        // accepts a path whose end does not exist, which leaves a missing file to the checks
        // further down.
        fs::path full = fs::weakly_canonical(scenesDir / rel, ec);
        // A loop of links or a name too long is the system's reason, not a way out of the folder.
        if (ec)
            fail(PointerChild(ptr, "file"),
                 "scene file '" + shownFile + "' cannot be followed: " + ec.message());
        // The comparison goes by path parts, not characters: against /game/scenes, the file
        // /game/scenes2/a.json differs at "scenes2", though its text begins with the folder's
        // text.
        auto [dirEnd, at] = std::mismatch(canonDir.begin(), canonDir.end(), full.begin(), full.end());
        if (dirEnd != canonDir.end())
            fail(PointerChild(ptr, "file"),
                 "scene file '" + shownFile + "' leads outside " + scenesDir.generic_string());
        if (std::string kind = NotAFileReason(full); !kind.empty())
            fail(PointerChild(ptr, "file"), "scene file '" + shownFile + "' " + kind);
        // is_symlink looks at the link itself, so it is true even when the link's target is gone;
        // such an entry gets MissingReason's words instead of a plain "not found".
        if (!fs::is_regular_file(full, ec))
            fail(PointerChild(ptr, "file"),
                 "scene file '" + shownFile + "' " +
                     (fs::is_symlink(scenesDir / rel, ec) ? MissingReason(scenesDir / rel)
                                                          : "not found in " + scenesDir.generic_string()));
        list.entries_.push_back(std::move(e));
    }
    return list;
}

int BuildList::IndexOf(std::string_view name) const {
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].name == name) return static_cast<int>(i);
    return -1;
}

fs::path BuildList::FileOf(int index) const {
    // at() throws std::out_of_range for a bad index. The -1 that IndexOf gives for an unknown name
    // becomes a huge unsigned number in the cast and is refused too.
    return scenesDir_ / entries_.at(static_cast<std::size_t>(index)).file;
}

SceneFileOptions BuildList::Options() const {
    SceneFileOptions o;
    o.templatesDir = scenesDir_ / "templates";
    return o;
}

std::vector<BuildEntry> BuildList::MakeBuildEntries() const {
    std::vector<BuildEntry> out;
    SceneFileOptions options = Options();
    for (int i = 0; i < size(); ++i) {
        fs::path file = FileOf(i);
        // The lambda holds its own copies of the path and the options, so the builders keep
        // working after this BuildList is gone.
        out.push_back({entries_[static_cast<std::size_t>(i)].name,
                       [file, options](Scene& s) { LoadSceneFile(file, s, options); }});
    }
    return out;
}

void BuildList::Install(Runner& runner) const {
    runner.SetBuildList(MakeBuildEntries());
}

} // namespace sc
