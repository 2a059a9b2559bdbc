#include "Scripts/Trajectory/Scripts/Shooter.hpp"

namespace sc {

} // namespace sc
