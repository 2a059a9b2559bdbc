/*
 * Drives the game without a window for the tests. A run installs the build list into its runner,
 * Start loads one scene, and Step advances it by frames of fixed length. Pointer events go into
 * the runner's input just before the step that should see them. Play takes scripts read from JSON
 * and scripts built by ThrowScript alike, and a win shows as a change of the stored level.
 */
#include "GameRun.hpp"

#include "app/GameEngine.hpp"
#include "platform/core/SceneObject.hpp"
#include "platform/render/Camera.hpp"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <fstream>

namespace sc::test {

int LevelCount() {
    return BuildList::Read(kScenes).size() - 1;
}

std::filesystem::path ThrowsOf(int level) {
    char name[32];
    std::snprintf(name, sizeof name, "level_%02d.json", level);
    return kThrows / name;
}

std::vector<Scripted> ReadScript(const std::filesystem::path& file) {
    std::ifstream in(file);
    if (!in) throw std::runtime_error("cannot read " + file.string());
    const nlohmann::json doc = nlohmann::json::parse(in);
    std::vector<Scripted> out;
    Vec2 at{};
    for (const auto& e : doc) {
        const std::string kind = e.at("pointer").get<std::string>();
        InputEvent ev{kind == "press"  ? InputEvent::Type::PointerPress
                      : kind == "move" ? InputEvent::Type::PointerMove
                                       : InputEvent::Type::PointerRelease};
        if (kind != "press" && kind != "move" && kind != "release")
            throw std::runtime_error(file.string() + ": unknown pointer event " + kind);
        // The position carries over from event to event, so a release without x and y lands on the
        // last move; before any position is given it is (0, 0).
        if (e.contains("x")) at = {e.at("x").get<float>(), e.at("y").get<float>()};
        ev.position = at;
        out.push_back({e.at("frame").get<std::uint64_t>(), ev});
    }
    return out;
}

void ThrowScript::Throw(Vec3 direction, float pull, int rest) {
    const Camera* camera = Camera::Primary();
    if (!camera) throw std::runtime_error("no primary camera to aim through");
    const Vec3 d = Vec3{direction.x, 0, direction.z}.Normalized();
    // Screen pixel of the drag at share k of the pull, opposite to the throw: with pressPoint (0,
    // 0, 6), direction +z and pull 2, at(0.5) projects (0, 0, 5). The camera is read now, not when
    // the script is played.
    auto at = [&](float k) {
        // Kept to a tenth of a pixel, as the script file stores it.
        const Vec3 px = camera->WorldToScreen(pressPoint - d * (pull * k));
        return Vec2{std::round(px.x * 10.0f) / 10.0f, std::round(px.y * 10.0f) / 10.0f};
    };
    events.push_back({++frame, {InputEvent::Type::PointerPress, at(0), 0, 0}});
    // From frame 0, the press falls on frame 1, these moves on 2 to 6 and the release on 7.
    for (int i = 1; i <= 5; ++i)
        events.push_back({++frame, {InputEvent::Type::PointerMove, at(static_cast<float>(i) / 5.0f), 0, 0}});
    events.push_back({++frame, {InputEvent::Type::PointerRelease, at(1), 0, 0}});
    Wait(rest);
}

void ThrowScript::Click(Vec2 px, int rest) {
    events.push_back({++frame, {InputEvent::Type::PointerPress, px, 0, 0}});
    events.push_back({++frame, {InputEvent::Type::PointerRelease, px, 0, 0}});
    Wait(rest);
}

GameRun::GameRun(const std::string& prefsFile) {
    PrepareGameEngine(runner);
    Screen::SetSize(1080, 1920);
    if (!prefsFile.empty()) runner.prefs.Open(prefsFile);
    BuildList::Read(kScenes).Install(runner);
}

void GameRun::Start(int buildIndex) {
    if (!runner.LoadSceneNow(buildIndex))
        throw std::runtime_error("scene " + std::to_string(buildIndex) + " did not load: " +
                                 (runner.log.lines.empty() ? "" : runner.log.lines.back().text));
}

void GameRun::Step(int frames) {
    runner.Run(frames, kFrame);
}

void GameRun::Pointer(InputEvent::Type type, Vec2 px) {
    runner.input.Push(InputEvent{type, px, 0, 0});
}

void GameRun::Play(const std::vector<Scripted>& script, int after) {
    std::size_t next = 0;
    const std::uint64_t last = script.empty() ? 0 : script.back().frame;
    for (std::uint64_t f = 1; f <= last; ++f) {
        // Events must be sorted by frame, counted from 1: one that is out of order is never
        // matched and holds back all those after it.
        for (; next < script.size() && script[next].frame == f; ++next)
            runner.input.Push(script[next].event);
        Step();
    }
    Step(after);
}

bool GameRun::PlayToWin(const std::vector<Scripted>& script, int level, int after) {
    Play(script);
    return StepUntil([&] { return Stored() == level + 1; }, after);
}

// The log is not cleared, so a second call reports the same lines again.
int GameRun::Errors() const {
    int n = 0;
    for (auto& l : runner.log.lines)
        if (l.error) {
            ADD_FAILURE() << l.text;
            ++n;
        }
    return n;
}

SceneObject* Find(const std::string& path) {
    const auto slash = path.find('/');
    const std::string root = path.substr(0, slash);
    for (SceneObject* r : Scenes::Active().RootObjects()) {
        if (r->name() != root) continue;
        if (slash == std::string::npos) return r;
        // A root of the right name without the rest of the path is passed over, and later roots of
        // that name are still tried.
        if (Transform* t = r->transform().Find(path.substr(slash + 1))) return &t->sceneObject();
    }
    return nullptr;
}

} // namespace sc::test
