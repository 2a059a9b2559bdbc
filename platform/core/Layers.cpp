// Layers: the named layer numbers that scenes declare and behaviours look up.
#include "platform/core/SceneObject.hpp"

#include <map>

namespace sc {

namespace {
std::map<std::string, int, std::less<>>& LayerTable() {
    static std::map<std::string, int, std::less<>> table{
        {"Default", 0}, {"TransparentFX", 1}, {"Ignore RayCast", 2}, {"Water", 4}, {"UI", 5}};
    return table;
}

} // namespace

int Layers::Number(std::string_view name) {
    auto& t = LayerTable();
    auto it = t.find(name);
    return it == t.end() ? -1 : it->second;
}

std::string Layers::Name(int layer) {
    for (auto& [name, l] : LayerTable())
        if (l == layer) return name;
    return {};
}

void Layers::Define(std::string_view name, int layer) {
    if (layer < 0 || layer > 31) return;
    LayerTable()[std::string(name)] = layer;
}

int Layers::Mask(std::initializer_list<std::string_view> names) {
    int mask = 0;
    for (auto n : names) {
        int l = Number(n);
        if (l >= 0) mask |= 1 << l;
    }
    return mask;
}

} // namespace sc
