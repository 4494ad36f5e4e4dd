#include "tools/ward_link.hpp"

#include <map>

#include "engine/world.hpp"

namespace tools {

namespace {

struct WardSlot {
    WardLink* ward = nullptr;
};

// The item table is configuration, written once while the types are registered and read-only
// afterwards, like the type registry itself.
std::map<std::string, ItemStarter, std::less<>>& Starters() {
    static std::map<std::string, ItemStarter, std::less<>> table;
    return table;
}

}  // namespace

WardLink* Ward(const eng::World& world) {
    const WardSlot* s = world.FindSlot<WardSlot>();
    return s ? s->ward : nullptr;
}

void SetWard(eng::World& world, WardLink* ward) { world.Slot<WardSlot>().ward = ward; }

void RegisterItemStarter(std::string itemName, ItemStarter starter) {
    auto& t = Starters();
    auto it = t.find(itemName);
    if (it != t.end() && starter.placeholder && !it->second.placeholder) return;
    t[std::move(itemName)] = std::move(starter);
}

const ItemStarter* FindItemStarter(std::string_view itemName) {
    auto& t = Starters();
    auto it = t.find(itemName);
    return it == t.end() ? nullptr : &it->second;
}

std::vector<std::string> ItemStarterNames() {
    std::vector<std::string> out;
    for (auto& [name, row] : Starters()) out.push_back(name);
    return out;
}

}  // namespace tools
