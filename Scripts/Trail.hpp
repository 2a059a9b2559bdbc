// Coloured marks dropped behind a moving object, one whenever it has come `distSpawnTrail`
// from the last one. A mark takes the colour of `cube` at full opacity, lies flat at a
// random turn about the vertical, fades out over 12 s of game time and is switched off
// 10 s of real time after it was made (so the fade never ends); marks stay in the scene,
// inactive, until it unloads.
#pragma once

#include "Scripts/Cube.hpp"
#include "platform/core/SceneObject.hpp"

namespace sc {

class Trail : public Behaviour {
    SC_COMPONENT(Trail, Behaviour)
public:
    static void Reflect(TypeBuilder<Trail>& t);

    /// Least distance between two marks.
    float distSpawnTrail = 0;
    /// Template of a mark; a copy must carry a sprite renderer.
    Ref<SceneObject> prefab;
    /// The cube whose colour tints the marks.
    Ref<Cube> cube;

    void Start() override;

private:
    /// Every frame for the life of the behaviour: a mark when the object has come far enough.
    Routine Linerend();
    void DropMark(Vec3 at);

    /// Where the last mark was made; the world origin before the first.
    Vec3 lastTrailpos{};
};

} // namespace sc
