// The translation unit that the test programs' precompiled header is made for
// (TestPrecompiled.hpp); it holds nothing else.
