// What a scene remembers of one template instance in its file, private to platform/scenefile:
// the objects the template made and how each stood before the file's overrides. Saving
// compares the scene with it, so that an instance is written back as the template and the
// overrides that differ from it.
#pragma once

#include "platform/core/Math.hpp"
#include "platform/core/Object.hpp"
#include "platform/scenefile/JsonFields.hpp"

#include <memory>
#include <string>
#include <vector>

namespace sc::scenefile {

struct TemplateInstance {
    struct Piece { ///< A component the template made.
        std::weak_ptr<Object> component;
        std::string type;
        bool enabled = true;
        /// Its scene fields, references spelled as {"#": instance id} (see RefToken).
        OrderedJson fields;
    };
    struct Part { ///< An object the template made.
        std::weak_ptr<Object> object;
        int parent = -1;           ///< Index of the parent part; -1 for the instance's root.
        std::vector<int> children; ///< Indices of the parts made as its children, in order.
        std::string path;          ///< "." for the root, else names from it: "Aim/Dots".
        bool pathUnique = true;    ///< False when another part has the same path.
        std::string localId;       ///< Its id in the template file (qualified for nested instances).
        std::string name, tag;
        int layer = 0;
        bool active = true;
        Vec3 position{}, scale{1, 1, 1};
        Quat rotation{};
        std::vector<Piece> components; ///< Transform left out.
    };

    std::string templatePath; ///< As the file wrote it, relative to the templates folder.
    std::vector<Part> parts;  ///< Depth first, the root first.
};

/// A reference as the instance records compare them: the target's identity, which stays
/// the same however the file would spell it.
inline OrderedJson RefToken(Object* target) {
    if (!target) return nullptr;
    OrderedJson j = OrderedJson::object();
    j["#"] = target->InstanceId();
    return j;
}

inline bool IsRefToken(const OrderedJson& j) {
    return j.is_object() && j.size() == 1 && j.contains("#");
}

} // namespace sc::scenefile
