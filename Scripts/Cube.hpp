// A numbered cube. It shows its number on every face, takes its number's colour from its
// colour list and is scaled by its number. The player's cube absorbs it only while carrying
// the same number: the cube's parent vanishes with a burst, the gate of the next number
// opens, and the player's number rises and takes the colour of the next number.
//
// Numbers are 1-based: colorsList[n - 1] is the colour of number n, so a cube numbered n
// that can be absorbed needs n + 1 colours (its own and the one the player takes).
#pragma once

#include "Scripts/Finished.hpp"
#include "Scripts/LevelSystem.hpp"
#include "Scripts/Movements.hpp"
#include "Scripts/NextLevel.hpp"
#include "platform/core/SceneObject.hpp"
#include "platform/physics/Physics.hpp"
#include "platform/render/ParticleEffect.hpp"
#include "platform/render/Renderers.hpp"
#include "platform/ui/Graphic.hpp"

#include <vector>

namespace sc {

/// A cube's number, stored with the scene.
struct CubeTypeClass {
    int Value = 0; ///< The cube's number, 1 or more.
    int levelColor = 0;

    void Fields(FieldVisitor& v) {
        SC_FIELD(v, Value);
        SC_FIELD(v, levelColor);
    }
};

/// A colour paired with a number, for scene data that lists them together.
struct CubeParameters {
    Rgba color{};
    int Index = 0;

    void Fields(FieldVisitor& v) {
        SC_FIELD(v, color);
        SC_FIELD(v, Index);
    }
};

class Cube : public Behaviour {
    SC_COMPONENT(Cube, Behaviour)
public:
    static void Reflect(TypeBuilder<Cube>& t);

    /// The cube's own box collider (found before the first frame); while it is a trigger the
    /// cube can be absorbed, once solid the player's cube bounces off it.
    Ref<BoxCollider> boxCollider;
    Ref<Transform> parentChild;
    CubeTypeClass cubeTypes;
    std::vector<Ref<Label>> sideofCube;
    /// Colour by number: entry n - 1 is the colour of number n.
    std::vector<Rgba> colorsList;
    /// The burst played when the cube is absorbed; it is detached so it outlives the cube.
    Ref<ParticleEffect> effect;
    float effectTime = 0.5f;
    Ref<LevelSystem> levelSystem;

    int GetIndex() const { return cubeTypes.Value; }
    /// The cube's material colour from its number; the faces show the number.
    void UpdateColor();
    /// The colour the player takes after absorbing this cube: the next number's colour.
    Rgba GetColorPlayer() const;
    /// The cube's material colour (its renderer is looked up when not set).
    Rgba GetMycolor();
    void UpdateNumber();
    void EnabledSelect() {}

    void Start() override;
    void OnTriggerEntry(Collider& other) override;

private:
    Routine OffSelect();
    void Absorb(Collider& other);
    bool HasColor(int index) const {
        return index >= 0 && static_cast<std::size_t>(index) < colorsList.size();
    }

    Ref<SceneObject> _visualRadius;
    float _speedUpdate = 0.5f;
    Ref<MeshRenderer> _meshRenderer;
    Vec3 _startpos{};
    Ref<NextLevel> _nextLevel;
    Ref<Movements> _movements;
    /// The gate registry of the level.
    Ref<Finished> _finished;
    bool select = false;
    bool selectedCorroutine = false;
};

} // namespace sc
