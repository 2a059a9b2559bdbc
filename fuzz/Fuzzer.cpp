// One libFuzzer program per target: SC_FUZZ_TARGET names the function of FuzzTargets.hpp
// (the fuzz preset builds this file once for each).
#include "fuzz/FuzzTargets.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    sc::fuzz::SetUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    sc::fuzz::SC_FUZZ_TARGET(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
