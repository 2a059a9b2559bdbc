// How far apart two points of a level are for the player's cube: the length of the shortest
// way between them over the ground, round the walls, rails, closed gates and solid cubes in
// the way and never over a hole. The solver ranks the states it goes on from by it; a
// straight-line distance would rank a spot behind a wall, next to the goal, above a spot
// that has a way round to it.
//
// The map is a grid over the open scenes' colliders as they stand when it is made: a cell is
// ground where a slab whose top is at ground level lies under it, and free when no solid
// collider that stands above the ground covers it, widened by the clearance (about half the
// cube's size). Triggers (numbered cubes, enemies, open gates) are no obstacle.
#pragma once

#include "platform/core/Math.hpp"

#include <vector>

namespace sc {

class SceneObject;

class GroundMap {
public:
    /// Maps the active scene's colliders in cells of `cell` world units, keeping `clearance`
    /// from obstacles; the colliders on `ignore` and below it (the player's cube) are left out.
    GroundMap(float cell, float clearance, const SceneObject* ignore);

    /// The length of the way from `from` to `to` over free ground; -1 when there is none (a
    /// point off the map or off the ground, or no way between them).
    float Distance(Vec3 from, Vec3 to) const;

    int width() const { return nx_; }
    int depth() const { return nz_; }
    /// Whether the cube may stand in the cell around world point `at`.
    bool Free(Vec3 at) const;

private:
    int Index(Vec3 at) const; ///< -1 off the map.

    float cell_;
    float x0_ = 0, z0_ = 0;
    int nx_ = 0, nz_ = 0;
    std::vector<unsigned char> free_;
};

} // namespace sc
