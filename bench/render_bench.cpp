// Frame time of a level-sized scene drawn by the GL backend at 540 x 960 into an offscreen
// target (Mesa's software rasteriser when no GPU is present): 400 ground pieces, 30 numbered
// cubes with a label on each face, 200 fading trail marks, a preview line and the UI.
// Reports the median of 600 frames, each finished on the GPU before the clock stops: once
// for a ready-made frame description, once for the same level as scene objects (renderers,
// labels, a canvas) collected by RenderScenes every frame, and the null backend's share.
// Besides: a breaking ground of 9 x 24 pieces drawn merged against drawn piece by piece, and
// the cost of one rebuild of its merged mesh.
#include "platform/core/Runner.hpp"
#include "platform/core/SceneObject.hpp"
#include "platform/render/Camera.hpp"
#include "platform/render/GlRenderBackend.hpp"
#include "platform/render/MergedMeshGroup.hpp"
#include "platform/render/RenderBackend.hpp"
#include "platform/render/Renderers.hpp"
#include "platform/render/SceneRenderer.hpp"
#include "platform/render/Window.hpp"
#include "platform/ui/Canvas.hpp"
#include "platform/ui/Graphic.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <numeric>
#include <string>
#include <vector>

namespace sc {
namespace {

void BuildLevelFrame(RenderFrame& f) {
    f.Clear();
    f.camera.position = {0, 14, -9};
    f.camera.rotation = Quat::FromEuler(55, 0, 0);
    f.camera.fieldOfView = 60;
    for (int z = 0; z < 20; ++z)
        for (int x = 0; x < 20; ++x) {
            Rgba c = (x + z) % 2 ? Rgba{0.85f, 0.85f, 0.8f, 1} : Rgba{0.75f, 0.78f, 0.72f, 1};
            f.meshes.push_back(
                {meshes::kCube,
                 Mat4::TRS({float(x) - 9.5f, -0.25f, float(z) - 2}, Quat::Identity(), {1, 0.5f, 1}), c});
        }
    static const Quat kFaces[6] = {Quat::FromEuler(0, 0, 0),  Quat::FromEuler(0, 180, 0),
                                   Quat::FromEuler(0, 90, 0), Quat::FromEuler(0, 270, 0),
                                   Quat::FromEuler(90, 0, 0), Quat::FromEuler(270, 0, 0)};
    for (int i = 0; i < 30; ++i) {
        float s = 1 + 0.22f * float(i % 6);
        Vec3 p{float(i % 6) * 3 - 7.5f, s * 0.5f, float(i / 6) * 3.5f + 1};
        Quat r = Quat::FromEuler(0, float(i * 17 % 90), 0);
        f.meshes.push_back({meshes::kCube, Mat4::TRS(p, r, Vec3::One() * s),
                            Rgba{0.3f + 0.02f * float(i), 0.6f, 0.9f - 0.02f * float(i), 1}});
        std::string n = std::to_string(i % 12 + 1);
        for (const Quat& face : kFaces) {
            TextItem t;
            t.text = f.AddString(n);
            Quat q = r * face;
            t.world = Mat4::TRS(p + q * Vec3{0, 0, -0.51f * s}, q, Vec3::One() * s);
            t.fontSize = 0.6f;
            t.color = Rgba::White();
            f.worldTexts.push_back(t);
        }
    }
    for (int i = 0; i < 200; ++i) {
        SpriteItem m;
        m.world = Mat4::TRS({float(i % 20) * 0.9f - 9, 0.02f, float(i / 20) * 1.7f},
                            Quat::FromEuler(90, 0, float(i * 7)), Vec3::One() * 0.6f);
        m.color = {0.9f, 0.5f, 0.2f, 1 - float(i) / 200};
        m.texture = textures::kCircle;
        f.sprites.push_back(m);
    }
    std::vector<Vec3> path;
    for (int i = 0; i < 40; ++i)
        path.push_back({0, 0.5f + 0.3f * float(i) - 0.008f * float(i * i), float(i) * 0.4f});
    LineItem& l = f.AddLine(path.data(), path.size());
    l.startWidth = 0.15f;
    l.endWidth = 0.05f;
    l.startColor = Rgba::White();
    l.endColor = {1, 1, 1, 0};
    UiItem caption;
    caption.kind = UiItem::Kind::Text;
    caption.text = f.AddString("Level 3");
    caption.min = {0, 860};
    caption.max = {540, 940};
    caption.fontSize = 48;
    caption.color = Rgba::White();
    f.ui.push_back(caption);
}

void ReportMedian(benchmark::State& state, std::vector<double>& ms) {
    std::sort(ms.begin(), ms.end());
    if (ms.empty()) return;
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["p95_ms"] = ms[ms.size() * 95 / 100];
    state.counters["fps_at_median"] = 1000.0 / ms[ms.size() / 2];
}

void BM_LevelFrameGl(benchmark::State& state) {
    Window window(WindowOptions::Offscreen(540, 960));
    GlRenderBackend backend(window);
    RenderFrame frame;
    BuildLevelFrame(frame);
    for (int i = 0; i < 10; ++i)
        backend.Render(frame); // warm the driver's shader variants
    backend.Finish();
    std::vector<double> ms;
    ms.reserve(600);
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        backend.Render(frame);
        backend.Finish();
        ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    ReportMedian(state, ms);
    state.counters["draw_calls"] = backend.Stats().drawCalls;
    state.SetLabel(window.RendererName());
}
BENCHMARK(BM_LevelFrameGl)->Iterations(600)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same level as scene objects, collected from the scene every frame as the game does.
void BuildLevelScene(SceneObject*& cameraOut) {
    auto& cam = SceneObject::Create("Camera");
    cam.transform().SetPosition({0, 14, -9});
    cam.transform().SetRotation(Quat::FromEuler(55, 0, 0));
    cam.Add<Camera>().SetPrimary(true);
    cameraOut = &cam;
    auto light = Material::Create("light", {0.85f, 0.85f, 0.8f, 1});
    auto dark = Material::Create("dark", {0.75f, 0.78f, 0.72f, 1});
    // Shared materials belong to the scene, as a scene file's materials do.
    Scenes::Active().assets.push_back(light);
    Scenes::Active().assets.push_back(dark);
    auto& ground = SceneObject::Create("Ground");
    for (int z = 0; z < 20; ++z)
        for (int x = 0; x < 20; ++x) {
            auto& piece = SceneObject::Create("piece", &ground.transform());
            piece.transform().SetLocalPosition({float(x) - 9.5f, -0.25f, float(z) - 2});
            piece.transform().SetLocalScale({1, 0.5f, 1});
            piece.Add<MeshRenderer>().SetSharedMaterial(((x + z) % 2 ? light : dark).get());
        }
    static const Vec3 kFaces[6] = {{0, 0, 0}, {0, 180, 0}, {0, 90, 0}, {0, 270, 0}, {90, 0, 0}, {270, 0, 0}};
    for (int i = 0; i < 30; ++i) {
        float s = 1 + 0.22f * float(i % 6);
        auto& parent = SceneObject::Create("Cube parent");
        parent.transform().SetPosition({float(i % 6) * 3 - 7.5f, s * 0.5f, float(i / 6) * 3.5f + 1});
        parent.transform().SetRotation(Quat::FromEuler(0, float(i * 17 % 90), 0));
        parent.transform().SetLocalScale(Vec3::One() * s);
        auto& cube = SceneObject::Create("Cube", &parent.transform());
        cube.Add<MeshRenderer>().material().SetColor({0.3f + 0.02f * float(i), 0.6f, 0.9f, 1});
        for (const Vec3& e : kFaces) {
            auto& face = SceneObject::Create("side", &cube.transform());
            face.transform().SetLocalRotation(Quat::FromEuler(e));
            face.transform().SetLocalPosition(Quat::FromEuler(e) * Vec3{0, 0, -0.51f});
            auto& t = face.Add<Label>();
            t.SetText(std::to_string(i % 12 + 1));
            t.SetFontSize(0.6f);
        }
    }
    for (int i = 0; i < 200; ++i) {
        auto& mark = SceneObject::Create("mark");
        mark.transform().SetPosition({float(i % 20) * 0.9f - 9, 0.02f, float(i / 20) * 1.7f});
        mark.transform().SetLocalEuler({90, 0, float(i * 7 % 180)});
        mark.transform().SetLocalScale(Vec3::One() * 0.6f);
        auto& sr = mark.Add<SpriteRenderer>();
        sr.SetSprite("circle");
        sr.SetColor({0.9f, 0.5f, 0.2f, 1 - float(i) / 200});
    }
    auto& canvas = SceneObject::Create("Canvas");
    canvas.Add<Canvas>();
    auto& caption = SceneObject::Create("Level", &canvas.transform());
    auto& rt = caption.Add<UiRect>();
    rt.anchorMin = {0, 1};
    rt.anchorMax = {1, 1};
    rt.pivot = {0.5f, 1};
    rt.size = {0, 200};
    caption.Add<Label>().SetText("Level 3");
}

void BM_LevelSceneGl(benchmark::State& state) {
    Window window(WindowOptions::Offscreen(540, 960));
    GlRenderBackend backend(window);
    Runner runner;
    SceneObject* cam = nullptr;
    BuildLevelScene(cam);
    for (int i = 0; i < 10; ++i)
        RenderScenes(backend, {540, 960});
    backend.Finish();
    std::vector<double> ms;
    ms.reserve(600);
    for (auto _ : state) {
        // The camera moves every frame, as when it follows the thrown cube.
        cam->transform().Translate({0, 0, 0.001f}, true);
        auto t0 = std::chrono::steady_clock::now();
        RenderScenes(backend, {540, 960});
        backend.Finish();
        ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    ReportMedian(state, ms);
    state.counters["draw_calls"] = backend.Stats().drawCalls;
    state.counters["mesh_instances"] = backend.Stats().meshInstances;
    state.counters["glyphs"] = backend.Stats().glyphs;
}
BENCHMARK(BM_LevelSceneGl)->Iterations(600)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LevelFrameNull(benchmark::State& state) {
    NullRenderBackend backend({540, 960});
    RenderFrame frame;
    BuildLevelFrame(frame);
    backend.Render(frame);
    std::vector<double> ms;
    ms.reserve(600);
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        backend.Render(frame);
        ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    ReportMedian(state, ms);
}
BENCHMARK(BM_LevelFrameNull)->Iterations(600)->Unit(benchmark::kMillisecond)->UseRealTime();

// Level 13's ground, as its scene lays it out: 9 x 24 pieces in a checker of two greens under
// one parent, seen by the level's camera; a yellow cube stands on it. The ground breaks as in
// play: every 7th frame the farthest piece standing is let go (it falls from then on) and the
// next 5 in line turn red-orange.
struct BreakingGround {
    static constexpr int kColumns = 9, kRows = 24, kEvery = 7, kWarned = 5;
    std::vector<Transform*> pieces; // nearest the camera last: the order they fall in
    std::vector<MeshRenderer*> renderers;
    std::vector<Vec3> homes;
    std::vector<std::shared_ptr<Material>> materials;
    MergedMeshGroup* group = nullptr;
    int frame = 0;

    void Build() {
        auto& cam = SceneObject::Create("Camera");
        cam.transform().SetPosition({0, 17.15f, -10.5f});
        cam.transform().SetLocalEuler({55, 0, 0});
        auto& camera = cam.Add<Camera>();
        camera.SetPrimary(true);
        camera.SetBackgroundColor({0.55f, 0.75f, 0.95f, 1});
        camera.SetViewport({0, 0}, {1, 0.88f});
        auto& ground = SceneObject::Create("Ground");
        group = &ground.Add<MergedMeshGroup>();
        for (Rgba c : {Rgba{0.42f, 0.62f, 0.45f, 1}, Rgba{0.36f, 0.55f, 0.4f, 1}}) {
            auto m = Material::Create("piece", c);
            m->SetFloat("pattern", 0.07f);
            Scenes::Active().assets.push_back(m);
            materials.push_back(m);
        }
        for (int z = kRows - 1; z >= 0; --z)
            for (int x = 0; x < kColumns; ++x) {
                auto& p = SceneObject::Create("Piece", &ground.transform());
                const Vec3 home{(static_cast<float>(x) - 4) * 0.9333f, -0.5f,
                                static_cast<float>(z) * 1.0833f - 4.4583f};
                p.transform().SetLocalPosition(home);
                p.transform().SetLocalScale({0.9333f, 1, 1.0833f});
                auto& r = p.Add<MeshRenderer>();
                r.SetSharedMaterial(materials[(x + z) % 2].get());
                r.SetCastShadows(false);
                pieces.push_back(&p.transform());
                renderers.push_back(&r);
                homes.push_back(home);
            }
        auto& cube = SceneObject::Create("Player");
        cube.transform().SetPosition({0, 0.5f, 0});
        cube.Add<MeshRenderer>().material().SetColor({0.95f, 0.8f, 0.2f, 1});
    }
    // Every piece back in place, in its own colour.
    void Restore() {
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            pieces[i]->SetLocalPosition(homes[i]);
            renderers[i]->SetSharedMaterial(materials[(i / kColumns + i % kColumns) % 2].get());
        }
        frame = 0;
    }
    // One frame of play: the pieces let go fall, one more goes every kEvery frames.
    void Advance() {
        const std::size_t gone = static_cast<std::size_t>(frame / kEvery);
        for (std::size_t i = 0; i < gone && i < pieces.size(); ++i)
            pieces[i]->Translate({0, -0.05f * static_cast<float>(frame - static_cast<int>(i) * kEvery), 0},
                                 true);
        if (frame % kEvery == 0)
            for (std::size_t j = gone + 1; j <= gone + kWarned && j < pieces.size(); ++j)
                renderers[j]->material().SetColor({1, 0.35f, 0.1f, 1});
        ++frame;
    }
};

double Mean(const std::vector<double>& v) {
    return v.empty() ? 0 : std::accumulate(v.begin(), v.end(), 0.0) / static_cast<double>(v.size());
}
double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Frame time of the breaking ground drawn merged and drawn piece by piece, in alternating
// rounds of 40 timed frames (after a few untimed ones that let the pieces stand).
void BM_BreakingGroundGl(benchmark::State& state) {
    Window window(WindowOptions::Offscreen(540, 960));
    GlRenderBackend backend(window);
    Runner runner;
    BreakingGround ground;
    ground.Build();
    std::vector<double> merged, separate;
    for (auto _ : state) {
        for (bool merge : {true, false}) {
            ground.group->SetEnabled(merge);
            ground.Restore();
            for (std::uint32_t i = 0; i <= MergedMeshGroup::kStillFrames; ++i)
                RenderScenes(backend, {540, 960});
            backend.Finish();
            for (int f = 0; f < 40; ++f) {
                ground.Advance();
                auto t0 = std::chrono::steady_clock::now();
                RenderScenes(backend, {540, 960});
                backend.Finish();
                (merge ? merged : separate)
                    .push_back(
                        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                            .count());
            }
        }
    }
    state.counters["merged_median_ms"] = Median(merged);
    state.counters["merged_mean_ms"] = Mean(merged);
    state.counters["pieces_median_ms"] = Median(separate);
    state.counters["pieces_mean_ms"] = Mean(separate);
    state.counters["mean_ratio"] = Mean(merged) / std::max(Mean(separate), 1e-9);
    state.counters["rebuilds"] = static_cast<double>(ground.group->rebuilds());
}
BENCHMARK(BM_BreakingGroundGl)->Iterations(15)->Unit(benchmark::kMillisecond)->UseRealTime();

// One rebuild of the merged mesh of a standing ground (a piece let go or tinted costs one).
void BM_MergeGround(benchmark::State& state) {
    std::vector<MergedBox> boxes;
    for (int z = 0; z < BreakingGround::kRows; ++z)
        for (int x = 0; x < BreakingGround::kColumns; ++x) {
            const Vec3 c{(static_cast<float>(x) - 4) * 0.9333f, -0.5f,
                         static_cast<float>(z) * 1.0833f - 4.4583f};
            const Vec3 h{0.46665f, 0.5f, 0.54165f};
            boxes.push_back(
                {c - h, c + h, (x + z) % 2 ? Rgba{0.42f, 0.62f, 0.45f, 1} : Rgba{0.36f, 0.55f, 0.4f, 1}});
        }
    MeshData mesh;
    for (auto _ : state) {
        BuildMergedBoxes(boxes, mesh);
        benchmark::DoNotOptimize(mesh.positions.data());
    }
    state.counters["faces"] = static_cast<double>(mesh.positions.size() / 4);
}
BENCHMARK(BM_MergeGround)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace sc

BENCHMARK_MAIN();
