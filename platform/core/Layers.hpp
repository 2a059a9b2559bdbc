// Layers: the named layer numbers that scenes declare and behaviours look up.
//
// Each running engine keeps its own table (Runner::layers): the built-in names, then those the
// loaded scenes declared. The Layers facade reads the running engine's.
#pragma once

#include <initializer_list>
#include <map>
#include <string>
#include <string_view>

namespace sc {

/// Layer names of one engine. Starts with the built-ins, "Default" = 0 and "No Ray Hits" = 1;
/// scenes declare every other layer they use.
class LayerTable {
public:
    LayerTable();
    /// Layer number of `name`, or -1 when it is not declared.
    int Number(std::string_view name) const;
    /// A name of `layer` (the first in name order), or empty.
    std::string Name(int layer) const;
    /// Declares (or re-declares) a named layer, 0 to 31; other numbers are ignored.
    void Define(std::string_view name, int layer);
    /// One of the names every table starts with (a scene file need not declare it).
    static bool IsBuiltIn(std::string_view name);

private:
    std::map<std::string, int, std::less<>> numbers_;
};

/// The running engine's layer names: "Default" = 0, "No Ray Hits" = 1 (left out of ray casts
/// by default); scenes declare the others ("Ground").
class Layers {
public:
    static constexpr int kDefault = 0;
    static constexpr int kNoRayHitsLayer = 1;
    /// Layer number of `name`, or -1 when no scene declared it.
    static int Number(std::string_view name);
    static std::string Name(int layer);
    /// Declares (or re-declares) a named layer, 0 to 31.
    static void Define(std::string_view name, int layer);
    /// Mask with the bits of the named layers.
    static int Mask(std::initializer_list<std::string_view> names);
};

} // namespace sc
