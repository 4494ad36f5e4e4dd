// Persistent key-value store: typed int / float / string values under string keys. Writes stay in
// memory until Save(). A number stored as the other numeric type reads by value (a float read as an
// int is rounded down); reading text as a number, or a number as text, gives the default.
#pragma once
#include <map>
#include <optional>
#include <string>
#include <variant>

namespace plat {

using StoreValue = std::variant<int, float, std::string>;

class Store {
public:
    virtual ~Store() = default;
    virtual bool Has(const std::string& key) const = 0;
    virtual std::optional<StoreValue> Read(const std::string& key) const = 0;
    virtual void Write(const std::string& key, StoreValue v) = 0;
    virtual void Delete(const std::string& key) = 0;
    virtual void DeleteAll() = 0;
    // Makes every write so far durable. False (and a log line from the implementation) on failure.
    virtual bool Save() = 0;
    virtual std::map<std::string, StoreValue> All() const = 0;

    int GetInt(const std::string& key, int def = 0) const;
    float GetFloat(const std::string& key, float def = 0) const;
    std::string GetString(const std::string& key, const std::string& def = "") const;
    void SetInt(const std::string& key, int v) { Write(key, v); }
    void SetFloat(const std::string& key, float v) { Write(key, v); }
    void SetString(const std::string& key, const std::string& v) { Write(key, v); }
};

// Text form of a value as the script runner prints it.
std::string StoreValueText(const StoreValue& v);

// Keeps everything in memory; Save() only counts. Serves tests and runs without a data directory.
class MemoryStore : public Store {
public:
    bool Has(const std::string& key) const override { return values_.count(key) != 0; }
    std::optional<StoreValue> Read(const std::string& key) const override;
    void Write(const std::string& key, StoreValue v) override { values_[key] = std::move(v); }
    void Delete(const std::string& key) override { values_.erase(key); }
    void DeleteAll() override { values_.clear(); }
    bool Save() override { ++saves_; return true; }
    std::map<std::string, StoreValue> All() const override { return values_; }
    int saves() const { return saves_; }

private:
    std::map<std::string, StoreValue> values_;
    int saves_ = 0;
};

}  // namespace plat
