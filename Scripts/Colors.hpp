// A palette kept in a scene, for designers who share one list of colours between cubes.
#pragma once

#include "platform/core/SceneObject.hpp"

#include <vector>

namespace sc {

class Colors : public Behaviour {
    SC_COMPONENT(Colors, Behaviour)
public:
    static void Reflect(TypeBuilder<Colors>& t);

    std::vector<Rgba> colors;
};

} // namespace sc
