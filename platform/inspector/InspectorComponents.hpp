// The inspector module's registration: it adds no component types of its own, and registers
// the modules whose components it edits.
#pragma once

namespace sc {

class TypeRegistry;

void RegisterInspectorComponents(TypeRegistry& types);

} // namespace sc
