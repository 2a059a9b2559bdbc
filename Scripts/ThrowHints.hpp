// What the throw preview tells the player besides the path: a marker where the flight first
// meets something solid in its way (a rail, a gate, a solid cube; the floor it slides on does
// not count), turned to the surface it meets, the time until then (beside the marker, where it
// reads), and the cube the throw will absorb lit up. Refreshed after every preview of the level's shooter;
// gone once the path is wiped (the throw).
#pragma once

#include "platform/core/SceneObject.hpp"
#include "platform/ui/Graphic.hpp"
#include "prediction/Example/ProjectileShooter3D.hpp"

namespace sc {

class Cube;

class ThrowHints : public Behaviour {
    SC_COMPONENT(ThrowHints, Behaviour)
public:
    static void Reflect(TypeBuilder<ThrowHints>& t);

    /// Where the previewed flight first meets something solid, and after how many seconds;
    /// no contact (a negative time) when it meets nothing within the preview.
    Vec3 ContactPoint() const { return contactPoint_; }
    Vec3 ContactNormal() const { return contactNormal_; }
    float ContactTime() const { return contactTime_; }
    /// The cube lit as the one the throw absorbs first, or null.
    Cube* Target() const { return lit_.Get(); }

    void Start() override;
    void AfterUpdate() override;
    void OnDestroyed() override;

private:
    void Refresh(int iterations);
    /// Puts the time label beside the marker; false when no place beside it is inside.
    bool PlaceTime(Label& label, const char* text) const;
    void Light(Cube* cube);
    void Hide();

    /// The level's shooter; when not set, the first active one in the loaded scenes.
    Ref<ProjectileShooter3D> _shooter;
    /// Shown at the first contact, its forward axis along the surface's normal.
    Ref<SceneObject> marker;
    /// Shows the time to the first contact ("0.42 s") beside the marker on the screen, where
    /// it reads whole (right of it, else left, else above, inside the camera's part of the
    /// screen), or not at all; a label under a screen canvas, anchored at its bottom-left.
    /// Optional.
    Ref<Label> timeLabel;
    /// The marker's radius in the world, to keep the time clear of it.
    float markerRadius = 0.35f;
    /// The target cube's colour is taken this far towards `highlight`.
    Rgba highlight{1, 1, 1, 1};
    float highlightAmount = 0.45f;

    Vec3 contactPoint_{}, contactNormal_{};
    float contactTime_ = -1;
    Ref<Cube> lit_;
    Rgba litColor_{};
    bool subscribed_ = false;
};

} // namespace sc
