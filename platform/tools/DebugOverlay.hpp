// The debug overlay (F1 in the window): a tool for looking inside a running level. While
// the render system's overlay is on, each drawn frame gets the outlines of every collider
// taking part in physics (solid ones green, triggers cyan), the points where shapes touch
// now with their normals (red), the debug lines the game draws where they are in the world,
// and a panel with the frame time, frames per second, and counts of objects, bodies,
// colliders, contacts and draw calls.
//
// It reads the scenes and the physics worlds and changes nothing; with the overlay off it
// costs one flag test per frame.
#pragma once

#include "platform/core/Runner.hpp"
#include "platform/physics/PhysicsTypes.hpp"
#include "platform/render/SceneRenderer.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace sc {

class DebugOverlay final : public EngineSystem, public FrameContributor {
public:
    /// Registers with the render system after the screen UI, so the panel lies on top.
    /// Lives as long as the runner, like the render system it registers with.
    /// Draws over the frames (and the screen UI) of its runner.
    void OnAttached() override;
    /// The running engine's overlay, made on first use.
    static DebugOverlay& Get();

    /// Averages the real frame time.
    void OnUpdate(float scaledDt) override;
    void Contribute(RenderFrame& frame, Vec2 screenSize) override;

    /// What the last contributed frame counted.
    struct Counts {
        std::uint32_t objects = 0;       ///< Scene objects in the open scenes.
        std::uint32_t activeObjects = 0; ///< Of which active in the hierarchy.
        std::uint32_t bodies = 0;        ///< Bodies in the game scenes' 3D worlds (set-aside ones too).
        std::uint32_t previewBodies = 0; ///< Bodies in the worlds stepped on request (previews).
        std::uint32_t colliders = 0;     ///< Colliders taking part in physics (outlined).
        std::uint32_t contacts = 0;      ///< Touching points now.
        float frameMs = 0;               ///< Average real frame time.
    };
    const Counts& counts() const { return counts_; }
    /// The panel's text as last drawn.
    const std::string& panelText() const { return panel_; }

private:
    void OutlineColliders(const SceneObject& g, RenderFrame& frame);
    void Count(const SceneObject& g);

    Counts counts_;
    double averageMs_ = 0;
    bool haveAverage_ = false;
    std::string panel_;
    std::vector<physics::ContactPoint3D> touching_;
};

} // namespace sc
