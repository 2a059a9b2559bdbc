// Tells the player what ended the attempt ("Fell off!", "Boom!") for the beat before the level
// starts over: its panel pops up with the caption, and the HUD buttons that make no sense then
// (the pause) step aside. The level's reload takes it away.
#pragma once

#include "platform/core/SceneObject.hpp"
#include "platform/ui/Graphic.hpp"

#include <string>
#include <vector>

namespace sc {

class FailBanner : public Behaviour {
    SC_COMPONENT(FailBanner, Behaviour)
public:
    static void Reflect(TypeBuilder<FailBanner>& t);

    /// Shown with the caption; inactive until then.
    Ref<SceneObject> panel;
    Ref<Label> caption;
    /// Switched off while the banner shows.
    std::vector<Ref<SceneObject>> hideWhileShown;
    /// Seconds the panel takes to pop up (real time: it pops while the game holds too).
    float popTime = 0.3f;

    /// Shows `what`; a second failure in the beat only changes the caption.
    void Show(const std::string& what);
    bool Showing() const { return showing_; }

    void Update() override;

private:
    bool showing_ = false;
    float shownFor_ = 0;
};

} // namespace sc
