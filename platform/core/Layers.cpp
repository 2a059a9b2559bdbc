/*
 * Maps layer names to numbers and turns sets of names into bit masks. A LayerTable starts with the
 * built-in names and grows through Define; the static Layers functions work on the table of the
 * current Runner.
 */
#include "platform/core/Layers.hpp"

#include "platform/core/Runner.hpp"

#include <utility>

namespace sc {

namespace {
constexpr std::pair<std::string_view, int> kBuiltIn[] = {{"Default", Layers::kDefault},
                                                         {"No Ray Hits", Layers::kNoRayHitsLayer}};
} // namespace

LayerTable::LayerTable() {
    for (auto [name, layer] : kBuiltIn)
        numbers_.emplace(name, layer);
}

bool LayerTable::IsBuiltIn(std::string_view name) {
    for (auto [builtIn, layer] : kBuiltIn)
        if (name == builtIn) return true;
    return false;
}

int LayerTable::Number(std::string_view name) const {
    auto it = numbers_.find(name);
    return it == numbers_.end() ? -1 : it->second;
}

std::string LayerTable::Name(int layer) const {
    for (auto& [name, l] : numbers_)
        if (l == layer) return name;
    return {};
}

void LayerTable::Define(std::string_view name, int layer) {
    // Mask shifts a 32-bit int by the layer number, so numbers past 31 must never get into the
    // table.
    if (layer < 0 || layer > 31) return;
    numbers_[std::string(name)] = layer;
}

int Layers::Number(std::string_view name) {
    return Runner::Current().layers.Number(name);
}

std::string Layers::Name(int layer) {
    return Runner::Current().layers.Name(layer);
}

void Layers::Define(std::string_view name, int layer) {
    Runner::Current().layers.Define(name, layer);
}

int Layers::Mask(std::initializer_list<std::string_view> names) {
    const LayerTable& table = Runner::Current().layers;
    int mask = 0;
    for (auto n : names) {
        int l = table.Number(n);
        // An undeclared name is -1 and adds no bit. With the built-in numbers, "Default" and "No
        // Ray Hits" give 1 | 2 = 3.
        if (l >= 0) mask |= 1 << l;
    }
    return mask;
}

} // namespace sc
