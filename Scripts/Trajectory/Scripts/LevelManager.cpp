#include "Scripts/Trajectory/Scripts/LevelManager.hpp"

namespace sc {

SC_REGISTER_COMPONENT(LevelManager)

} // namespace sc
