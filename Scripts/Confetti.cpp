#include "Scripts/Confetti.hpp"

#include "platform/core/Runner.hpp"
#include "platform/ui/Canvas.hpp"
#include "platform/ui/Graphic.hpp"

#include <cmath>
#include <string>

namespace sc {

void Confetti::Reflect(TypeBuilder<Confetti>& t) {
    t.Field("count", &Confetti::count)
        .Field("colors", &Confetti::colors)
        .Field("fallMin", &Confetti::fallMin)
        .Field("fallMax", &Confetti::fallMax)
        .Field("size", &Confetti::size);
}

float Confetti::Unit() {
    rng_ ^= rng_ << 13;
    rng_ ^= rng_ >> 17;
    rng_ ^= rng_ << 5;
    return static_cast<float>(rng_ >> 8) / static_cast<float>(1u << 24);
}

int Confetti::Falling() const {
    int n = 0;
    for (const Strip& s : strips_)
        if (const SceneObject* o = s.object.Get(); o && o->activeFlag()) ++n;
    return n;
}

void Confetti::OnEnabled() {
    // Not here: the strips are objects under this one, and its activation is still walking
    // the objects below it.
    spill_ = true;
}

void Confetti::Spill() {
    // The strips are made once, the first time, and thrown again from then on.
    while (static_cast<int>(strips_.size()) < count) {
        SceneObject& g = SceneObject::Create("Strip " + std::to_string(strips_.size()), &transform());
        UiRect& rect = g.Add<UiRect>();
        rect.anchorMin = rect.anchorMax = {0, 1};
        rect.size = size;
        Image& image = g.Add<Image>();
        image.SetPointerTarget(false);
        if (!colors.empty()) image.SetColor(colors[strips_.size() % colors.size()]);
        strips_.push_back({&g, {}, {}, 0, 0});
    }
    for (Strip& s : strips_) {
        // Spread along the top and up to a screen above it, so that they arrive over a while.
        s.at = {Unit() * area_.x, 40 + Unit() * area_.y * 0.6f};
        s.velocity = {(Unit() - 0.5f) * 160, -(fallMin + Unit() * (fallMax - fallMin))};
        s.flutter = 4 + Unit() * 8;
        s.phase = Unit() * 6.2831853f;
        if (SceneObject* o = s.object.Get()) {
            o->transform().SetLocalPosition({s.at.x, s.at.y, 0});
            o->SetActive(true);
        }
    }
}

void Confetti::Update() {
    if (spill_) {
        spill_ = false;
        Spill();
        return;
    }
    const float dt = Time::realFrameStep();
    for (Strip& s : strips_) {
        SceneObject* o = s.object.Get();
        if (!o || !o->activeFlag()) continue;
        s.phase += s.flutter * dt;
        s.at = s.at + Vec2{s.velocity.x + std::sin(s.phase) * 90, s.velocity.y} * dt;
        o->transform().SetLocalPosition({s.at.x, s.at.y, 0});
        // Turning over as it falls: seen edge on, then flat.
        o->transform().SetLocalScale({std::fabs(std::cos(s.phase)) * 0.9f + 0.1f, 1, 1});
        if (s.at.y < -area_.y - 60) o->SetActive(false);
    }
}

} // namespace sc
