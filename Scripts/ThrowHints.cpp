#include "Scripts/ThrowHints.hpp"

#include "Scripts/Cube.hpp"
#include "Scripts/PreviewThrow.hpp"
#include "platform/core/Runner.hpp"
#include "platform/render/Camera.hpp"
#include "platform/render/Renderers.hpp"
#include "prediction/PredictionSystem.hpp"

#include <cmath>
#include <cstdio>

namespace sc {

void ThrowHints::Reflect(TypeBuilder<ThrowHints>& t) {
    t.Field("_shooter", &ThrowHints::_shooter)
        .Field("marker", &ThrowHints::marker)
        .Field("timeLabel", &ThrowHints::timeLabel)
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
        if (label->text() != text) label->SetText(text);
        if (contactTime_ >= 0) {
            Transform& t = label->transform();
            t.SetPosition(contactPoint_ + Vec3{0, 0.9f, 0});
            if (const Camera* camera = Camera::Primary()) t.SetRotation(camera->transform().rotation());
        }
    }
    Light(PreviewThrow::LastOutcome().firstAbsorbed.Get());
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
