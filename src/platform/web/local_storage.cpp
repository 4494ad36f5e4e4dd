/*
 * Each read or write goes straight to a page call, and the malloc'd string that comes back is
 * copied and freed at once, so no page memory is held between calls.
 */
#include "platform/web/local_storage.hpp"

#include <cstdlib>

#include "platform/web/bridge.hpp"

namespace plat {

namespace {

// Takes a string the page malloc'd.
std::optional<std::string> Take(char* s) {
    if (!s) return std::nullopt;
    std::string out(s);
    std::free(s);
    return out;
}

class OwningStore : public KeyMapStore {
public:
    // The base takes its reference before the pointer is moved. The move changes the owner and not
    // the slots' address, so the reference still holds.
    OwningStore(std::unique_ptr<LocalStorageSlots> slots, Log& log) : KeyMapStore(*slots, log), slots_(std::move(slots)) {}

private:
    std::unique_ptr<LocalStorageSlots> slots_;
};

}  // namespace

std::optional<std::string> LocalStorageSlots::Get(const std::string& name) { return Take(tw_storage_get(name.c_str())); }

bool LocalStorageSlots::Set(const std::string& name, const std::string& text, std::string& err) {
    if (auto why = Take(tw_storage_set(name.c_str(), text.c_str()))) {
        err = *why;
        return false;
    }
    return true;
}

std::unique_ptr<Store> OpenLocalStorageStore(Log& log) {
    return std::make_unique<OwningStore>(std::make_unique<LocalStorageSlots>(), log);
}

}  // namespace plat
