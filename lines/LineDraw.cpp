/*
 * Turns pointer input into line points: a press replaces the current line and styles it, then
 * holding appends one point per frame to it. Both steps meet in lineRenderer, so the press is
 * handled first.
 */
#include "lines/LineDraw.hpp"

#include "platform/core/Input.hpp"
#include "platform/core/Random.hpp"
#include "platform/render/Camera.hpp"

#include <string>

namespace sc {

namespace {

// width and heigth go to the material, color to the line itself.
struct StrokeLook {
    float width, heigth;
    Rgba color;
};

constexpr StrokeLook kLooks[] = {
    {0.4f, 0.8f, {1, 0, 0, 1}},
    {0.75f, 0.1f, {0, 1, 0, 1}},
    {0.5f, 1.0f, {0, 1, 1, 1}},
    {0.5f, 0.1f, {1, 235.0f / 255.0f, 4.0f / 255.0f, 1}},
};

// Set on the line itself, apart from StrokeLook::width, which only the material receives.
constexpr float kStrokeWidth = 0.15f;
/// Depth in front of the camera at which strokes are drawn.
constexpr float kStrokeDepth = 10;

} // namespace

void LineDraw::Reflect(TypeBuilder<LineDraw>& t) {
    t.Runtime("lineRenderer", &LineDraw::lineRenderer)
        .Field("drawingPrefab", &LineDraw::drawingPrefab)
        .Field("material", &LineDraw::material)
        .Runtime("randomColor", &LineDraw::randomColor);
}

void LineDraw::Update() {
    if (Input::PointerPressed(0)) {
        SceneObject& copy = Spawn(*drawingPrefab);
        lineRenderer = copy.Get<LineRenderer>();
        if (!lineRenderer)
            throw AbsentRefError("LineDraw on '" + sceneObject().Path() + "': the stroke '" + copy.Path() +
                                 "' made from drawingPrefab carries no LineRenderer");
        lineRenderer->SetStartWidth(kStrokeWidth);
        lineRenderer->SetEndWidth(kStrokeWidth);
        // Must run before the colour calls below, since it fills randomColor.
        Randomize();
        lineRenderer->SetStartColor(randomColor);
        lineRenderer->SetEndColor(randomColor);
    }
    if (Input::PointerHeld(0)) FreeDraw();
}

void LineDraw::Randomize() {
    // The draw starts at 1 and the table at 0: a 3 picks index 2, the cyan look.
    const StrokeLook& look = kLooks[Random::Range(1, 5) - 1];
    material->SetFloat("width", look.width);
    material->SetFloat("heigth", look.heigth);
    randomColor = look.color;
}

void LineDraw::FreeDraw() {
    Camera* camera = Camera::Primary();
    if (!camera)
        throw AbsentRefError("LineDraw on '" + sceneObject().Path() + "': the scene has no primary camera");
    const Vec2 p = Input::pointerPosition();
    // The old count is the new point's index: with 4 points, the line grows to 5 and index 4 is
    // set.
    const int n = lineRenderer->pointCount();
    lineRenderer->SetPointCount(n + 1);
    lineRenderer->SetPoint(n, camera->ScreenToWorld({p.x, p.y, kStrokeDepth}));
}

} // namespace sc
