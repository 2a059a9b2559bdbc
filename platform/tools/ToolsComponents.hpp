// The tools module (the debug overlay) has no component types; its registration marks it
// as part of the game and registers the modules it builds on.
#pragma once

namespace sc {

class TypeRegistry;

void RegisterToolsComponents(TypeRegistry& types);

} // namespace sc
