// Marks a cube's start position in a scene; it holds no data and changes nothing.
#pragma once

#include "platform/core/SceneObject.hpp"

namespace sc {

class CubeStartPos : public Behaviour {
    SC_COMPONENT(CubeStartPos, Behaviour)
public:
    static void Reflect(TypeBuilder<CubeStartPos>& t);

    void Start() override {}
    void Update() override {}
};

} // namespace sc
