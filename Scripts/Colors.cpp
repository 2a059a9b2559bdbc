/*
 * Exposes the colour list as a field; nothing here applies it.
 */
#include "Scripts/Colors.hpp"

namespace sc {

void Colors::Reflect(TypeBuilder<Colors>& t) {
    t.Field("colors", &Colors::colors);
}

} // namespace sc
