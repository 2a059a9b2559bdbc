/*
 * Registers the Recorder component that the included header makes available.
 */
#include "TestBehaviours.hpp"

namespace sc::test {
SC_REGISTER_COMPONENT(Recorder)
}
