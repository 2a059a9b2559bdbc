/*
 * Start books DestroyObject by its registered name, so the string passed to CallLater has to match
 * the one in Reflect.
 */
#include "Scripts/SelfDestruct.hpp"

namespace sc {

void SelfDestruct::Reflect(TypeBuilder<SelfDestruct>& t) {
    t.Field("selfDestructDelay", &SelfDestruct::selfDestructDelay);
    t.Method("DestroyObject", &SelfDestruct::DestroyObject);
}

void SelfDestruct::Start() {
    CallLater("DestroyObject", selfDestructDelay);
}

void SelfDestruct::DestroyObject() {
    Destroy(&sceneObject());
}

} // namespace sc
