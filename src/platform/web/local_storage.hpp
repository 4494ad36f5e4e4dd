// The browser's store: a KeyMapStore over two localStorage items, "tillomed.store" (the key map)
// and "tillomed.store.damaged" (a value that could not be read, kept as it was).
#pragma once
#include <memory>

#include "platform/key_map_store.hpp"

namespace plat {

class Log;

class LocalStorageSlots : public TextSlots {
public:
    std::optional<std::string> Get(const std::string& name) override;
    bool Set(const std::string& name, const std::string& text, std::string& err) override;
};

// The store and the slots it writes to, owned together.
std::unique_ptr<Store> OpenLocalStorageStore(Log& log);

}  // namespace plat
