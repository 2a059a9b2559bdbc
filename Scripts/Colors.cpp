#include "Scripts/Colors.hpp"

namespace sc {

SC_REGISTER_COMPONENT(Colors)

} // namespace sc
