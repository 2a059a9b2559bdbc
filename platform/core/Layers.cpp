/*
 * Turns layer names into numbers, numbers back into names, and sets of names into bit masks. The
 * static calls keep no state: each one goes to the table of the engine current at that moment.
 */
#include "platform/core/Layers.hpp"

#include "platform/core/Runner.hpp"

namespace sc {

LayerTable::LayerTable()
    : numbers_{{"Default", 0}, {"TransparentFX", 1}, {"Ignore RayCast", 2}, {"Water", 4}, {"UI", 5}} {}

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
    // This range keeps `1 << l` in Mask within a 32-bit int.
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
        // Undeclared names (-1) add no bit: "Water" and "UI" at 4 and 5 give 16 | 32 = 48.
        if (l >= 0) mask |= 1 << l;
    }
    return mask;
}

} // namespace sc
