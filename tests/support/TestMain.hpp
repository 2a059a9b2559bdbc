// The main of the test programs whose scenes name component types: it registers them once,
// before any test runs, through the one function each such program defines (a program that
// links the main without defining it does not link).
#pragma once

namespace sc {

class TypeRegistry;

/// Defined by each program that links sc_test_main: registers the modules (and the test
/// components) that its scene files name.
void RegisterProgramComponents(TypeRegistry& types);

} // namespace sc
