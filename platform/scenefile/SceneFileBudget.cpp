// The budget of objects and components one scene load may build (kMaxSceneObjects,
// kMaxSceneComponents).
//
// Templates multiply: eleven files of 80 bytes, each placing the next four times, build 4^10
// objects; a template of one object with a thousand components, placed a few thousand times,
// builds millions of components. Every object and component built is counted, and before a file
// or a template is built, what it would build is counted from the files alone (each file once),
// so that such a scene is refused before any of it is built, with the count and the chain of
// templates that builds most of it.
#include "platform/scenefile/SceneFileLoader.hpp"

#include "platform/core/JsonRead.hpp"

#include <algorithm>
#include <limits>

namespace sc::scenefile {

namespace {

constexpr std::uint64_t kSaturated = std::uint64_t(1) << 62;

std::uint64_t Add(std::uint64_t a, std::uint64_t b) {
    return std::min(kSaturated, a + b);
}

std::uint64_t Times(std::uint64_t a, std::uint64_t b) {
    return b != 0 && a > kSaturated / b ? kSaturated : a * b;
}

std::string Count(std::uint64_t n) {
    return n >= kSaturated ? "more than 4 x 10^18" : std::to_string(n);
}

using Size = Loader::BuildSize;

Size Add(Size a, Size b) {
    return {Add(a.objects, b.objects), Add(a.components, b.components)};
}

/// How much a placement weighs when telling which builds most.
std::uint64_t Weight(std::uint64_t times, Size each) {
    return Times(times, Add(each.objects, each.components));
}

std::uint64_t ComponentsOf(const Json& holder) {
    auto c = holder.find("components");
    return c != holder.end() && c->is_array() ? c->size() : 0;
}

/// What exceeds the budget in `total`, as a message's start; empty when nothing does.
std::string OverBudget(Size total) {
    if (total.objects > kMaxSceneObjects)
        return "the scene would hold " + Count(total.objects) + " objects, more than the " +
               std::to_string(kMaxSceneObjects) + " a scene may hold";
    if (total.components > kMaxSceneComponents)
        return "the scene would hold " + Count(total.components) + " components, more than the " +
               std::to_string(kMaxSceneComponents) + " a scene may hold";
    return {};
}

} // namespace

void Loader::CountBuilt(const std::string& pointer, bool component) {
    const bool over =
        component ? ++built_.components > kMaxSceneComponents : ++built_.objects > kMaxSceneObjects;
    if (!over) return;
    std::string inside;
    for (auto& open : templateStack_)
        inside += (inside.empty() ? "" : " -> ") + open.rel;
    Fault(pointer, "",
          "the scene builds more than " +
              (component ? std::to_string(kMaxSceneComponents) + " components"
                         : std::to_string(kMaxSceneObjects) + " objects") +
              ", the most a scene may hold" +
              (inside.empty() ? std::string() : " (building " + inside + ")"));
}

void Loader::CheckBudget(const TemplatePath& where, const std::string& pointer) {
    const Size each = CountTemplate(where, templateStack_.size());
    const std::string over = OverBudget(Add(built_, each));
    if (over.empty()) return;
    std::string chain;
    for (auto& open : templateStack_)
        chain += open.rel + " -> ";
    Fault(pointer, "", over + ": most are built by " + chain + HeaviestChain(where.key));
}

std::string Loader::HeaviestChain(const std::string& key) {
    std::string out;
    std::string at = key;
    std::uint64_t times = 1;
    for (std::size_t hops = 0; hops <= kMaxTemplateDepth; ++hops) {
        auto it = counts_.find(at);
        if (it == counts_.end()) break;
        out +=
            (out.empty() ? "" : " -> ") + (times > 1 ? Count(times) + " x " : std::string()) + it->second.rel;
        if (it->second.heaviest.empty() || it->second.heaviest == at) break;
        times = it->second.times;
        at = it->second.heaviest;
    }
    return out;
}

Loader::BuildSize Loader::CountObjects(const Json& node, std::size_t depth, Placements& placed) {
    Size total{1, 0};
    if (!node.is_object()) return total;
    auto children = [&](const Json& holder) {
        total.components = Add(total.components, ComponentsOf(holder));
        if (auto c = holder.find("children"); c != holder.end() && c->is_array())
            for (const Json& child : *c)
                total = Add(total, CountObjects(child, depth, placed));
    };
    if (auto t = node.find("template"); t != node.end() && t->is_string()) {
        // The instance is the template's own object, with what the placing file adds.
        Size each{1, 0};
        std::string key = t->get<std::string>();
        try {
            TemplatePath inner = FindTemplate(key, "", "");
            each = CountTemplate(inner, depth + 1);
            key = inner.key;
        } catch (const LoadFault&) {
        } catch (const SceneFileError&) {
        }
        auto& use = placed[key];
        use.times = Add(use.times, 1);
        use.each = each;
        total = each;
        if (auto o = node.find("overrides"); o != node.end() && o->is_object())
            for (auto& [path, entry] : o->items())
                if (entry.is_object()) children(entry);
    }
    children(node);
    return total;
}

std::string Loader::Heaviest(const Placements& placed, std::string& key, std::uint64_t& times) {
    std::uint64_t most = 0;
    key.clear();
    times = 0;
    for (auto& [k, use] : placed)
        if (Weight(use.times, use.each) > most && counts_.count(k)) {
            most = Weight(use.times, use.each);
            key = k;
            times = use.times;
        }
    return key;
}

Loader::BuildSize Loader::CountTemplate(const TemplatePath& where, std::size_t depth) {
    auto found = counts_.find(where.key);
    if (found != counts_.end()) return found->second.counting ? Size{1, 0} : found->second.size;
    // Deeper than templates may nest, or a template that includes itself: the build refuses
    // it with its own message.
    if (depth > kMaxTemplateDepth) return {1, 0};
    counts_[where.key] = {where.rel, {1, 0}, {}, 0, true};
    const Json* object = nullptr;
    try {
        const PartFile& part = ReadPartFile(where);
        if (auto it = part.file.root.find("object"); it != part.file.root.end()) object = &*it;
    } catch (const SceneFileError&) {
    } catch (const LoadFault&) {
    }
    Placements placed;
    const Size size = object ? CountObjects(*object, depth, placed) : Size{1, 0};
    TemplateCount& count = counts_[where.key];
    count.counting = false;
    count.size = size;
    Heaviest(placed, count.heaviest, count.times);
    return size;
}

void Loader::CheckFileBudget(const Json& objects, const std::string& pointer, bool list) {
    Placements placed;
    Size total{0, 0};
    std::string at = pointer; // the object of the list that builds most
    if (list) {
        std::uint64_t most = 0;
        for (std::size_t i = 0; i < objects.size(); ++i) {
            const Size n = CountObjects(objects[i], templateStack_.size(), placed);
            total = Add(total, n);
            if (Weight(1, n) > most) {
                most = Weight(1, n);
                at = PointerChild(pointer, i);
            }
        }
    } else {
        total = CountObjects(objects, templateStack_.size(), placed);
    }
    const std::string over = OverBudget(Add(total, built_));
    if (over.empty()) return;
    std::string key;
    std::uint64_t times = 0;
    std::string chain;
    if (!Heaviest(placed, key, times).empty())
        chain =
            ": most are built by " + (times > 1 ? Count(times) + " x " : std::string()) + HeaviestChain(key);
    Fault(at, "", over + chain);
}

} // namespace sc::scenefile
