// Test fixture for the gameplay behaviours: the engine world (tests/support/TestWorlds.hpp)
// holding a small level built from code the way a scene file builds it (components added,
// designer fields set by name through reflection), and pointer input aimed at ground points.
//
// The player's cube: a body with a solid unit box, tagged "Player", carrying Player; its
// visual pivot is a child, so the size pulse's two transforms can be told apart. Numbered
// cubes are trigger boxes under a parent of scale 1 with ten distinct colours each. Gates
// are solid boxes registered with one Finished. The banner is a screen canvas with the
// multiplier label and the level label. Gravity is off on the player's body so that a test
// moves it with a velocity and nothing else.
#pragma once

#include "SceneData.hpp"
#include "Scripts/Cube.hpp"
#include "Scripts/Finish.hpp"
#include "Scripts/Finished.hpp"
#include "Scripts/Movements.hpp"
#include "Scripts/Player.hpp"
#include "Scripts/Uielements.hpp"
#include "platform/core/Runner.hpp"
#include "platform/physics/Physics.hpp"
#include "platform/render/Camera.hpp"
#include "platform/render/ParticleEffect.hpp"
#include "platform/render/Renderers.hpp"
#include "platform/ui/Canvas.hpp"
#include "platform/ui/Graphic.hpp"
#include "tests/support/TestWorlds.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sc::test {

// The fixture rig's launch settings: a force of 10 per unit of strength for one step of 0.02 on
// a mass of 1, a velocity change of 0.2 per unit (the shooter previews the same push).
constexpr float kForce = 10;
constexpr float kValuePool = 10;
constexpr float kMaxForcePool = 30;

/// Colour of number n in the fixture's lists: distinct per entry, alpha 0.5 so that the
/// alpha rules show (the player's material keeps it, its particle colour does not).
inline Rgba NumberColor(int n) {
    return {0.1f * static_cast<float>(n % 10), 1.0f - 0.1f * static_cast<float>(n % 10), 0.25f, 0.5f};
}

inline std::vector<Rgba> Colours(int count) {
    std::vector<Rgba> out;
    for (int i = 1; i <= count; ++i)
        out.push_back(NumberColor(i));
    return out;
}

struct NumberedCube {
    SceneObject* parent = nullptr;
    SceneObject* object = nullptr;
    Cube* cube = nullptr;
    BoxCollider* collider = nullptr;
    MeshRenderer* mesh = nullptr;
    ParticleEffect* effect = nullptr;
    std::vector<Label*> labels;
};

struct Gate {
    SceneObject* object = nullptr;
    Finish* finish = nullptr;
    BoxCollider* collider = nullptr;
    MeshRenderer* mesh = nullptr;
};

class GameplayWorld : public EngineWorld {
protected:
    static constexpr Rgba kPlayerStart{0.9f, 0.9f, 0.9f, 1};
    static constexpr Rgba kGateClosed{0.4f, 0.4f, 0.4f, 1};
    static constexpr Rgba kGateWin{0.2f, 0.9f, 0.3f, 0.8f};

    SceneObject* playerObject = nullptr;
    Player* player = nullptr;
    Body* body = nullptr;
    Transform* pivot = nullptr;
    MeshRenderer* playerMesh = nullptr;
    ParticleEffect* playerEffect = nullptr;
    std::vector<Label*> playerLabels;
    Uielements* banner = nullptr;
    Label* bannerLabel = nullptr;
    Label* levelLabel = nullptr;
    Finished* gates = nullptr;

    std::vector<std::string> bannerTexts{"x2", "x3", "x4"};

    /// Builds the player's cube at `position`, the banner and an empty gate registry.
    void BuildPlayer(Vec3 position = {0, 0.5f, 0}) {
        auto& canvasObject = SceneObject::Create("Canvas");
        canvasObject.Add<Canvas>();
        auto& bannerObject = SceneObject::Create("Banner", &canvasObject.transform());
        bannerLabel = &bannerObject.Add<Label>();
        bannerObject.transform().SetLocalScale({0, 0, 0});
        auto& levelObject = SceneObject::Create("Level", &canvasObject.transform());
        levelLabel = &levelObject.Add<Label>();
        banner = &canvasObject.Add<Uielements>();
        Set(*banner, "_multiplayerText", bannerTexts);
        Set(*banner, "_textMultph", &bannerObject);
        Set(*banner, "_textLevelNumber", &levelObject);

        gates = &SceneObject::Create("Gates").Add<Finished>();

        playerObject = &SceneObject::Create("PlayerCube");
        playerObject->SetTag("Player");
        playerObject->transform().SetPosition(position);
        body = &playerObject->Add<Body>();
        body->SetGravityOn(false);
        body->SetAngularDamping(0);
        body->SetConstraints(BodyConstraints::LockTurn);
        playerObject->Add<BoxCollider>();
        playerMesh = &playerObject->Add<MeshRenderer>();
        playerMesh->material().SetColor(kPlayerStart);
        auto& pivotObject = SceneObject::Create("Pivot", &playerObject->transform());
        pivot = &pivotObject.transform();
        Objects labels;
        for (const char* face : {"Front", "Top"}) {
            auto& l = SceneObject::Create(face, pivot);
            playerLabels.push_back(&l.Add<Label>());
            labels.push_back(&l);
        }
        auto& fx = SceneObject::Create("Effect", &playerObject->transform());
        playerEffect = &fx.Add<ParticleEffect>();

        player = &playerObject->Add<Player>();
        Set(*player, "_uielements", &canvasObject);
        Set(*player, "_pivotPlayer", pivot);
        Set(*player, "sideofCube", labels);
        Set(*player, "effectCollision", &fx);
        Set(*player, "myColor", playerObject);
    }

    /// A numbered cube under its own parent at `position`; `colours` entries in its list.
    NumberedCube AddCube(int number, Vec3 position, int colours = 10, Vec3 parentScale = {1, 1, 1}) {
        NumberedCube c;
        c.parent = &SceneObject::Create("Cube " + std::to_string(number));
        c.parent->transform().SetPosition(position);
        c.parent->transform().SetLocalScale(parentScale);
        c.object = &SceneObject::Create("Cube", &c.parent->transform());
        c.collider = &c.object->Add<BoxCollider>();
        c.collider->SetTrigger(true);
        c.mesh = &c.object->Add<MeshRenderer>();
        Objects labels;
        for (const char* face : {"Front", "Back"}) {
            auto& l = SceneObject::Create(face, &c.object->transform());
            c.labels.push_back(&l.Add<Label>());
            labels.push_back(&l);
        }
        auto& fx = SceneObject::Create("Burst", &c.object->transform());
        c.effect = &fx.Add<ParticleEffect>();
        c.cube = &c.object->Add<Cube>();
        Set(*c.cube, "cubeTypes.Value", number);
        Set(*c.cube, "colorsList", Colours(colours));
        Set(*c.cube, "_meshRenderer", c.object);
        Set(*c.cube, "sideofCube", labels);
        Set(*c.cube, "effect", &fx);
        return c;
    }

    /// A closed gate numbered `countOpen`, appended to the registry.
    Gate AddGate(int countOpen, Vec3 position, Vec3 size = {4, 1, 0.2f}) {
        Gate g;
        g.object = &SceneObject::Create("Gate " + std::to_string(countOpen));
        g.object->transform().SetPosition(position);
        g.collider = &g.object->Add<BoxCollider>();
        g.collider->SetSize(size);
        g.mesh = &g.object->Add<MeshRenderer>();
        g.mesh->material().SetColor(kGateClosed);
        g.finish = &g.object->Add<Finish>();
        Set(*g.finish, "countOpen", countOpen);
        Set(*g.finish, "_colorWin", kGateWin);
        registered_.push_back(g.object);
        Set(*gates, "_finish", registered_);
        return g;
    }

    // The launch rig on the player's cube, and a top-down orthographic camera over the
    // origin (5 units from the screen's centre to its top edge).
    Movements* movements = nullptr;
    ProjectileShooter3D* shooter = nullptr;
    LineRenderer* line = nullptr;
    Camera* camera = nullptr;
    Transform* firePoint = nullptr;
    Transform* holder = nullptr;
    Transform* center = nullptr;
    std::vector<Transform*> dots;
    SceneObject* indicator = nullptr;
    Transform* spinner = nullptr;
    std::shared_ptr<SceneObject> markTemplate, projectileTemplate;

    /// An object outside every scene, as a template file gives one: never awake itself,
    /// copied into the active scene.
    static std::shared_ptr<SceneObject> MakeTemplate(const std::string& name) {
        auto t = std::make_shared<SceneObject>(name);
        t->Attach(std::make_shared<Transform>());
        return t;
    }

    void BuildRig(int dotCount = 4) {
        auto& camObject = SceneObject::Create("Camera");
        camObject.transform().SetPosition({0, 10, 0});
        camObject.transform().SetEuler({90, 0, 0});
        camera = &camObject.Add<Camera>();
        camera->SetPrimary(true);
        camera->SetOrthographic(true);
        camera->SetHalfHeight(5);

        Transform& cube = playerObject->transform();
        auto& fire = SceneObject::Create("FirePoint", &cube);
        firePoint = &fire.transform();
        auto& shooterObject = SceneObject::Create("Shooter", firePoint);
        shooter = &shooterObject.Add<ProjectileShooter3D>();
        line = &SceneObject::Create("PathLine").Add<LineRenderer>();
        projectileTemplate = MakeTemplate("Projectile");
        projectileTemplate->Add<Body>();
        projectileTemplate->Add<BoxCollider>();
        Set(*shooter, "prefab", projectileTemplate.get());
        Set(*shooter, "prediction.line", &line->sceneObject());

        auto& holderObject = SceneObject::Create("Dots", &cube);
        holder = &holderObject.transform();
        center = &SceneObject::Create("Center", holder).transform();
        Objects dotObjects;
        for (int i = 0; i < dotCount; ++i) {
            auto& d = SceneObject::Create("Dot" + std::to_string(i), holder);
            dots.push_back(&d.transform());
            dotObjects.push_back(&d.transform());
        }
        indicator = &SceneObject::Create("Select", &cube);
        indicator->SetActive(false);
        spinner = &SceneObject::Create("Spinner").transform();
        markTemplate = MakeTemplate("Mark");
        markTemplate->Add<SpriteRenderer>();

        auto& rig = SceneObject::Create("Rig", &cube);
        movements = &rig.Add<Movements>();
        Set(*movements, "_pivotPlayer", pivot);
        Set(*movements, "_longRotate", 0.01f);
        Set(*movements, "_objectRoating", spinner);
        Set(*movements, "_selectRaidus", indicator);
        Set(*movements, "firePoint", &fire);
        Set(*movements, "_predictionShooter", shooter);
        Set(*movements, "_centerPointTr", center);
        Set(*movements, "_player", player);
        Set(*movements, "distSpawnTrail", 1000.0f);
        Set(*movements, "_rigidbody", body);
        Set(*movements, "_mycollide", playerObject);
        Set(*movements, "prefab", markTemplate.get());
        Set(*movements, "_force", kForce);
        Set(*movements, "maxforcePool", kMaxForcePool);
        Set(*movements, "valuePool", kValuePool);
        Set(*movements, "dots", dotObjects);
        Set(*movements, "CanvasDots", holder);
    }

    /// Queues a pointer event at the pixel that shows the ground point `world`.
    void Pointer(InputEvent::Type type, Vec3 world) {
        const Vec3 px = camera->WorldToScreen(world);
        runner.input.Push(InputEvent{type, {px.x, px.y}, 0, 0});
    }
    void PressAt(Vec3 world) {
        Pointer(InputEvent::Type::PointerPress, world);
        Step();
    }
    void DragTo(Vec3 world) {
        Pointer(InputEvent::Type::PointerMove, world);
        Step();
    }
    void ReleaseAt(Vec3 world) {
        Pointer(InputEvent::Type::PointerRelease, world);
        Step();
    }

    /// Sends the player's cube along +z at `speed`.
    void Push(float speed = 5.0f) { body->SetVelocity({0, 0, speed}); }

private:
    Objects registered_;
};

} // namespace sc::test
