// One libFuzzer program per target: SC_FUZZ_TARGET names the function of FuzzTargets.hpp
// (the fuzz preset builds this file once for each). The scene-file fuzzer (SC_FUZZ_GRAMMAR)
// takes every other turn with a mutation that knows the scene grammar, so that its inputs
// reach the builder and not only the parser.
#include "fuzz/FuzzTargets.hpp"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    sc::fuzz::SetUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    sc::fuzz::SC_FUZZ_TARGET(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}

#ifdef SC_FUZZ_GRAMMAR
extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t maxSize);

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t maxSize,
                                               unsigned int seed) {
    if (seed % 2 == 0) {
        const std::string out =
            sc::fuzz::MutateSceneInput(std::string_view(reinterpret_cast<const char*>(data), size), seed / 2);
        if (!out.empty() && out.size() <= maxSize) {
            std::memcpy(data, out.data(), out.size());
            return out.size();
        }
    }
    return LLVMFuzzerMutate(data, size, maxSize);
}
#endif
