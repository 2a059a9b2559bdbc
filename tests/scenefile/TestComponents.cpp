/*
 * Supplies the name table for Mood and registers the test components and material after the
 * scene-file ones, so that scene files can name them.
 */
#include "TestComponents.hpp"

#include "platform/scenefile/SceneFileComponents.hpp"
#include "tests/support/TestMain.hpp"

namespace sc {
template <>
const EnumInfo& EnumInfoOf<test::Mood>() {
    static const EnumInfo info{{{"Calm", 0}, {"Angry", 5}}};
    return info;
}

void RegisterProgramComponents(TypeRegistry& types) {
    RegisterSceneFileComponents(types);
    types.Add<test::Probe, test::Zoo, test::Labelled>();
    types.AddAsset<test::TestMaterial>();
}

} // namespace sc
