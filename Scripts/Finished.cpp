/*
 * Scans the gate list in order and opens at most one gate per call.
 */
#include "Scripts/Finished.hpp"

#include "platform/core/Log.hpp"

#include <string>

namespace sc {

void Finished::Reflect(TypeBuilder<Finished>& t) {
    t.Field("_finish", &Finished::_finish);
    t.Method("Active", &Finished::Active);
}

void Finished::Active(int index) {
    DevLog::Line(std::to_string(index) + "--------------");
    for (auto& gate : _finish) {
        Finish* f = gate.Get();
        // Index 2 opens gate 3; entries whose gate is gone are passed over.
        if (f && f->countOpen == index + 1) {
            f->Finishactive();
            return;
        }
    }
}

} // namespace sc
