// Free-hand strokes drawn with the primary pointer. Each press starts a new stroke (a copy
// of `drawingPrefab`; the one before stays in the scene) in a colour drawn at random, and
// sets the dash look of the shared stroke `material` ("width" and "heigth"), which every
// stroke drawn with it shows. Every frame the pointer is held, the press frame included,
// the stroke gains the point 10 units in front of the primary camera under the pointer.
#pragma once

#include "platform/core/SceneObject.hpp"
#include "platform/render/Material.hpp"
#include "platform/render/Renderers.hpp"

namespace sc {

class LineDraw : public Behaviour {
    SC_COMPONENT(LineDraw, Behaviour)
public:
    static void Reflect(TypeBuilder<LineDraw>& t);

    /// Template of a stroke; a copy must carry a line renderer.
    Ref<SceneObject> drawingPrefab;
    /// The material whose "width" and "heigth" are set at every press.
    Ref<Material> material;

    /// The line of the current stroke.
    LineRenderer* stroke() const { return lineRenderer.Get(); }
    Rgba strokeColor() const { return randomColor; }

    void Update() override;

private:
    /// One of four looks at random: the material's "width" and "heigth", and the colour.
    void Randomize();
    /// Adds the point under the pointer to the current stroke.
    void FreeDraw();

    Ref<LineRenderer> lineRenderer;
    Rgba randomColor{0, 0, 0, 0};
};

} // namespace sc
