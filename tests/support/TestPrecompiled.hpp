// The headers that most test files include, precompiled once for every test program
// (tests/CMakeLists.txt): the test framework, the standard library's common parts and the
// engine's core. Parsing them was a fifth of each test file's compile.
#pragma once

#include "platform/core/Runner.hpp"
#include "platform/core/SceneObject.hpp"
#include "platform/physics/Physics.hpp"
#include "platform/render/Camera.hpp"
#include "platform/render/Renderers.hpp"
#include "tests/support/TestWorlds.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>
