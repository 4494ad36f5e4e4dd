/*
 * Typed getters shared by the stores: each makes one call to the virtual Read() and converts what
 * comes back, so a missing key and an unconvertible type both end in the caller's default.
 */
#include "platform/store.hpp"

#include <climits>
#include <cmath>
#include <cstdio>

namespace plat {

int Store::GetInt(const std::string& key, int def) const {
    auto v = Read(key);
    if (v && std::holds_alternative<int>(*v)) return std::get<int>(*v);
    if (v && std::holds_alternative<float>(*v)) {
        // Rounded down and kept in range: a count written as a float by another build stays a count.
        const double f = std::floor(double(std::get<float>(*v)));
        // NaN fails both range tests below, and converting it to int is undefined.
        if (std::isnan(f)) return def;
        if (f >= double(INT_MAX)) return INT_MAX;
        if (f <= double(INT_MIN)) return INT_MIN;
        return int(f);
    }
    return def;
}

float Store::GetFloat(const std::string& key, float def) const {
    auto v = Read(key);
    if (v && std::holds_alternative<float>(*v)) return std::get<float>(*v);
    // Above 2^24 a float skips integers: 16777217 reads back as 16777216.
    if (v && std::holds_alternative<int>(*v)) return float(std::get<int>(*v));
    return def;
}

std::string Store::GetString(const std::string& key, const std::string& def) const {
    auto v = Read(key);
    if (v && std::holds_alternative<std::string>(*v)) return std::get<std::string>(*v);
    return def;
}

std::string StoreValueText(const StoreValue& v) {
    if (std::holds_alternative<int>(v)) return std::to_string(std::get<int>(v));
    if (std::holds_alternative<float>(v)) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.4f", double(std::get<float>(v)));
        std::string s = buf;
        while (!s.empty() && s.back() == '0') s.pop_back();
        // The point stops the zero trimming, so 100 goes "100.0000", "100.", "100" and keeps its
        // own zeros.
        if (!s.empty() && s.back() == '.') s.pop_back();
        // A tiny negative such as -0.00001 prints as "-0.0000" and trims to "-0".
        return s == "-0" ? std::string("0") : s;
    }
    return std::get<std::string>(v);
}

std::optional<StoreValue> MemoryStore::Read(const std::string& key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

}  // namespace plat
