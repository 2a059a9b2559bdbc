// The selection lives in an engine system, made on the first Set, so the runner owns it.
#include "platform/core/Selection.hpp"

#include "platform/core/Runner.hpp"
#include "platform/core/SceneObject.hpp"

namespace sc {

namespace {
class SelectionSystem final : public EngineSystem {
public:
    Ref<SceneObject> selected;
};

SelectionSystem* Find() {
    Runner* r = Runner::CurrentOrNull();
    return r ? r->FindSystem<SelectionSystem>() : nullptr;
}
} // namespace

void Selection::Set(SceneObject& object) {
    Runner::Current().System<SelectionSystem>().selected = &object;
}

void Selection::Clear() {
    if (SelectionSystem* s = Find()) s->selected.Reset();
}

SceneObject* Selection::Selected() {
    SelectionSystem* s = Find();
    return s ? s->selected.Get() : nullptr;
}

} // namespace sc
