// Marker of components that survive on prediction clones.
#pragma once

namespace sc {

/// A component class that also derives from this interface is kept when a clone is stripped,
/// whatever its type. It has no operations; it is polymorphic only so that the clone maker can
/// recognise it on any component.
class IPredictionPersistantObject {
public:
    virtual ~IPredictionPersistantObject() = default;

protected:
    IPredictionPersistantObject() = default;
    IPredictionPersistantObject(const IPredictionPersistantObject&) = default;
    IPredictionPersistantObject& operator=(const IPredictionPersistantObject&) = default;
};

} // namespace sc
