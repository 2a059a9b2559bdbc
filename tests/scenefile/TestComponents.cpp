#include "TestComponents.hpp"

namespace sc {
template <>
const EnumInfo& EnumInfoOf<test::Mood>() {
    static const EnumInfo info{{{"Calm", 0}, {"Angry", 5}}};
    return info;
}
} // namespace sc

namespace sc::test {
SC_REGISTER_COMPONENT(Probe)
SC_REGISTER_COMPONENT(Zoo)
SC_REGISTER_COMPONENT(Labelled)
SC_REGISTER_ASSET(TestMaterial)
} // namespace sc::test
