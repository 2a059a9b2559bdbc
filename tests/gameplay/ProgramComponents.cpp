// What the scenes of this test program name: the game's behaviours, the strokes and the
// trigger relay.
#include "Scripts/GameplayComponents.hpp"
#include "lines/LinesComponents.hpp"
#include "platform/core/Reflect.hpp"
#include "platform/scenefile/SceneFileComponents.hpp"
#include "tests/support/TestMain.hpp"

namespace sc {

void RegisterProgramComponents(TypeRegistry& types) {
    RegisterGameplayComponents(types);
    RegisterLinesComponents(types);
    RegisterSceneFileComponents(types);
}

} // namespace sc
