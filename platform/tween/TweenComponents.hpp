// The tween module's component types, for scene files to name them.
//
// The module has no component types yet. A new one: SC_COMPONENT(Type, Base) in its class,
// then one line `types.Add<Type>();` in RegisterTweenComponents (TweenComponents.cpp).
#pragma once

namespace sc {

class TypeRegistry;

/// Registers the types of the modules this one builds on, then its own; a registry that has
/// them already is left as it is.
void RegisterTweenComponents(TypeRegistry& types);

} // namespace sc
