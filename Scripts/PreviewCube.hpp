// A numbered cube as the throw preview sees it. It sits beside Cube on a numbered cube whose
// parent carries a PredictionObject, and keeps on the cube's clone the absorption rule: the
// previewed throw (PreviewThrow) absorbs the clone while it carries the cube's number, which
// opens the clone of the next number's gate and makes the throw grow; of another number, the
// throw turns the clone solid itself. On the game's cube it does nothing.
#pragma once

#include "platform/core/SceneObject.hpp"
#include "platform/physics/Physics.hpp"
#include "prediction/Objects/IPredictionPersistantObject.hpp"

namespace sc {

class Cube;

class PreviewCube : public Behaviour, public IPredictionPersistantObject {
    SC_COMPONENT(PreviewCube, Behaviour)
public:
    static void Reflect(TypeBuilder<PreviewCube>& t);

    /// The cube's number, taken from its Cube when it is made.
    int number = 0;
    /// False when the cube's colour list cannot colour the player after it: the game's cube
    /// refuses that absorption, and so does the preview.
    bool absorbable = false;

    void OnCreate() override;
    void OnTriggerEntry(Collider& other) override;

private:
    /// The game's Cube that this clone mirrors.
    Cube* GameCube() const;
    void OpenNextGate() const;

    bool inPreview_ = false;
};

} // namespace sc
