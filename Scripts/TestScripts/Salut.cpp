/*
 * Start plays both bursts without a null test, so scene data must fill both references.
 */
#include "Scripts/TestScripts/Salut.hpp"

namespace sc {

void Salut::Reflect(TypeBuilder<Salut>& t) {
    t.Field("rightSalut", &Salut::rightSalut).Field("leftSalut", &Salut::leftSalut);
}

void Salut::Start() {
    rightSalut->Play();
    leftSalut->Play();
}

} // namespace sc
