#include "Scripts/LevelSystem.hpp"

namespace sc {

SC_REGISTER_COMPONENT(LevelSystem)

} // namespace sc
