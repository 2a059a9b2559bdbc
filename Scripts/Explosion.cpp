#include "Scripts/Explosion.hpp"

#include "Scripts/Cube.hpp"
#include "Scripts/LevelSystem.hpp"
#include "Scripts/Player.hpp"
#include "Scripts/Support.hpp"
#include "platform/audio/Sound.hpp"
#include "platform/core/Random.hpp"
#include "platform/core/Scene.hpp"

#include <string>

namespace sc {

void Explosion::Reflect(TypeBuilder<Explosion>& t) {
    t.Field("_player", &Explosion::_player)
        .Field("_cubeForFixBag", &Explosion::_cubeForFixBag)
        .Field("_pivotRoot", &Explosion::_pivotRoot)
        .Field("_explosionForceMin", &Explosion::_explosionForceMin)
        .Field("_explosionForceMax", &Explosion::_explosionForceMax)
        .Field("_explosionDelta", &Explosion::_explosionDelta)
        .Field("_explossionItem", &Explosion::_explossionItem)
        .Field("meshRenderers", &Explosion::meshRenderers);
    t.Method("ExplosionStart", &Explosion::ExplosionStart);
}

void Explosion::ExplosionStart() {
    // A fault in the scene data ends the burst with an error line naming this behaviour; the
    // reload still follows, so the attempt never hangs on a cube that is gone.
    Sound::Play(SoundCue::Explosion);
    RunToCompletion(*this, "ExplosionStart", [this] { Burst(); });
    ReloadLater();
}

void Explosion::Burst() {
    const Rgba color = _player->myColor->MaterialColor();
    for (auto& r : meshRenderers)
        if (MeshRenderer* m = r.Get()) m->material().SetColor(color);

    transform().SetParent(nullptr, true);
    transform().SetLocalScale({0.8f, 0.8f, 0.8f});
    sceneObject().SetActive(true);

    const Vec3 centre = _pivotRoot->position();
    for (std::size_t i = 0; i < _explossionItem.size(); ++i) {
        // A piece without its renderer still flies; the scene is told what is missing.
        MeshRenderer* m = i < meshRenderers.size() ? meshRenderers[i].Get() : nullptr;
        if (m)
            m->sharedMaterial()->SetColor(color);
        else
            DevLog::Error(Describe(*this) + ": meshRenderers[" + std::to_string(i) +
                          "] is missing for piece " + std::to_string(i));
        Body* piece = _explossionItem[i].Get();
        if (!piece) {
            DevLog::Error(Describe(*this) + ": _explossionItem[" + std::to_string(i) + "] is not set");
            continue;
        }
        piece->SetKinematic(false);
        const float force = Random::Range(_explosionForceMin, _explosionForceMax);
        piece->ApplyExplosion(force, centre, _explosionDelta, 0.0f, ForceMode::Force);
    }
}

Task Explosion::ReloadLater() {
    co_await Delay{2000};
    LoadLevelOrLoader(Scenes::Active().buildIndex());
}

} // namespace sc
