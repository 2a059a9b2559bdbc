// A piece of ground that breaks away, as the throw preview sees it. It sits on every piece (the
// template parts/ground_piece.json carries it); the level's LevelDestroed tells each piece its
// place in the falling order when the shattering begins. On a piece's clone, during a run, it
// lets the clone go (dynamic, its collider a trigger) before the step in which the game will let
// the piece go, read from the game's breaker: a throw landing where the ground is about to break
// away is previewed falling through, as the cube will. On the game's piece it does nothing.
#pragma once

#include "platform/core/SceneObject.hpp"
#include "platform/physics/Physics.hpp"
#include "prediction/Objects/IPredictionPersistantObject.hpp"

#include <cstddef>

namespace sc {

class LevelDestroed;

class PreviewGroundPiece : public Behaviour, public IPredictionPersistantObject {
    SC_COMPONENT(PreviewGroundPiece, Behaviour)
public:
    static void Reflect(TypeBuilder<PreviewGroundPiece>& t);

    /// On the game's piece: its breaker and its place in the breaker's falling order.
    void SetOrder(LevelDestroed* breaker, std::size_t index);
    LevelDestroed* Breaker() const { return breaker_.Get(); }
    std::size_t Order() const { return index_; }

    void OnCreate() override;
    void OnPhysicsStep() override;

private:
    /// The game's piece that this clone mirrors, looked up once.
    const PreviewGroundPiece* GamePiece();

    bool inPreview_ = false;
    Ref<LevelDestroed> breaker_{"breaker"};
    std::size_t index_ = 0;
    Ref<PreviewGroundPiece> gamePiece_{"gamePiece"};
    Ref<Body> body_{"body"};
    Ref<MeshCollider> collider_{"collider"};
};

} // namespace sc
