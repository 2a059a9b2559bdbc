#include "Scripts/CubeStartPos.hpp"

namespace sc {

SC_REGISTER_COMPONENT(CubeStartPos)

} // namespace sc
