// A store kept as one text value: the whole key map is written at each save in a single write, so
// whatever stops the program (a closed browser tab) leaves exactly the last completed save. The
// browser keeps it in localStorage; tests keep it in a map.
//
// The text is JSON: {"tillomed":1,"keys":{"StarsNumber":["int",3],"Volume":["float",0.5],...}}.
// A saved value that cannot be read at all (not JSON, another shape) is kept as it was under a second
// name (`damagedName`), a warning says so, and the store starts empty. A single entry that cannot be
// read (an unknown type, an int out of range) costs only that entry; the text is kept the same way.
#pragma once
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/store.hpp"

namespace plat {

class Log;

// Named text values that outlive the program. Set returns false and fills err when the value could
// not be written (a full quota, storage switched off).
class TextSlots {
public:
    virtual ~TextSlots() = default;
    virtual std::optional<std::string> Get(const std::string& name) = 0;
    virtual bool Set(const std::string& name, const std::string& text, std::string& err) = 0;
};

// Encoding of a key map, and its reading: false when the text is not a key map at all; entries
// that cannot be read are left out and described in `problems`.
std::string EncodeKeyMap(const std::map<std::string, StoreValue>& values);
bool DecodeKeyMap(const std::string& text, std::map<std::string, StoreValue>& out, std::vector<std::string>& problems);

class KeyMapStore : public Store {
public:
    KeyMapStore(TextSlots& slots, Log& log, std::string name = "tillomed.store",
                std::string damagedName = "tillomed.store.damaged");

    bool Has(const std::string& key) const override { return values_.count(key) != 0; }
    std::optional<StoreValue> Read(const std::string& key) const override;
    void Write(const std::string& key, StoreValue v) override { values_[key] = std::move(v); }
    void Delete(const std::string& key) override { values_.erase(key); }
    void DeleteAll() override { values_.clear(); }
    bool Save() override;
    std::map<std::string, StoreValue> All() const override { return values_; }

private:
    TextSlots& slots_;
    Log& log_;
    std::string name_, damagedName_;
    std::map<std::string, StoreValue> values_;
};

}  // namespace plat
