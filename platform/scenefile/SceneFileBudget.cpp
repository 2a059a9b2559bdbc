// The budget of objects one scene load may build (kMaxSceneObjects).
//
// Templates multiply: eleven files of 80 bytes, each placing the next four times, build 4^10
// objects. Every object built is counted, and before a template is placed, what it would build
// is counted from the files alone (each file once), so that such a scene is refused before any
// of it is built, with the count and the chain of templates that builds most of it.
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

} // namespace

void Loader::CountBuilt(const std::string& pointer) {
    if (++built_ <= kMaxSceneObjects) return;
    std::string inside;
    for (auto& open : templateStack_)
        inside += (inside.empty() ? "" : " -> ") + open.rel;
    Fault(pointer, "",
          "the scene builds more than " + std::to_string(kMaxSceneObjects) +
              " objects, the most a scene may hold" +
              (inside.empty() ? std::string() : " (building " + inside + ")"));
}

void Loader::CheckBudget(const TemplatePath& where, const std::string& pointer) {
    const std::uint64_t each = CountTemplate(where, templateStack_.size());
    const std::uint64_t total = Add(built_, each);
    if (total <= kMaxSceneObjects) return;
    std::string chain;
    for (auto& open : templateStack_)
        chain += open.rel + " -> ";
    Fault(pointer, "",
          "the scene would hold " + Count(total) + " objects, more than the " +
              std::to_string(kMaxSceneObjects) + " a scene may hold: template " + where.rel + " builds " +
              Count(each) + " (" + chain + HeaviestChain(where.key) + ")");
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

std::uint64_t Loader::CountObjects(const Json& node, std::size_t depth, Placements& placed) {
    std::uint64_t total = 1;
    if (!node.is_object()) return total;
    auto children = [&](const Json& holder) {
        if (auto c = holder.find("children"); c != holder.end() && c->is_array())
            for (const Json& child : *c)
                total = Add(total, CountObjects(child, depth, placed));
    };
    if (auto t = node.find("template"); t != node.end() && t->is_string()) {
        // The instance is the template's own object, with what the placing file adds.
        std::uint64_t each = 1;
        std::string key = t->get<std::string>();
        try {
            TemplatePath inner = FindTemplate(key, "", "");
            each = CountTemplate(inner, depth + 1);
            key = inner.key;
        } catch (const LoadFault&) {
        } catch (const SceneFileError&) {
        }
        auto& [times, size] = placed[key];
        times = Add(times, 1);
        size = each;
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
        if (Times(use.first, use.second) > most && counts_.count(k)) {
            most = Times(use.first, use.second);
            key = k;
            times = use.first;
        }
    return key;
}

std::uint64_t Loader::CountTemplate(const TemplatePath& where, std::size_t depth) {
    auto found = counts_.find(where.key);
    if (found != counts_.end()) return found->second.counting ? 1 : found->second.objects;
    // Deeper than templates may nest, or a template that includes itself: the build refuses
    // it with its own message.
    if (depth > kMaxTemplateDepth) return 1;
    counts_[where.key] = {where.rel, 1, {}, 0, true};
    const Json* object = nullptr;
    try {
        const PartFile& part = ReadPartFile(where);
        if (auto it = part.file.root.find("object"); it != part.file.root.end()) object = &*it;
    } catch (const SceneFileError&) {
    } catch (const LoadFault&) {
    }
    Placements placed;
    const std::uint64_t objects = object ? CountObjects(*object, depth, placed) : 1;
    TemplateCount& count = counts_[where.key];
    count.counting = false;
    count.objects = objects;
    Heaviest(placed, count.heaviest, count.times);
    return objects;
}

void Loader::CheckFileBudget(const Json& objects, const std::string& pointer, bool list) {
    Placements placed;
    std::uint64_t total = 0;
    std::string at = pointer; // the object of the list that builds most
    if (list) {
        std::uint64_t most = 0;
        for (std::size_t i = 0; i < objects.size(); ++i) {
            const std::uint64_t n = CountObjects(objects[i], templateStack_.size(), placed);
            total = Add(total, n);
            if (n > most) {
                most = n;
                at = PointerChild(pointer, i);
            }
        }
    } else {
        total = CountObjects(objects, templateStack_.size(), placed);
    }
    total = Add(total, built_);
    if (total <= kMaxSceneObjects) return;
    std::string key;
    std::uint64_t times = 0;
    std::string chain;
    if (!Heaviest(placed, key, times).empty())
        chain =
            ": most are built by " + (times > 1 ? Count(times) + " x " : std::string()) + HeaviestChain(key);
    Fault(at, "",
          "the scene would hold " + Count(total) + " objects, more than the " +
              std::to_string(kMaxSceneObjects) + " a scene may hold" + chain);
}

} // namespace sc::scenefile
