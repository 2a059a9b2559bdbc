#include "Scripts/ThrowHints.hpp"

#include "Scripts/Cube.hpp"
#include "Scripts/PreviewThrow.hpp"
#include "platform/core/Runner.hpp"
#include "platform/render/Camera.hpp"
#include "platform/render/FontAtlas.hpp"
#include "platform/render/Renderers.hpp"
#include "platform/ui/Canvas.hpp"
#include "prediction/PredictionSystem.hpp"

#include <cmath>
#include <cstdio>

namespace sc {

void ThrowHints::Reflect(TypeBuilder<ThrowHints>& t) {
    t.Field("_shooter", &ThrowHints::_shooter)
        .Field("marker", &ThrowHints::marker)
        .Field("timeLabel", &ThrowHints::timeLabel)
        .Field("markerRadius", &ThrowHints::markerRadius)
        .Field("highlight", &ThrowHints::highlight)
        .Field("highlightAmount", &ThrowHints::highlightAmount);
}

void ThrowHints::Start() {
    if (!_shooter) _shooter = Runner::Current().FindFirstActive<ProjectileShooter3D>();
    Hide();
    PredictionSystem::OnSimulate() += {this, &ThrowHints::Refresh};
    subscribed_ = true;
}

void ThrowHints::OnDestroyed() {
    if (subscribed_) PredictionSystem::OnSimulate() -= {this, &ThrowHints::Refresh};
    subscribed_ = false;
    Light(nullptr);
}

void ThrowHints::AfterUpdate() {
    // The throw wipes the path: the hints go with it.
    const LineRenderer* line = _shooter->prediction.Line();
    if (!line || line->pointCount() == 0) Hide();
}

void ThrowHints::Refresh(int /*iterations*/) {
    const ProjectileShooter3D& shooter = *_shooter;
    const PredictionTimeline* path = shooter.Timeline().get();
    if (!path || !PredictionSystem::Record::Prefabs::IsRegistered(shooter.Timeline())) return;
    const int lead = shooter.LeadSteps();
    const float start = lead > 0 && path->Count() >= lead ? (*path)[std::size_t(lead - 1)].Time() : 0.0f;
    contactTime_ = -1;
    for (int i = lead; i < path->Count(); ++i) {
        const PredictionCoordinate& c = (*path)[std::size_t(i)];
        // The ground the cube slides on is met at once and all along: what counts is the first
        // thing in its way (a wall, a gate, a solid cube), met from the side.
        if (!c.HasContact() || c.Contact().normal.y > 0.7f) continue;
        contactPoint_ = c.Contact().point;
        contactNormal_ = c.Contact().normal;
        contactTime_ = c.Time() - start;
        break;
    }
    if (SceneObject* m = marker.Get()) {
        m->SetActive(contactTime_ >= 0);
        if (contactTime_ >= 0) {
            // Lifted off the surface a little, so that it is not lost in it.
            const Vec3 up = std::fabs(contactNormal_.y) > 0.9f ? Vec3{0, 0, 1} : Vec3::Up();
            m->transform().SetPose(contactPoint_ + contactNormal_ * 0.02f,
                                   Quat::LookRotation(contactNormal_, up));
        }
    }
    if (Label* label = timeLabel.Get()) {
        char text[16] = "";
        if (contactTime_ >= 0) std::snprintf(text, sizeof text, "%.2f s", static_cast<double>(contactTime_));
        // Shown only where it reads whole, beside the marker; else not at all.
        if (contactTime_ < 0 || !PlaceTime(*label, text)) text[0] = '\0';
        if (label->text() != text) label->SetText(text);
    }
    Light(PreviewThrow::LastOutcome().firstAbsorbed.Get());
}

bool ThrowHints::PlaceTime(Label& label, const char* text) const {
    const Camera* camera = Camera::Primary();
    const Canvas* canvas = label.sceneObject().GetAbove<Canvas>();
    if (!camera || !canvas || canvas->placement() != CanvasPlacement::Screen) return false;
    const Vec3 at = camera->WorldToScreen(contactPoint_);
    if (at.z <= 0) return false;
    // The text's size on the screen, as the font lays it out, and the marker's, from its
    // radius in the world.
    const float k = canvas->ScaleFactor(Screen::size());
    const Vec2 block = FontAtlas::Of(runner()).Measure(text, label.fontSize() * k);
    const float wide = block.x, tall = block.y;
    const Vec3 rim = camera->WorldToScreen(contactPoint_ + camera->transform().right() * markerRadius);
    const float r = std::fabs(rim.x - at.x);
    const float gap = 0.25f * tall;
    // Inside the camera's part of the screen, clear of its edges.
    const Vec2 size = Screen::size();
    const Vec2 lo{camera->viewportMin().x * size.x + gap, camera->viewportMin().y * size.y + gap};
    const Vec2 hi{camera->viewportMax().x * size.x - gap, camera->viewportMax().y * size.y - gap};
    const Vec2 beside[] = {
        {r + gap + wide * 0.5f, 0}, {-(r + gap + wide * 0.5f), 0}, {0, r + gap + tall * 0.5f}};
    for (const Vec2 offset : beside) {
        const Vec2 c{at.x + offset.x, at.y + offset.y};
        if (c.x - wide * 0.5f < lo.x || c.x + wide * 0.5f > hi.x || c.y - tall * 0.5f < lo.y ||
            c.y + tall * 0.5f > hi.y)
            continue;
        label.transform().SetLocalPosition({c.x / k, c.y / k, 0});
        // Its rectangle is the text's: what the screen shows of it is what was placed.
        if (UiRect* rect = label.Get<UiRect>()) rect->size = {wide / k, tall / k};
        return true;
    }
    return false;
}

void ThrowHints::Light(Cube* cube) {
    if (lit_.Get() == cube) return;
    if (Cube* old = lit_.Get())
        if (MeshRenderer* r = old->Get<MeshRenderer>()) r->material().SetColor(litColor_);
    lit_ = cube;
    if (!cube) return;
    MeshRenderer* r = cube->Get<MeshRenderer>();
    if (!r) {
        lit_ = nullptr;
        return;
    }
    litColor_ = r->MaterialColor();
    r->material().SetColor(Rgba::Lerp(litColor_, highlight, highlightAmount));
}

void ThrowHints::Hide() {
    if (SceneObject* m = marker.Get(); m && m->activeFlag()) m->SetActive(false);
    if (Label* label = timeLabel.Get(); label && !label->text().empty()) label->SetText("");
    contactTime_ = -1;
    Light(nullptr);
}

} // namespace sc
