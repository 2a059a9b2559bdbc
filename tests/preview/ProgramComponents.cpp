// What the scenes of this test program name: the prediction module's examples and the trigger relay.
#include "platform/core/Reflect.hpp"
#include "platform/scenefile/SceneFileComponents.hpp"
#include "prediction/Example/ExampleComponents.hpp"
#include "tests/support/TestMain.hpp"

namespace sc {

void RegisterProgramComponents(TypeRegistry& types) {
    RegisterPredictionExampleComponents(types);
    RegisterSceneFileComponents(types);
}

} // namespace sc
