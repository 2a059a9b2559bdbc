// UI layout, drawing, ray casts and clicks.
#include "platform/ui/UiSystem.hpp"

#include "platform/core/SceneObject.hpp"
#include "platform/render/Camera.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/Canvas.hpp"
#include "platform/ui/Graphic.hpp"

#include <algorithm>

namespace sc {

namespace {

UiPlacement PlacementOf(const SceneObject& g) {
    UiPlacement p;
    if (const auto* rt = g.Get<UiRect>()) {
        p.anchorMin = rt->anchorMin;
        p.anchorMax = rt->anchorMax;
        p.pivot = rt->pivot;
        p.size = rt->size;
    } else {
        // Without a rectangle of its own an element fills its parent.
        p.anchorMin = {0, 0};
        // Anchors 0 to 1 with no extra size give the parent's box; the pivot stays at the centre,
        // so a local offset or scale still moves or shrinks it.
        p.anchorMax = {1, 1};
        p.size = {0, 0};
    }
    Vec3 lp = g.transform().localPosition(), ls = g.transform().localScale();
    p.offset = {lp.x, lp.y};
    p.scale = {ls.x, ls.y};
    return p;
}

// Appends the graphics of g and its subtree, parents before children, so later nodes lie on top.
// alpha and blocks are passed by value: a group changes its own object and what is below it, not
// its siblings.
void Walk(const SceneObject& g, const PixelRect& rect, Vec2 unit, float alpha, bool blocks,
          std::vector<UiSystem::Node>& nodes) {
    if (const auto* group = g.Get<CanvasGroup>()) {
        // Nested groups multiply: 0.5 inside 0.5 draws at 0.25.
        alpha *= group->alpha();
        blocks = blocks && group->blocksPointer();
    }
    for (const auto& c : g.components()) {
        if (c->IsDestroyed() || !c->enabled()) continue;
        if (auto* gr = dynamic_cast<Graphic*>(c.get()))
            nodes.push_back({gr, rect, alpha, unit.y, blocks && gr->pointerTarget()});
    }
    for (const auto& child : g.children()) {
        if (!child->activeFlag()) continue;
        UiPlacement p = PlacementOf(*child);
        // PlaceRect gets the parent's unit because it applies p.scale itself; only the child's
        // contents get the scaled unit. With unit 2 and scale 0.5, a size of 100 becomes 100
        // pixels, and the child's own contents use unit 1.
        Walk(*child, PlaceRect(rect, p, unit), {unit.x * p.scale.x, unit.y * p.scale.y}, alpha, blocks,
             nodes);
    }
}

bool UnderScreenCanvas(const SceneObject& g) {
    const Canvas* c = g.GetAbove<Canvas>();
    return c && c->placement() == CanvasPlacement::Screen;
}

// Nearest enabled button on g or above it, so a hit on a button's label or icon counts as the
// button. A disabled button is passed over in favour of one further up.
Button* ButtonOf(SceneObject* g) {
    for (; g; g = g->parentObject())
        if (auto* b = g->Get<Button>(); b && b->enabled()) return b;
    return nullptr;
}

// One non-interactable group on the way to the root is enough to refuse; an inner group cannot
// switch input back on.
bool GroupsInteractable(const SceneObject& g) {
    for (const SceneObject* p = &g; p; p = p->parentObject())
        if (const auto* group = p->Get<CanvasGroup>(); group && !group->interactable()) return false;
    return true;
}

Rgba Faded(Rgba c, float alpha) {
    return {c.r, c.g, c.b, c.a * alpha};
}

} // namespace

void UiSystem::OnAttached() {
    RenderSystem::Of(runner()).contributors.push_back(this);
}

UiSystem& UiSystem::Get() {
    return Of(Runner::Current());
}

UiSystem* UiSystem::Find() {
    return FindIn(Runner::CurrentOrNull());
}

UiSystem& UiSystem::Of(Runner& runner) {
    return runner.System<UiSystem>();
}

UiSystem* UiSystem::FindIn(Runner* runner) {
    return runner ? runner->FindSystem<UiSystem>() : nullptr;
}

// Refills nodes with the graphics of all screen canvases in draw order, back to front. Both
// drawing and ray casts go through it, so what is hit matches what was laid out.
void UiSystem::Layout(Vec2 screenSize, std::vector<Node>& nodes) {
    nodes.clear();
    sorted_.clear();
    for (Canvas* c : canvases) {
        if (c->placement() != CanvasPlacement::Screen) continue;
        // A canvas inside another is laid out as part of the outer one.
        SceneObject& g = c->sceneObject();
        // Walk treats the inner canvas as an ordinary object, so its own draw order and scale
        // factor play no part.
        if (g.parentObject() && g.parentObject()->GetAbove<Canvas>()) continue;
        sorted_.push_back(c);
    }
    // Insertion sort: stable, allocation-free, and there are only a few canvases.
    for (std::size_t i = 1; i < sorted_.size(); ++i)
        for (std::size_t j = i; j > 0 && sorted_[j - 1]->drawOrder() > sorted_[j]->drawOrder(); --j)
            std::swap(sorted_[j - 1], sorted_[j]);
    for (Canvas* c : sorted_) {
        // A 1080 x 1920 design on a 2160 x 1920 screen at weight 0.5 gives about 1.41 pixels per
        // unit.
        float k = c->ScaleFactor(screenSize);
        Walk(c->sceneObject(), PixelRect{{0, 0}, screenSize}, {k, k}, 1.0f, true, nodes);
    }
}

void UiSystem::RayCastAll(Vec2 screenPosition, Vec2 screenSize, std::vector<SceneObject*>& out) {
    out.clear();
    Layout(screenSize, nodes_);
    // Nodes run back to front, so the reverse walk puts the top-most hit first; callers rely on
    // hits_.front().
    for (auto it = nodes_.rbegin(); it != nodes_.rend(); ++it)
        if (it->raycast && it->rect.Contains(screenPosition)) out.push_back(&it->graphic->sceneObject());
}

void UiSystem::AfterInput() {
    Runner* r = Runner::CurrentOrNull();
    if (!r || !r->input.RawPointerPressed(0)) return;
    // A press on a button is the button's: the game under it never takes it for an aim.
    RayCastAll(r->input.pointerPosition(), Screen::size(), hits_);
    Button* b = hits_.empty() ? nullptr : ButtonOf(hits_.front());
    // The same conditions as for a click: a press on a button that would not react stays
    // unclaimed.
    if (b && b->interactable() && b->IsLive() && GroupsInteractable(b->sceneObject()))
        r->input.ClaimPointer(0);
}

void UiSystem::OnUpdate(float) {
    Runner* r = &runner();
    const InputState& in = r->input;
    // The UI reads the pointer as it is, claims and all.
    bool down = in.RawPointerPressed(0), up = in.RawPointerReleased(0);
    // Only the top-most hit counts, so a pointer target outside the button that covers it also
    // shields it. Each call lays the UI out again and overwrites nodes_ and hits_.
    auto topButton = [&]() -> Button* {
        RayCastAll(in.pointerPosition(), Screen::size(), hits_);
        return hits_.empty() ? nullptr : ButtonOf(hits_.front());
    };
    // A press away from buttons stores null, which also drops an older press. Press and release in
    // one frame still click, since the release below reads what is set here.
    if (down) pressed_ = topButton();
    // Drawn pressed while held down over it; dragged off, it lets go until the pointer is back.
    Button* held = pressed_.Get();
    // The cheap tests come first, so no ray cast is made unless a button is held. The release
    // frame already drops the look.
    if (held && !up && in.RawPointerHeld(0) && topButton() == held)
        shownPressed_ = held;
    else
        shownPressed_.Reset();
    if (!down && !up) return;
    if (up) {
        Button* b = pressed_.Get();
        // Cleared before the checks and the callback, so the press is over whichever way this
        // ends.
        pressed_.Reset();
        if (!b || topButton() != b) return;
        // Tested at release, because the button or a group may have been switched off since the
        // press.
        if (!b->interactable() || !b->IsLive() || !GroupsInteractable(b->sceneObject())) return;
        try {
            b->onClick.Raise();
        } catch (...) {
            r->ReportHookError(b, "onClick", std::current_exception());
        }
    }
}

void UiSystem::Contribute(RenderFrame& frame, Vec2 screenSize) {
    Layout(screenSize, nodes_);
    RenderSystem& rs = RenderSystem::Of(runner());
    // The pressed look: everything under the held button shrinks about the button's centre.
    Button* pressed = shownPressed_.Get();
    SceneObject* pressedObject = pressed ? &pressed->sceneObject() : nullptr;
    Vec2 pressedCentre;
    bool pressedPlaced = false;
    // The button's rectangle is taken from a graphic on its own object. If that object has none in
    // the layout, pressedPlaced stays false and nothing is drawn pressed.
    for (const Node& n : nodes_)
        if (pressedObject && &n.graphic->sceneObject() == pressedObject) {
            pressedCentre = (n.rect.min + n.rect.max) * 0.5f;
            pressedPlaced = true;
            break;
        }
    auto underPressed = [&](const SceneObject& g) {
        if (!pressedPlaced) return false;
        for (const SceneObject* p = &g; p; p = p->parentObject())
            if (p == pressedObject) return true;
        return false;
    };
    // Each node is copied, so shrinking it leaves nodes_ as laid out.
    for (Node n : nodes_) {
        float textScale = 1.0f;
        Rgba tint = Rgba::White();
        if (underPressed(n.graphic->sceneObject())) {
            const float k = pressed->pressedScale();
            // With the centre at 200 and k 0.94, an edge at 100 moves to 106 and one at 300 to
            // 294.
            n.rect.min = pressedCentre + (n.rect.min - pressedCentre) * k;
            n.rect.max = pressedCentre + (n.rect.max - pressedCentre) * k;
            textScale = k;
            tint = pressed->pressedTint();
        }
        auto tinted = [&](Rgba c) { return Rgba{c.r * tint.r, c.g * tint.g, c.b * tint.b, c.a * tint.a}; };
        if (auto* img = dynamic_cast<Image*>(n.graphic)) {
            UiItem item;
            item.min = n.rect.min;
            item.max = n.rect.max;
            item.color = Faded(tinted(img->color()), n.alpha);
            item.cornerRadius = img->cornerRadius() * n.pixelScale * textScale;
            item.texture = rs.ResolveTexture(img->sprite(), nullptr);
            item.filled = img->mode() == ImageMode::Fill;
            item.fillDirection = img->fillDirection();
            item.fillAmount = img->fillAmount();
            // A fully transparent image is not drawn but can still be hit, since the layout does
            // not look at colour.
            if (item.color.a > 0) frame.ui.push_back(item);
        } else if (auto* txt = dynamic_cast<Label*>(n.graphic)) {
            UiItem item;
            item.kind = UiItem::Kind::Text;
            item.min = n.rect.min;
            item.max = n.rect.max;
            item.color = Faded(tinted(txt->color()), n.alpha);
            item.fontSize = txt->fontSize() * n.pixelScale * textScale;
            item.anchor = txt->alignment();
            item.outlineColor = Faded(tinted(txt->outlineColor()), n.alpha);
            // A fraction of the line height, so it needs no pixel scale of its own.
            item.outlineWidth = txt->outlineWidth();
            // A label scaled to nothing (a banner between entries) draws nothing.
            if (item.color.a <= 0 || item.fontSize < 0.5f || txt->text().empty()) continue;
            item.text = frame.AddString(txt->text());
            frame.ui.push_back(item);
        }
    }
    for (Label* t : labels) {
        SceneObject& g = t->sceneObject();
        // Labels under a screen canvas were handled with the nodes above; drawing them here would
        // show them twice.
        if (UnderScreenCanvas(g) || t->text().empty()) continue;
        const Transform& tr = g.transform();
        TextItem item;
        item.world = Mat4::TRS(tr.position(), tr.rotation(), tr.worldScale());
        if (const auto* rt = g.Get<UiRect>()) {
            // The rectangle is in local units with the pivot at the origin: width 200 and pivot
            // 0.25 span -50 to 150. The world matrix applies the scale, so the font size stays
            // unscaled too.
            item.rectMin = {-rt->size.x * rt->pivot.x, -rt->size.y * rt->pivot.y};
            item.rectMax = {rt->size.x * (1 - rt->pivot.x), rt->size.y * (1 - rt->pivot.y)};
        }
        item.fontSize = t->fontSize();
        item.anchor = t->alignment();
        // Canvas-group alpha and the pressed tint are not applied to world labels.
        item.color = t->color();
        item.outlineColor = t->outlineColor();
        item.outlineWidth = t->outlineWidth();
        item.text = frame.AddString(t->text());
        frame.worldTexts.push_back(item);
    }
}

// Top-most first, for the current runner and screen size; the result is the caller's own copy of
// the list.
std::vector<SceneObject*> UiRayCastAll(Vec2 screenPosition) {
    std::vector<SceneObject*> out;
    UiSystem::Get().RayCastAll(screenPosition, Screen::size(), out);
    return out;
}

} // namespace sc
