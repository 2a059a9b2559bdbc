/*
 * A routine begun at Start compares the object's position with `lastTrailpos` once a frame and,
 * when it is far enough away, has DropMark make a tinted, fading mark. DropMark then stores the
 * mark's position, which restarts the distance count.
 */
#include "Scripts/Trail.hpp"

#include "Scripts/DemoExtension.hpp"
#include "Scripts/Support.hpp"
#include "platform/core/Random.hpp"
#include "platform/render/Renderers.hpp"
#include "platform/tween/RenderTweens.hpp"

namespace sc {

namespace {
/// Seconds of real time from a mark's making to its switch-off.
constexpr float kMarkLife = 10;
/// Seconds of game time of a mark's fade.
constexpr float kMarkFade = 12;
} // namespace

void Trail::Reflect(TypeBuilder<Trail>& t) {
    t.Field("distSpawnTrail", &Trail::distSpawnTrail)
        .Field("prefab", &Trail::prefab)
        .Field("cube", &Trail::cube)
        .Runtime("lastTrailpos", &Trail::lastTrailpos);
}

void Trail::Start() {
    StartRoutine(Linerend());
}

Routine Trail::Linerend() {
    for (;;) {
        const Vec3 here = transform().position();
        // At most one mark a frame, however far the object jumped; a distance of 0 passes even
        // when it stands still.
        if (Vec3::Distance(lastTrailpos, here) >= distSpawnTrail) DropMark(here);
        co_await NextFrame{};
    }
}

void Trail::DropMark(Vec3 at) {
    SceneObject& mark = Spawn(*prefab);
    // Read once per mark: a later colour change of the cube leaves earlier marks as they are.
    const Rgba c = cube->GetMycolor();
    SpriteRenderer& sprite = MustGet<SpriteRenderer>(mark, *this, "the trail mark");
    sprite.SetColor({c.r, c.g, c.b, 1});
    mark.transform().SetPosition(at);
    lastTrailpos = mark.transform().position();
    mark.transform().SetLocalEuler({90, 0, static_cast<float>(Random::Range(0, 180))});
    DemoExtension::Enabled(mark.transform(), kMarkLife);
    TweenColor(sprite, {c.r, c.g, c.b, 0}, kMarkFade);
}

} // namespace sc
