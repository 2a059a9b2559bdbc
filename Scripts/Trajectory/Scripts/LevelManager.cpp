#include "Scripts/Trajectory/Scripts/LevelManager.hpp"

namespace sc {

} // namespace sc
