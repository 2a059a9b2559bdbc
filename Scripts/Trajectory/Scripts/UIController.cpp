#include "Scripts/Trajectory/Scripts/UIController.hpp"

namespace sc {

} // namespace sc
