#include "Scripts/CubeStartPos.hpp"

namespace sc {

// No scene data: the behaviour marks a position by being there.
void CubeStartPos::Reflect(TypeBuilder<CubeStartPos>&) {}

} // namespace sc
