#include "Scripts/Trajectory/Scripts/Collectable.hpp"

namespace sc {

} // namespace sc
