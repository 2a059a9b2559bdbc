#include "Scripts/Trajectory/Scripts/Collectable.hpp"

namespace sc {

SC_REGISTER_COMPONENT(Collectable)

} // namespace sc
