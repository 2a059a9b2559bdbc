/*
 * Puts the render types and then LineDraw into the registry, unless BeginModule returns false.
 */
#include "lines/LinesComponents.hpp"

#include "lines/LineDraw.hpp"
#include "platform/core/Reflect.hpp"
#include "platform/render/RenderComponents.hpp"

namespace sc {

void RegisterLinesComponents(TypeRegistry& types) {
    if (!types.BeginModule("sc_lines")) return;
    RegisterRenderComponents(types);
    types.Add<LineDraw>();
}

} // namespace sc
