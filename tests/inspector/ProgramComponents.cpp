// What the scenes of this test program name: everything the game is made of, as in the app.
#include "app/GameComponents.hpp"
#include "platform/core/Reflect.hpp"
#include "tests/support/TestMain.hpp"

namespace sc {

void RegisterProgramComponents(TypeRegistry& types) {
    RegisterGameComponents(types);
}

} // namespace sc
