// The inputs that once found a fault (fuzz/regressions/<target>/): each goes through the
// target its fuzzer calls and must come back as a refusal or a load, never a crash, another
// exception or a sanitizer report.
#include "fuzz/FuzzTargets.hpp"

#include "app/GameComponents.hpp"
#include "tests/support/TestMain.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

namespace sc {

void RegisterProgramComponents(TypeRegistry& types) {
    RegisterGameComponents(types);
}

namespace {

namespace fs = std::filesystem;

TEST(FuzzRegressions, EveryKeptInputIsHandled) {
    fuzz::SetUp();
    const std::pair<const char*, std::function<void(std::string_view)>> targets[] = {
        {"scene_file", fuzz::SceneFile},
        {"build_list", fuzz::BuildList},
        {"input_script", fuzz::InputScript},
        {"prefs", fuzz::Prefs},
    };
    int inputs = 0;
    for (auto& [name, target] : targets) {
        const fs::path dir = fs::path(SC_SOURCE_DIR) / "fuzz" / "regressions" / name;
        ASSERT_TRUE(fs::is_directory(dir)) << dir;
        for (auto& entry : fs::directory_iterator(dir)) {
            SCOPED_TRACE(entry.path().string());
            std::ifstream in(entry.path(), std::ios::binary);
            std::stringstream text;
            text << in.rdbuf();
            EXPECT_NO_THROW(target(text.str()));
            ++inputs;
        }
    }
    EXPECT_GT(inputs, 0);
}

} // namespace
} // namespace sc
