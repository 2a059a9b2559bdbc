// The shapes of the 3D world's bodies: Bullet shapes from shape descriptions, a body's parts
// (the rigid body and its trigger companion) and its centre of mass, and shape bounds.
#include "platform/physics/BulletWorld.hpp"

#include <LinearMath/btConvexHullComputer.h>

#include <algorithm>
#include <cmath>

namespace sc::physics {
namespace {

// The most a hull is shrunk. MakeShape gives the hull the shrink it really got as its margin,
// which is less than this for small hulls.
constexpr float kHullMargin = 0.04f;

// Used only to weigh shapes against each other for the centre of mass, so a hull counts as the box
// around its points, which is at least as large as the hull. A capsule's height includes its caps:
// radius 0.5 and height 2 leave a cylinder of length 1, giving about 0.785 + 0.524 = 1.309.
float ShapeVolume(const ShapeDesc3D& s) {
    switch (s.type) {
    case ShapeType3D::Box:
        return std::fabs(s.size.x * s.size.y * s.size.z);
    case ShapeType3D::Sphere:
        return 4.0f / 3.0f * kPi * s.radius * s.radius * s.radius;
    case ShapeType3D::Capsule: {
        float r = s.radius, h = std::max(0.0f, s.height - 2 * r);
        return kPi * r * r * h + 4.0f / 3.0f * kPi * r * r * r;
    }
    case ShapeType3D::ConvexHull: {
        if (s.points.empty()) return 0;
        Vec3 lo = s.points[0], hi = s.points[0];
        for (const Vec3& p : s.points) {
            lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
            hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
        }
        Vec3 d = hi - lo;
        return d.x * d.y * d.z;
    }
    }
    return 0;
}

std::unique_ptr<btCollisionShape> MakeShape(const ShapeDesc3D& s) {
    switch (s.type) {
    case ShapeType3D::Box: {
        // Half extents have a floor, so a flat box keeps some thickness. Size (2, 0, 1) gives
        // halves (1, 0.0005, 0.5) and then a margin of 0.2 * 0.0005 = 0.0001 rather than 0.04.
        btVector3 half(std::max(std::fabs(s.size.x) * 0.5f, 5e-4f),
                       std::max(std::fabs(s.size.y) * 0.5f, 5e-4f),
                       std::max(std::fabs(s.size.z) * 0.5f, 5e-4f));
        auto box = std::make_unique<btBoxShape>(half);
        // The margin lies inside the box; keep it smaller than thin boxes.
        float m = std::min(0.04f, 0.2f * std::min({half.x(), half.y(), half.z()}));
        box->setMargin(m);
        return box;
    }
    case ShapeType3D::Sphere:
        return std::make_unique<btSphereShape>(std::max(std::fabs(s.radius), 1e-4f));
    case ShapeType3D::Capsule: {
        float r = std::max(std::fabs(s.radius), 1e-4f);
        // Bullet wants the length between the cap centres, not the full height. A height below two
        // radii gives 0, which leaves a sphere.
        float h = std::max(0.0f, std::fabs(s.height) - 2 * r);
        if (s.direction == 0) return std::make_unique<btCapsuleShapeX>(r, h);
        if (s.direction == 2) return std::make_unique<btCapsuleShapeZ>(r, h);
        return std::make_unique<btCapsuleShape>(r, h);
    }
    case ShapeType3D::ConvexHull: {
        auto hull = std::make_unique<btConvexHullShape>();
        // A hull without points becomes a ball of radius 0.01 at its centre. It still holds one
        // point, which ShapeBounds relies on when it reads the first.
        if (s.points.empty()) {
            hull->addPoint(btVector3(0, 0, 0), true);
            hull->setMargin(0.01f);
            return hull;
        }
        // Bullet puts the margin outside the points: shrink the hull by it first so that the
        // collision surface lies on the mesh.
        btConvexHullComputer ch;
        // The points are read in place as three floats every sizeof(Vec3) bytes. The last argument
        // caps the shrink at a quarter of the distance from the hull's centre to its nearest face.
        // A cube of side 0.2 has 0.1 there, so it shrinks by 0.025 instead of 0.04, and that
        // returned amount becomes the margin that brings the surface back out.
        btScalar shrunk =
            ch.compute(&s.points[0].x, int(sizeof(Vec3)), int(s.points.size()), kHullMargin, 0.25f);
        // A negative result means that the shrink left nothing, and fewer than four vertices
        // enclose no volume. The original points are then used unshrunk, with no margin, so the
        // surface still lies on them.
        if (shrunk < 0 || ch.vertices.size() < 4) {
            for (const Vec3& p : s.points)
                hull->addPoint(ToBt(p), false);
            hull->recalcLocalAabb();
            hull->setMargin(0.0f);
            return hull;
        }
        for (int i = 0; i < ch.vertices.size(); ++i)
            hull->addPoint(ch.vertices[i], false);
        hull->recalcLocalAabb();
        hull->setMargin(shrunk);
        return hull;
    }
    }
    return nullptr;
}

} // namespace

// Sorts the shapes into parts, derives the centre of mass from part 0, then builds both parts
// relative to it. The old shapes are destroyed at the start, so collision objects must be given
// the new roots by ConfigureObject before Bullet uses them again.
void WorldBackend<Dim3>::BuildShapes(BulletBody& b) {
    b.owned.clear();
    // Cleared, not replaced: a spawned copy is re-activated every prediction run, and its
    // parts keep their lists' storage from one build to the next.
    for (PartRec& p : b.parts) {
        // A null root left on part 1 is how Rebuild learns that no companion is needed.
        p.root = nullptr;
        p.compound = false;
        p.mixedMaterials = false;
        p.singleShape = 0;
        p.childToShape.clear();
    }
    b.placed.resize(b.shapes.size());
    size_t solid = 0;
    for (const auto& s : b.shapes)
        solid += s.trigger ? 0 : 1;
    // Only a mixture is split. Two solid shapes and one trigger put the trigger in part 1, while a
    // body of triggers alone keeps them all in part 0.
    bool split = solid > 0 && solid < b.shapes.size();
    for (size_t i = 0; i < b.shapes.size(); ++i)
        b.placed[i].part = (split && b.shapes[i].trigger) ? 1 : 0;

    // Centre of mass frame from the shapes of the rigid body.
    std::vector<uint32_t>& mainShapes = scratchMainShapes;
    mainShapes.clear();
    for (uint32_t i = 0; i < b.shapes.size(); ++i)
        if (b.placed[i].part == 0) mainShapes.push_back(i);
    btTransform com = btTransform::getIdentity();
    // A lone shape lends its own frame, rotation included, to the centre of mass. It then sits
    // exactly at the rigid body's origin and needs no compound to offset it.
    if (mainShapes.size() == 1) {
        const ShapeDesc3D& d = b.shapes[mainShapes[0]];
        com = btTransform(ToBt(d.rotation.Normalized()), ToBt(d.center));
    } else if (mainShapes.size() > 1) {
        // Mean of the centres weighted by volume: volumes 1 and 3 at x = 0 and x = 4 give x = 3.
        // The rotation stays identity.
        Vec3 sum{};
        float vol = 0;
        for (uint32_t i : mainShapes) {
            float v = ShapeVolume(b.shapes[i]);
            sum += b.shapes[i].center * v;
            vol += v;
        }
        if (vol > 0) {
            com.setOrigin(ToBt(sum / vol));
        } else {
            // With every volume zero, the weighted sum is still zero, so it can be reused for a
            // plain average of the centres.
            for (uint32_t i : mainShapes)
                sum += b.shapes[i].center;
            com.setOrigin(ToBt(sum / float(mainShapes.size())));
        }
    }
    b.com = com;
    b.comInv = com.inverse();
    b.comIdentity = mainShapes.size() == 0 || (com.getOrigin() == btVector3(0, 0, 0) &&
                                               com.getRotation() == btQuaternion::getIdentity());

    for (int part = 0; part < 2; ++part) {
        std::vector<uint32_t>& members = scratchMembers;
        members.clear();
        for (uint32_t i = 0; i < b.shapes.size(); ++i)
            if (b.placed[i].part == part) members.push_back(i);
        PartRec& p = b.parts[part];
        if (members.empty()) {
            if (part == 0) {
                // The rigid body must have some collision shape even when it has no shapes of its
                // own.
                b.owned.push_back(std::make_unique<btEmptyShape>());
                p.root = b.owned.back().get();
            }
            continue;
        }
        const ShapeDesc3D& first = b.shapes[members[0]];
        for (uint32_t i : members) {
            const ShapeDesc3D& d = b.shapes[i];
            if (d.friction != first.friction || d.restitution != first.restitution) p.mixedMaterials = true;
        }
        // Only part 0 can skip the compound, because its lone shape defines the centre of mass
        // frame. A lone trigger in part 1 still needs a child transform to place it relative to
        // the body.
        if (part == 0 && members.size() == 1) {
            b.owned.push_back(MakeShape(first));
            p.root = b.owned.back().get();
            p.singleShape = members[0];
            b.placed[members[0]].child = -1;
            continue;
        }
        auto compound = std::make_unique<btCompoundShape>(true, int(members.size()));
        for (uint32_t i : members) {
            const ShapeDesc3D& d = b.shapes[i];
            b.owned.push_back(MakeShape(d));
            btTransform local = b.comInv * btTransform(ToBt(d.rotation.Normalized()), ToBt(d.center));
            // Read before the child is added, so it is the index the child is about to get.
            // childToShape grows in step and maps that index back to the shape.
            b.placed[i].child = compound->getNumChildShapes();
            compound->addChildShape(local, b.owned.back().get());
            p.childToShape.push_back(i);
        }
        p.compound = true;
        p.singleShape = members[0];
        p.root = compound.get();
        // The compound refers to its children by raw pointer, so b.owned keeps both alive. Moving
        // the unique_ptr leaves p.root valid.
        b.owned.push_back(std::move(compound));
    }
}

// The user pointer and the part number in user index 2 are what the ray callback uses to get from
// a Bullet object back to the body and its shape.
void WorldBackend<Dim3>::ConfigureObject(btCollisionObject& o, BulletBody& b, int part) {
    const PartRec& p = b.parts[part];
    o.setUserPointer(&b);
    o.setUserIndex(int(b.index));
    o.setUserIndex2(part);
    o.setCollisionShape(p.root);
    // The object is reused across rebuilds, so the two flags decided here are cleared first. The
    // others, such as static or kinematic, are kept.
    int flags = o.getCollisionFlags() &
                ~(btCollisionObject::CF_NO_CONTACT_RESPONSE | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
    bool triggers = false;
    if (part == 1) {
        triggers = true;
    } else {
        triggers = !b.shapes.empty();
        for (size_t i = 0; i < b.shapes.size(); ++i)
            if (b.placed[i].part == 0 && !b.shapes[i].trigger) triggers = false;
        if (b.shapes.empty()) triggers = true; // an empty body touches nothing
    }
    if (triggers) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    if (p.mixedMaterials) flags |= btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
    o.setCollisionFlags(flags);
    // The part's first shape supplies the object's material. That is exact when all its shapes
    // agree; otherwise the custom material flag is set as well.
    const ShapeDesc3D* first = nullptr;
    for (size_t i = 0; i < b.shapes.size(); ++i)
        if (b.placed[i].part == part) {
            first = &b.shapes[i];
            break;
        }
    o.setFriction(first ? first->friction : 0.6f);
    o.setRestitution(first ? first->restitution : 0.0f);
}

void WorldBackend<Dim3>::TriggerChanged(BulletBody& b, uint32_t shape) {
    // The shapes split between the body and its companion when some are triggers and some not.
    // Unsplit before and after (a body of one shape always is), every shape stays where it was
    // built: only the body's flags change. A piece of ground let go in every preview run then
    // costs no new hull.
    size_t solid = 0;
    for (const auto& s : b.shapes)
        solid += s.trigger ? 0 : 1;
    // The shape's trigger flag has already changed here, so the earlier count is worked back from
    // it. If one of three solid shapes has just become a trigger, solid is 2 and was 3: the body
    // is now split, and the shapes must be rebuilt.
    const size_t solidBefore = b.shapes[shape].trigger ? solid + 1 : solid - 1;
    const auto split = [&](size_t n) { return n > 0 && n < b.shapes.size(); };
    Rebuild(b, !split(solidBefore) && !split(solid));
}

// Pose and velocities are read before anything changes and put back once the shapes and motion
// settings are in place. Passing reuseShapes is valid only if the shapes were built before and
// their split into parts is unchanged.
void WorldBackend<Dim3>::Rebuild(BulletBody& b, bool reuseShapes) {
    btTransform pose = b.rb ? b.Pose() : btTransform::getIdentity();
    btVector3 v = b.rb ? b.rb->getLinearVelocity() : btVector3(0, 0, 0);
    btVector3 w = b.rb ? b.rb->getAngularVelocity() : btVector3(0, 0, 0);
    WakeTouching(b);
    Detach(b);
    const bool hadCompanion = b.companion != nullptr;
    // Must come before the companion can be destroyed, as the rigid body's ignore list holds a raw
    // pointer to it.
    if (b.companion) b.rb->setIgnoreCollisionCheck(b.companion.get(), false);
    if (!reuseShapes) BuildShapes(b);
    ConfigureObject(*b.rb, b, 0);
    bool needCompanion = b.parts[1].root != nullptr;
    if (needCompanion && !b.companion) b.companion = std::make_unique<btCollisionObject>();
    if (!needCompanion) b.companion.reset();
    if (b.companion) {
        ConfigureObject(*b.companion, b, 1);
        int flags = b.companion->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE;
        b.companion->setCollisionFlags(flags);
        b.rb->setIgnoreCollisionCheck(b.companion.get(), true);
        b.companion->setIgnoreCollisionCheck(b.rb.get(), true);
    }
    ApplyMotion(b);
    SetBtPose(b, pose);
    if (b.Dynamic()) {
        // The factors are 0 on locked axes, so speed along an axis that is now locked is not
        // carried over.
        b.rb->setLinearVelocity(v * b.rb->getLinearFactor());
        b.rb->setAngularVelocity(w * b.rb->getAngularFactor());
    }
    // The companions are moved onto their bodies before every step; the list changes only when
    // a body gains or loses its companion, so a preview's copy rebuilt at each run costs nothing.
    if (!hadCompanion && b.companion) withCompanion.push_back(&b);
    if (hadCompanion && !b.companion) std::erase(withCompanion, &b);
    Attach(b);
    ApplyCompanionFlags(b);
}

// The rigid body's transform serves trigger shapes too: both parts are built in the same centre of
// mass frame, and the companion is only moved onto its body before a step.
Bounds3 WorldBackend<Dim3>::ShapeBounds(const BulletBody& b, uint32_t shape) const {
    const ShapePlace& s = b.placed[shape];
    const PartRec& p = b.parts[s.part];
    const btTransform& t = b.rb->getWorldTransform();
    const btCollisionShape* shapePtr = p.root;
    btTransform world = t;
    if (p.compound) {
        auto* c = static_cast<btCompoundShape*>(p.root);
        shapePtr = c->getChildShape(s.child);
        world = t * c->getChildTransform(s.child);
    }
    btVector3 lo, hi;
    if (shapePtr->getShapeType() == CONVEX_HULL_SHAPE_PROXYTYPE) {
        // Bullet's cached hull box counts the margin twice: bound the points instead.
        auto* hull = static_cast<const btConvexHullShape*>(shapePtr);
        lo = hi = world * hull->getUnscaledPoints()[0];
        for (int i = 1; i < hull->getNumPoints(); ++i) {
            btVector3 q = world * hull->getUnscaledPoints()[i];
            lo.setMin(q);
            hi.setMax(q);
        }
        // Hull points lie inside the surface by the margin, so the box is widened by it on each
        // side.
        btVector3 m(hull->getMargin(), hull->getMargin(), hull->getMargin());
        lo -= m;
        hi += m;
    } else {
        shapePtr->getAabb(world, lo, hi);
    }
    return {FromBt(lo), FromBt(hi)};
}

} // namespace sc::physics
