#include "Scripts/Trajectory/Scripts/Shooter.hpp"

namespace sc {

SC_REGISTER_COMPONENT(Shooter)

} // namespace sc
