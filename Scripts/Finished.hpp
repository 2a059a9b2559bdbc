// The level's gate registry: opens the gate of the number the player is about to carry.
#pragma once

#include "Scripts/Finish.hpp"
#include "platform/core/SceneObject.hpp"

#include <vector>

namespace sc {

class Finished : public Behaviour {
    SC_COMPONENT(Finished, Behaviour)
public:
    static void Reflect(TypeBuilder<Finished>& t);

    /// Called with the player's number just before it rises: opens the first gate in the
    /// list whose countOpen is `index` + 1, if one exists.
    void Active(int index);

    const std::vector<Ref<Finish>>& Gates() const { return _finish; }

private:
    /// The level's gates in the designer's order; of two gates with one number only the
    /// first ever opens.
    std::vector<Ref<Finish>> _finish;
};

} // namespace sc
