/*
 * Sets up a numbered cube from its scene data and lets the player's cube absorb it. Start looks up
 * the level's helpers, then paints, numbers and scales the cube. When a collider enters the
 * trigger, Absorb makes its checks before changing anything, then opens a gate, raises the
 * player's number, hands over the next colour and switches the cube's parent off. The cube's
 * number drives all of this: number n has its own colour at entry n - 1 of the list and the
 * player's next colour at entry n.
 */
#include "Scripts/Cube.hpp"

#include "Scripts/Player.hpp"
#include "Scripts/Support.hpp"
#include "platform/core/Runner.hpp"

#include <stdexcept>
#include <string>

namespace sc {

void Cube::Reflect(TypeBuilder<Cube>& t) {
    t.Field("_visualRadius", &Cube::_visualRadius)
        .Field("_speedUpdate", &Cube::_speedUpdate)
        .Field("_meshRenderer", &Cube::_meshRenderer)
        .Runtime("boxCollider", &Cube::boxCollider)
        .Field("parentChild", &Cube::parentChild)
        .Field("cubeTypes", &Cube::cubeTypes)
        .Field("sideofCube", &Cube::sideofCube)
        .Field("colorsList", &Cube::colorsList)
        .Field("effect", &Cube::effect)
        .Field("effectTime", &Cube::effectTime)
        .Field("levelSystem", &Cube::levelSystem)
        .Runtime("_startpos", &Cube::_startpos)
        .Runtime("_nextLevel", &Cube::_nextLevel)
        .Runtime("_movements", &Cube::_movements)
        .Runtime("_finished", &Cube::_finished)
        .Runtime("select", &Cube::select)
        .Runtime("selectedCorroutine", &Cube::selectedCorroutine);
    t.Method("UpdateColor", &Cube::UpdateColor)
        .Method("UpdateNumber", &Cube::UpdateNumber)
        .Method("EnabledSelect", &Cube::EnabledSelect);
}

void Cube::Start() {
    Runner& runner = Runner::Current();
    _movements = runner.FindFirstActive<Movements>();
    _nextLevel = runner.FindFirstActive<NextLevel>();
    // Absorb opens the gate through this reference, so a Finished has to be active in the scene by
    // the time the cube starts.
    _finished = runner.FindFirstActive<Finished>();
    boxCollider = Get<BoxCollider>();
    UpdateColor();
    // The designer's parent scale is the base of number 1; each higher number is bigger.
    Transform& parent = RequireParent(*this);
    // Number 1 adds nothing and number 4 adds 0.66 to each axis, so a parent at scale 1 ends at
    // 1.66. The growth is added to the current scale, so running this twice would enlarge the cube
    // twice.
    const float grow = static_cast<float>(cubeTypes.Value - 1) * 0.22f;
    parent.SetLocalScale(parent.localScale() + Vec3{grow, grow, grow});
    _startpos = transform().position();
}

// A number without a colour is logged and leaves the material as it was, but the faces still get
// their digits. Number 0 gives index -1, which HasColor rejects before the cast to an unsigned
// index.
void Cube::UpdateColor() {
    const int index = cubeTypes.Value - 1;
    if (HasColor(index)) {
        _meshRenderer->material().SetColor(colorsList[static_cast<std::size_t>(index)]);
    } else {
        DevLog::Error(Describe(*this) + ": no colour for number " + std::to_string(cubeTypes.Value) +
                      " (colorsList holds " + std::to_string(colorsList.size()) + ")");
    }
    DevLog::Line("was :" + _meshRenderer->sceneObject().name());
    UpdateNumber();
}

Rgba Cube::GetColorPlayer() const {
    const int index = cubeTypes.Value;
    // Absorb tests this same index before it calls here, so the throw is for other callers.
    if (!HasColor(index))
        throw std::out_of_range(Describe(*this) + ": no colour for number " + std::to_string(index + 1) +
                                " (colorsList holds " + std::to_string(colorsList.size()) + ")");
    return colorsList[static_cast<std::size_t>(index)];
}

// Not const, because a renderer found below the cube is kept for later calls.
Rgba Cube::GetMycolor() {
    if (!_meshRenderer) _meshRenderer = sceneObject().GetBelow<MeshRenderer>();
    return _meshRenderer->MaterialColor();
}

void Cube::UpdateNumber() {
    const std::string digits = std::to_string(cubeTypes.Value);
    for (auto& label : sideofCube)
        label->SetText(digits);
}

void Cube::OnTriggerEntry(Collider& other) {
    RunToCompletion(*this, "OnTriggerEntry", [&] { Absorb(other); });
}

void Cube::Absorb(Collider& other) {
    Player* player = other.sceneObject().Get<Player>();
    // A player's cube taken out of play in the same step (an enemy) absorbs nothing.
    if (!player || !player->sceneObject().activeInTree()) return;
    // Another number: the player's own trigger step makes this cube solid.
    if (player->Myindex != cubeTypes.Value) return;
    // Checked before anything changes: a list too short for the player's next colour would
    // otherwise leave a half-done absorption (gate open and number raised, cube still there).
    if (!HasColor(cubeTypes.Value)) {
        // With three colours, cube 3 finds its own at entry 2 but nothing at entry 3, so it stays
        // in place and the player keeps its number.
        DevLog::Error(Describe(*this) + ": cannot be absorbed, colorsList holds " +
                      std::to_string(colorsList.size()) + " colours and number " +
                      std::to_string(cubeTypes.Value) + " needs " + std::to_string(cubeTypes.Value + 1));
        return;
    }
    Transform& parent = RequireParent(*this);
    // Takes the number just matched, so it has to run before the increment.
    _finished->Active(player->Myindex);
    // CameraFraming::NextCube compares this number with the one it last looked up, so raising it
    // sends the camera on to the next cube.
    player->Myindex += 1;
    const Rgba color = GetColorPlayer();
    player->UpdateColor(color, parent.localScale());
    // Detached so that the burst outlives the cube it came from.
    effect->transform().SetParent(nullptr, true);
    effect->Play();
    // Comes after the burst is detached, since everything still under the parent goes inactive
    // with it.
    parent.sceneObject().SetActive(false);
}

Routine Cube::OffSelect() {
    selectedCorroutine = true;
    for (;;) {
        select = true;
        co_await NextFrame{};
        if (select) {
            if (SceneObject* v = _visualRadius.Get()) v->SetActive(false);
            selectedCorroutine = false;
            co_return;
        }
        if (SceneObject* v = _visualRadius.Get()) v->SetActive(true);
        co_await WaitSeconds{_speedUpdate};
    }
}

} // namespace sc
