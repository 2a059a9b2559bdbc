#include "Scripts/Trajectory/Scripts/UIController.hpp"

namespace sc {

SC_REGISTER_COMPONENT(UIController)

} // namespace sc
