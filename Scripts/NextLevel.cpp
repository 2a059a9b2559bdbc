#include "Scripts/NextLevel.hpp"

namespace sc {

SC_REGISTER_COMPONENT(NextLevel)

} // namespace sc
