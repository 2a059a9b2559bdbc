// The audio module's component types, for scene files to name them.
//
// A new component type of this module: SC_COMPONENT(Type, Base) in its class, then one line
// `types.Add<Type>();` in RegisterAudioComponents (AudioComponents.cpp).
#pragma once

namespace sc {

class TypeRegistry;

/// Registers the types of the modules this one builds on, then its own; a registry that has
/// them already is left as it is.
void RegisterAudioComponents(TypeRegistry& types);

} // namespace sc
