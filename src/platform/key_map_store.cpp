/*
 * Keeps a map of typed values in memory and turns it into one JSON text and back. The constructor
 * loads the text once, Read answers from the map, and changes reach the slot only through Save.
 * Each value is stored with its type name, because a JSON number alone does not tell an int from a
 * float.
 */
#include "platform/key_map_store.hpp"

#include <climits>
#include <cmath>
#include <nlohmann/json.hpp>
#include <vector>

#include "platform/log.hpp"

namespace plat {

namespace {
// Written into each saved text and required on reading: after a change here, older texts are
// refused as a whole.
constexpr int kFormat = 1;
}  // namespace

std::string EncodeKeyMap(const std::map<std::string, StoreValue>& values) {
    // Starts as an object, so an empty map is written as {} and not as null, which DecodeKeyMap
    // would reject.
    nlohmann::json keys = nlohmann::json::object();
    for (const auto& [k, v] : values) {
        if (std::holds_alternative<int>(v)) {
            keys[k] = {"int", std::get<int>(v)};
        } else if (std::holds_alternative<float>(v)) {
            // Through double: the shortest text that reads back as the same double, hence the same
            // float. JSON has no infinities or NaN: those go by name.
            const float f = std::get<float>(v);
            if (std::isfinite(f))
                keys[k] = {"float", double(f)};
            else
                keys[k] = {"float", std::isnan(f) ? "nan" : f > 0 ? "inf" : "-inf"};
        } else {
            keys[k] = {"string", std::get<std::string>(v)};
        }
    }
    // Text the game wrote is not always valid UTF-8; replacing bad bytes beats refusing to save.
    return nlohmann::json{{"tillomed", kFormat}, {"keys", keys}}.dump(-1, ' ', false,
                                                                      nlohmann::json::error_handler_t::replace);
}

bool DecodeKeyMap(const std::string& text, std::map<std::string, StoreValue>& out, std::vector<std::string>& problems) {
    // Emptied first, so a failed read leaves no old entries; problems is only added to.
    out.clear();
    // The last argument turns exceptions off: bad text gives a discarded value, tested next.
    nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object() || !doc.contains("tillomed") || !doc.contains("keys") ||
        !doc["keys"].is_object()) {
        problems.push_back(doc.is_discarded() ? "not JSON" : "not a key map");
        return false;
    }
    if (doc["tillomed"] != kFormat) {
        problems.push_back("format " + doc["tillomed"].dump() + " is not " + std::to_string(kFormat));
        return false;
    }
    for (const auto& [key, entry] : doc["keys"].items()) {
        // The shape is settled before the elements are used; an entry of another shape ends up in
        // problems.
        const bool pair = entry.is_array() && entry.size() == 2 && entry[0].is_string();
        const std::string type = pair ? entry[0].get<std::string>() : "";
        const nlohmann::json& v = pair ? entry[1] : entry;
        // The range is tested on the JSON number, before the conversion: 3000000000 is reported as
        // a problem instead of being squeezed into an int.
        if (type == "int" && v.is_number_integer() && v >= INT_MIN && v <= INT_MAX) {
            out[key] = v.get<int>();
        } else if (type == "float" && v.is_number() && std::isfinite(v.get<double>())) {
            // A whole number is accepted as well, so ["float",1] reads as 1.0.
            out[key] = float(v.get<double>());
        } else if (type == "float" && (v == "inf" || v == "-inf" || v == "nan")) {
            out[key] = v == "nan" ? NAN : v == "inf" ? INFINITY : -INFINITY;
        } else if (type == "string" && v.is_string()) {
            out[key] = v.get<std::string>();
        } else {
            problems.push_back("key \"" + key + "\": cannot read " + entry.dump());
        }
    }
    // True even when single entries were left out; the caller has to look at problems for those.
    return true;
}

KeyMapStore::KeyMapStore(TextSlots& slots, Log& log, std::string name, std::string damagedName)
    : slots_(slots), log_(log), name_(std::move(name)), damagedName_(std::move(damagedName)) {
    std::optional<std::string> text = slots_.Get(name_);
    // Nothing saved yet is a normal start, with an empty map and no warning.
    if (!text) return;
    std::vector<std::string> problems;
    bool whole = DecodeKeyMap(*text, values_, problems);
    if (problems.empty()) return;
    std::string why;
    for (auto& p : problems) why += (why.empty() ? "" : "; ") + p;
    std::string err;
    // The copy has to be made now, because the next Save overwrites the original with only the
    // entries that could be read.
    bool kept = slots_.Set(damagedName_, *text, err);
    std::string where = kept ? "its text is kept under \"" + damagedName_ + "\""
                             : "its text could not be kept under \"" + damagedName_ + "\" (" + err + ")";
    if (whole)
        log_.Warn("store \"" + name_ + "\": " + why + "; those entries are left out and " + where);
    else
        log_.Warn("store \"" + name_ + "\" cannot be read (" + why + "): starting with an empty store; " + where);
}

std::optional<StoreValue> KeyMapStore::Read(const std::string& key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

bool KeyMapStore::Save() {
    std::string err;
    // A failure leaves the map as it is, so a later Save tries again with everything.
    if (slots_.Set(name_, EncodeKeyMap(values_), err)) return true;
    log_.Error("store \"" + name_ + "\": cannot save (" + err + "); this run keeps its changes in memory");
    return false;
}

}  // namespace plat
