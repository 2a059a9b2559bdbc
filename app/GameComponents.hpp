// Registration of every component type the game is made of, made once at start-up.
//
// Scene files name components by type, so each module library registers its types through
// its own function (RegisterPhysicsComponents, RegisterGameplayComponents, ...), which first
// registers the modules it builds on. RegisterGameComponents calls them all and then checks
// that every module library linked into the game registered: a module added to the build
// without its call here is a start-up error that names it, never a scene file that fails with
// "unknown component type".
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace sc {

class TypeRegistry;

/// Registers every module's types into `types`; throws std::logic_error naming each module
/// library of the game that is still unregistered afterwards.
void RegisterGameComponents(TypeRegistry& types);

/// The names in `linked` (separated by ',', as the build lists the game's module libraries)
/// that `types` has no registration of, in the order given.
std::vector<std::string> UnregisteredModules(const TypeRegistry& types, std::string_view linked);

} // namespace sc
