// The selected object: the one scene object a design tool (the inspector) points at, and the
// one whose "when selected" debug markers the debug overlay draws. The running engine owns it
// as one of its systems, so two runners never share a selection.
//
// The selection is a handle: once the object is destroyed it reads as nothing selected.
// Depends on nothing but the object model (in the .cpp).
#pragma once

namespace sc {

class SceneObject;

class Selection {
public:
    /// Selects `object` in the running engine, replacing any earlier selection.
    static void Set(SceneObject& object);
    /// Selects nothing.
    static void Clear();
    /// The selected object, or null when none is selected, it has been destroyed, or no
    /// engine runs.
    static SceneObject* Selected();
    static bool IsSelected(const SceneObject& object) { return Selected() == &object; }
};

} // namespace sc
