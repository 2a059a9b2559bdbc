/*
 * Sets up GoogleTest, registers the program's component types, then returns the tests' result.
 */
#include "tests/support/TestMain.hpp"

#include "platform/core/Reflect.hpp"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    sc::RegisterProgramComponents(sc::TypeRegistry::Instance());
    return RUN_ALL_TESTS();
}
