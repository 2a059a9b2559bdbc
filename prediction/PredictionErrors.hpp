// The failures that the prediction module raises. They are exceptions that end the operation
// and reach its caller; each kind has a type of its own, derived from the standard family that
// fits it, so callers can catch either the precise type or the standard base.
#pragma once

#include <stdexcept>
#include <string>

namespace sc {

/// A general failure: "Current Object is Already The Original", "Prediction 3D Already Loaded".
class PredictionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// A bad argument: "Cannot Record A Clone, Please Pass in the Original Object", a duplicate key.
class PredictionArgumentError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

/// A value outside an enumeration's range (a physics mode, a coordinate space). No message.
class PredictionNotImplementedError : public std::logic_error {
public:
    PredictionNotImplementedError() : std::logic_error("") {}
};

} // namespace sc
