#include "Scripts/Simulated.hpp"

#include "Scripts/Cube.hpp"
#include "platform/core/Log.hpp"
#include "platform/physics/Physics.hpp"

namespace sc {

void Simulated::Reflect(TypeBuilder<Simulated>& t) {
    t.Field("Lastindex", &Simulated::Lastindex)
        .Field("start", &Simulated::start)
        .Runtime("countTouches", &Simulated::countTouches);
}

void Simulated::Update() {
    DevLog::Line("Yess");
}

void Simulated::OnTriggerEntry(Collider& other) {
    SceneObject& touched = other.sceneObject();
    DevLog::Line("Coll " + touched.name());
    const Cube* cube = touched.Get<Cube>();
    if (!cube || cube->cubeTypes.Value != Lastindex) return;
    // A 32-bit number that wraps when doubled past its range, as the scene data's integers do,
    // instead of overflowing.
    Lastindex = static_cast<int>(static_cast<unsigned>(Lastindex) * 2u);
    countTouches += 1;
}

} // namespace sc
