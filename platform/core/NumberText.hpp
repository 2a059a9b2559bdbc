// Floats as the shortest text that reads back as the same float.
#pragma once

#include <string>

namespace sc {

/// The shortest decimal text that reads back as `value`, in std::to_chars's plain form: "0.3"
/// for 0.3f (not "0.30000001192092896"), "1e+20", "1e-04", "-0", "inf", "-inf", "nan".
std::string ShortestFloatText(float value);

/// The same text made without std::to_chars, which the browser build's standard library lacks
/// for floats; ShortestFloatText uses it there. Public so that a test holds the two alike.
std::string ShortestFloatTextWithoutToChars(float value);

} // namespace sc
