#include "Scripts/Explosion.hpp"

namespace sc {

SC_REGISTER_COMPONENT(Explosion)

} // namespace sc
