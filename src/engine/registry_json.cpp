/*
 * Turns JSON text into values and moves registered component fields to and from JSON. A one-pass
 * reader, templated on whether it builds, serves both the quick parse and the skim, so the two
 * accept the same texts. Field reading and writing each switch on the field type's kind and
 * recurse through lists. Object paths can't be resolved while the tree is still being built, so
 * reading hands them to the context with a callback that finds its value again later, starting
 * from the owning component. Those callbacks run after the read has returned and must hold no
 * pointer into its stack.
 */
#include "engine/registry_json.hpp"

#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

namespace eng {

// Counts brackets outside strings without recursion and without checking that they match, so it
// can run on text of any nesting before a recursive reader does. With limit 2, "[[[" gives offset
// 2.
size_t JsonTooDeep(std::string_view text, size_t limit) {
    size_t depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (inString) {
            // Steps over the escaped character, so that \" doesn't end the string. If the
            // backslash is the last character, i passes the end and the loop stops.
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit) return i;
        } else if ((c == ']' || c == '}') && depth > 0) {
            // The test for depth above zero keeps a surplus closing bracket from wrapping the
            // unsigned count round to a huge value.
            --depth;
        }
    }
    return std::string_view::npos;
}

namespace {

// kBuild false: a skim, the same reading of the same texts that builds nothing and keeps no string.
template <bool kBuild>
class QuickJsonReader {
public:
    // Keeps pointers into text and copies nothing, so the characters must outlive the reader.
    QuickJsonReader(std::string_view text, size_t depthLimit)
        : p_(text.data()), end_(text.data() + text.size()), depthLimit_(depthLimit) {}

    // Reads one value with optional spacing around it; anything left after that spacing fails. The
    // opening brace is noted first because Value moves p_ past it.
    bool Document(Json& out) {
        SkipSpace();
        topIsObject_ = p_ < end_ && *p_ == '{';
        if (!Value(out, 0)) return false;
        SkipSpace();
        return p_ == end_;
    }
    // After a skim: the document is an object whose (last) "object" key holds an object.
    bool TemplateShape() const { return topIsObject_ && objectKeyIsObject_; }

private:
    // Character classes by table: one look-up per character in the loops over spacing and strings.
    enum : unsigned char { kSpace = 1, kPlain = 2 };
    // Bytes from 0x80 up stay 0, which ends a plain run and sends them to the UTF-8 check. The
    // quote, the backslash and the control characters end it too. A space carries both bits, since
    // it is spacing between values but plain text inside a string.
    static constexpr std::array<unsigned char, 256> kClass = [] {
        std::array<unsigned char, 256> t{};
        for (int c = 0x20; c < 0x80; ++c) t[size_t(c)] = kPlain;
        t['"'] = t['\\'] = 0;
        t[' '] = kSpace | kPlain;
        t['\n'] = t['\r'] = t['\t'] = kSpace;
        return t;
    }();
    // The cast matters where char is signed: a byte such as 0xC3 would otherwise give a negative
    // index.
    static bool Is(char c, unsigned char cls) { return kClass[static_cast<unsigned char>(c)] & cls; }
    void SkipSpace() {
        while (p_ < end_ && Is(*p_, kSpace)) ++p_;
    }
    // Moves p_ only when the whole word matches. It doesn't look at what follows: in "truex" the
    // word matches and the caller then fails on the x.
    bool Literal(std::string_view word) {
        if (size_t(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word) return false;
        p_ += word.size();
        return true;
    }
    // Dispatches on the first character, so p_ must already be past any spacing. depth counts the
    // brackets open around this value; only objects and lists add to it and test it against the
    // limit.
    bool Value(Json& out, size_t depth) {
        if (p_ == end_) return false;
        switch (*p_) {
        case '{': return Object(out, depth + 1);
        case '[': return Array(out, depth + 1);
        case '"': {
            if constexpr (!kBuild) {
                return String(nullptr);
            } else {
                std::string s;
                if (!String(&s)) return false;
                out = std::move(s);
                return true;
            }
        }
        // out is set before the word is checked. That does no harm, since out is unspecified
        // whenever the read fails.
        case 't': Set(out, true); return Literal("true");
        case 'f': Set(out, false); return Literal("false");
        case 'n': Set(out, nullptr); return Literal("null");
        default: return Number(out);
        }
    }
    template <class V>
    static void Set(Json& out, V&& v) {
        if constexpr (kBuild) out = std::forward<V>(v);
    }
    // Past an opening bracket: true if the closing one follows at once.
    bool OpenEmpty(char close) {
        // When this returns false, p_ stands on the first element or at the end of the text, with
        // spacing already skipped, as both callers expect.
        ++p_;
        SkipSpace();
        if (p_ < end_ && *p_ == close) {
            ++p_;
            return true;
        }
        return false;
    }
    // Past an element: a comma (more follow) or the closing bracket (done); false for anything else.
    bool AfterElement(char close, bool& done) {
        SkipSpace();
        if (p_ == end_) return false;
        done = *p_ == close;
        if (!done && *p_ != ',') return false;
        ++p_;
        // Only a comma needs this: Object tests for a quote directly afterwards. After the comma
        // in "[1,]" the next Value meets the bracket, which no case accepts, so a trailing comma
        // fails.
        if (!done) SkipSpace();
        return true;
    }
    bool Object(Json& out, size_t depth) {
        // Tested before anything is read inside, which bounds the recursion. The outermost bracket
        // has depth 1, so a limit of 0 refuses every object and list.
        if (depth > depthLimit_) return false;
        Set(out, Json::object());
        if (OpenEmpty('}')) return true;
        // A skim keeps only the top level's keys, to see the template shape.
        const bool keepKeys = kBuild || depth == 1;
        std::string key;
        for (bool done = false; !done;) {
            if (p_ == end_ || *p_ != '"' || !String(keepKeys ? &key : nullptr)) return false;
            SkipSpace();
            if (p_ == end_ || *p_ != ':') return false;
            ++p_;
            SkipSpace();
            // The entry is made before its value is read, and the value is built in place. The
            // reference stays good during the recursion because nested reads touch only that
            // entry, never this map.
            if constexpr (kBuild) {
                // A repeated key keeps its last value, as the library's reader does.
                if (!Value(out.get_ref<Json::object_t&>()[key], depth)) return false;
            } else {
                // p_ is on the value's first character here, so a look is enough to tell an
                // object. A later "object" key overwrites the answer: {"object":{},"object":1}
                // ends with false, matching what a build would keep.
                if (depth == 1 && key == "object") objectKeyIsObject_ = p_ < end_ && *p_ == '{';
                if (!Value(out, depth)) return false;
            }
            if (!AfterElement('}', done)) return false;
        }
        return true;
    }
    // The elements wait on a stack shared by all levels, so each list is allocated once at its
    // final length rather than grown.
    bool Array(Json& out, size_t depth) {
        if (depth > depthLimit_) return false;
        Set(out, Json::array());
        if (OpenEmpty(']')) return true;
        if constexpr (!kBuild) {
            for (bool done = false; !done;)
                if (!Value(out, depth) || !AfterElement(']', done)) return false;
            return true;
        }
        // Elements below base belong to lists still open further out. For [1,[2,3],4] the inner
        // list starts at base 1, pushes 2 and 3, moves them out and shrinks the stack back to 1;
        // the outer list then pushes the inner list and 4.
        const size_t base = pending_.size();
        for (bool done = false; !done;) {
            // Read into a local, not into a slot of pending_, because a nested list may grow
            // pending_ and move its storage while this element is being read.
            Json element;
            if (!Value(element, depth) || !AfterElement(']', done)) return false;
            pending_.push_back(std::move(element));
        }
        auto& arr = out.get_ref<Json::array_t&>();
        arr.reserve(pending_.size() - base);
        for (size_t i = base; i < pending_.size(); ++i) arr.push_back(std::move(pending_[i]));
        // Drops the moved-from elements but keeps the capacity for later lists. A failed read
        // skips this step, which is fine because the whole document is then given up.
        pending_.resize(base);
        return true;
    }
    // Plain characters and the short escapes; UTF-8 as the library checks it (RFC 3629).
    // out null: checked only.
    bool String(std::string* out) {
        // p_ must be on the opening quote; on success it ends just past the closing one. Clearing
        // first lets Object reuse one key string for its whole loop.
        if (out) out->clear();
        ++p_;
        for (;;) {
            const char* run = p_;
            while (p_ < end_ && Is(*p_, kPlain)) ++p_;
            // Plain characters are appended as one run, not singly. The run may be empty, as
            // between two escapes.
            if (out) out->append(run, size_t(p_ - run));
            if (p_ == end_) return false;
            const auto c = static_cast<unsigned char>(*p_);
            if (c == '"') {
                ++p_;
                return true;
            }
            // A raw control character, such as an unescaped line break, isn't allowed inside a
            // JSON string.
            if (c < 0x20) return false;
            if (c == '\\') {
                // Both the backslash and the character after it must be there before p_[1] is
                // read.
                if (end_ - p_ < 2) return false;
                char e = p_[1];
                switch (e) {
                // These three stand for themselves, so e already holds the right character.
                case '"': case '\\': case '/': break;
                case 'b': e = '\b'; break;
                case 'f': e = '\f'; break;
                case 'n': e = '\n'; break;
                case 'r': e = '\r'; break;
                case 't': e = '\t'; break;
                default: return false;  // \u and anything wrong: the library's
                }
                if (out) *out += e;
                p_ += 2;
                continue;
            }
            // Only bytes from 0x80 up get this far, so a result of 0 means a malformed or cut-off
            // sequence, never an ASCII character.
            const size_t n = Utf8Length(p_, end_);
            if (!n) return false;
            if (out) out->append(p_, n);
            p_ += n;
        }
    }
    // Gives the length of the sequence at p, or 0 if it is invalid or runs past end. The first
    // byte fixes the length; stray continuation bytes, 0xC0, 0xC1 and anything above 0xF4 match no
    // range and fall through to 0. Needs p < end.
    static size_t Utf8Length(const char* p, const char* end) {
        auto at = [&](size_t i) { return static_cast<unsigned char>(p[i]); };
        auto in = [](unsigned char c, unsigned char lo, unsigned char hi) { return c >= lo && c <= hi; };
        const size_t room = size_t(end - p);
        const unsigned char c = at(0);
        if (in(c, 0xC2, 0xDF)) return room >= 2 && in(at(1), 0x80, 0xBF) ? 2 : 0;
        if (in(c, 0xE0, 0xEF)) {
            if (room < 3) return 0;
            // After 0xE0 a second byte below 0xA0 would be an overlong form, and after 0xED one
            // above 0x9F would encode a surrogate. So E0 80 80 gives 0, while E2 82 AC gives 3.
            const unsigned char lo = c == 0xE0 ? 0xA0 : 0x80, hi = c == 0xED ? 0x9F : 0xBF;
            return in(at(1), lo, hi) && in(at(2), 0x80, 0xBF) ? 3 : 0;
        }
        if (in(c, 0xF0, 0xF4)) {
            if (room < 4) return 0;
            // The same narrowing for four bytes: 0xF0 needs at least 0x90 to rule out overlong
            // forms, and 0xF4 at most 0x8F to stay within U+10FFFF.
            const unsigned char lo = c == 0xF0 ? 0x90 : 0x80, hi = c == 0xF4 ? 0x8F : 0xBF;
            return in(at(1), lo, hi) && in(at(2), 0x80, 0xBF) && in(at(3), 0x80, 0xBF) ? 4 : 0;
        }
        return 0;
    }
    // The library's kinds: a whole number is unsigned, or signed when negative; one with a
    // fraction or an exponent is a double read by strtod.
    bool Number(Json& out) {
        // q scans ahead and p_ moves only once the number has been accepted.
        const char* start = p_;
        const char* q = p_;
        auto digits = [&] {
            const char* d = q;
            while (q < end_ && *q >= '0' && *q <= '9') ++q;
            return q > d;
        };
        const bool negative = q < end_ && *q == '-';
        if (negative) ++q;
        if (q == end_) return false;
        const char* intBegin = q;
        // A leading zero must stand alone. In "01" the number ends after the 0, and the caller
        // fails on the 1.
        if (*q == '0') {
            ++q;
        } else if (*q >= '1' && *q <= '9') {
            digits();
        } else {
            return false;
        }
        const char* intEnd = q;
        const char *fracBegin = q, *fracEnd = q, *expBegin = nullptr;
        bool whole = true;
        if (q < end_ && *q == '.') {
            fracBegin = ++q;
            if (!digits()) return false;
            fracEnd = q;
            whole = false;
        }
        if (q < end_ && (*q == 'e' || *q == 'E')) {
            expBegin = ++q;
            if (q < end_ && (*q == '+' || *q == '-')) ++q;
            if (!digits()) return false;
            whole = false;
        }
        // Up to 19 digits fit both integer types; longer ones go to the library.
        const size_t length = size_t(q - start) - (negative ? 1 : 0);
        if (whole) {
            // Nineteen nines are still below 2^64, so the loop below can't overflow. Leading zeros
            // can't use up the count, as the grammar above has ruled them out.
            if (length > 19) return false;
            unsigned long long v = 0;
            for (const char* d = start + (negative ? 1 : 0); d < q; ++d) v = v * 10 + unsigned(*d - '0');
            constexpr unsigned long long kMostNegative = 1ull << 63;
            // A signed 64-bit integer goes down to exactly -2^63: -9223372036854775808 is read
            // here, and -9223372036854775809 is refused.
            if (negative && v > kMostNegative) return false;
            // The most negative value needs its own branch because 2^63 doesn't fit long long
            // before it is negated. "-0" becomes a signed 0.
            if (negative)
                Set(out, v == kMostNegative ? std::numeric_limits<long long>::min() : -static_cast<long long>(v));
            else
                Set(out, v);
            p_ = q;
            return true;
        }
        // Only the magnitude is worked out there. Applying the sign afterwards keeps "-0.0" a
        // negative zero.
        if (double d; ShortDecimal(intBegin, intEnd, fracBegin, fracEnd, expBegin, q, d)) {
            Set(out, negative ? -d : d);
            p_ = q;
            return true;
        }
        // strtod needs a terminated string, which a string_view doesn't promise, so the number is
        // copied. The buffer takes 63 characters and the terminator; anything longer fails.
        if (size_t(q - start) >= 64) return false;
        char buf[64];
        std::memcpy(buf, start, size_t(q - start));
        buf[q - start] = '\0';
        char* stop = nullptr;
        const double d = std::strtod(buf, &stop);
        // strtod follows the C locale's decimal point, so it may stop early under another locale;
        // the read then fails instead of giving a cut-off value. An overflow such as 1e999 fails
        // the finite test.
        if (stop != buf + (q - start) || !std::isfinite(d)) return false;
        Set(out, d);
        p_ = q;
        return true;
    }

    // A decimal of at most 19 significant digits whose value is below 2^53 and whose power of ten
    // is at most 22: both are exact doubles, so one division or multiplication gives the nearest
    // double, the very value strtod finds (the data's numbers are nearly all of this kind).
    static bool ShortDecimal(const char* intBegin, const char* intEnd, const char* fracBegin, const char* fracEnd,
                             const char* expBegin, const char* end, double& out) {
        // "1.25" gives m = 125 and e = -2, hence 125 / 100. "2.5e3" gives m = 25 and e = -1 + 3 =
        // 2, hence 25 * 100. Dividing for negative powers matters: 0.01 has no exact double, while
        // 100 has.
        static constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                            1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
        unsigned long long m = 0;
        int significant = 0;
        // Joins the integer and fraction digits into one whole number in m. Zeros before the first
        // other digit don't count: "0.001" gives m = 1 with e = -3. The twentieth significant
        // digit gives up, before a wrapped m can be used.
        auto take = [&](const char* b, const char* e) {
            for (const char* d = b; d < e; ++d) {
                if (m == 0 && *d == '0') continue;
                m = m * 10 + unsigned(*d - '0');
                if (++significant > 19) return false;
            }
            return true;
        };
        if (!take(intBegin, intEnd) || !take(fracBegin, fracEnd)) return false;
        long e = -long(fracEnd - fracBegin);
        if (expBegin) {
            const bool minus = *expBegin == '-';
            const char* d = expBegin + (*expBegin == '-' || *expBegin == '+' ? 1 : 0);
            // At most four exponent digits, so x stays below 10000. Longer exponents, even those
            // padded with zeros, go to strtod.
            if (end - d > 4) return false;
            long x = 0;
            for (; d < end; ++d) x = x * 10 + (*d - '0');
            e += minus ? -x : x;
        }
        // Zero needs no scaling, so it skips the limits on e: "0e300" is simply 0.
        if (m == 0) {
            out = 0.0;
            return true;
        }
        if (m > (1ull << 53) || e < -22 || e > 22) return false;
        out = e < 0 ? double(m) / kPow10[-e] : double(m) * kPow10[e];
        return true;
    }

    // The read position. It must be compared with end_ before it is read through, as the text need
    // not end in a terminator.
    const char* p_;
    const char* end_;
    size_t depthLimit_;
    std::vector<Json> pending_;
    bool topIsObject_ = false, objectKeyIsObject_ = false;
};

}  // namespace

bool ParseJsonQuick(std::string_view text, size_t depthLimit, Json& out) {
    return QuickJsonReader<true>(text, depthLimit).Document(out);
}

// templateShape is written only on success, so a caller must not rely on it after false.
bool SkimJsonQuick(std::string_view text, size_t depthLimit, bool& templateShape) {
    QuickJsonReader<false> reader(text, depthLimit);
    Json unused;
    if (!reader.Document(unused)) return false;
    templateShape = reader.TemplateShape();
    return true;
}

// The range is tested as a double before narrowing, because converting a value beyond the float
// range is undefined. 1e39 is refused, while 0.1 is rounded to a float. out is untouched on false.
bool JsonToFloat(const Json& j, float& out) {
    if (!j.is_number()) return false;
    double d = j.get<double>();
    if (!std::isfinite(d) || std::fabs(d) > double(std::numeric_limits<float>::max())) return false;
    out = float(d);
    return true;
}

bool JsonToInt(const Json& j, int& out) {
    constexpr int lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
    // Must come before the signed test: the library's is_number_integer is true for unsigned
    // values too, and reading 2^64 - 1 as int64_t would give -1, which would pass the range check.
    if (j.is_number_unsigned()) {
        if (j.get<uint64_t>() > uint64_t(hi)) return false;
        out = int(j.get<uint64_t>());
        return true;
    }
    if (j.is_number_integer()) {
        int64_t v = j.get<int64_t>();
        if (v < lo || v > hi) return false;
        out = int(v);
        return true;
    }
    if (j.is_number_float()) {
        double d = j.get<double>();
        // A whole number written as a double counts: 3.0 gives 3 and 3.5 is refused. Both int
        // limits are exact as doubles, so the comparisons are exact and the cast below stays in
        // range.
        if (!std::isfinite(d) || d < double(lo) || d > double(hi) || d != std::trunc(d)) return false;
        out = int(d);
        return true;
    }
    return false;
}

namespace {

// Finds a value again once an object reference resolves: the owning component may have gone, and a
// list may have changed size. Null when the value is no longer there.
using Locator = std::function<void*()>;

// Where a value being read sits: a field of a component, or an element of a list that sits somewhere.
// A locator is made from it only when a reference is deferred, so plain values cost nothing.
struct Where {
    // Either owner and field are set, for a field itself, or parent, list and index, for an
    // element. parent points into the stack frame of the enclosing ReadValue, so Make must be
    // called before that read returns.
    Component* owner = nullptr;
    const FieldInfo* field = nullptr;
    const Where* parent = nullptr;
    const FieldType* list = nullptr;
    size_t index = 0;

    // Copies the chain into nested closures that no longer need any Where. A call starts at the
    // owner and walks inwards, checking each index against the list's present size: the third
    // element of a list that has shrunk to two gives null. The FieldType of a list is held by
    // pointer and must outlive the locator.
    Locator Make() const {
        if (!parent)
            return [owner = Ref<Component>(owner), at = field->at]() -> void* {
                Component* p = owner.get();
                return p ? at(*p) : nullptr;
            };
        return [outer = parent->Make(), list = list, i = index]() -> void* {
            void* l = outer();
            return l && i < list->size(l) ? list->at(l, i) : nullptr;
        };
    }
};

// Slots past the end of j keep what the caller put there, which is how a colour without alpha and
// a Vec3 without z get their defaults. A bad element leaves the earlier slots already written.
bool ReadFloats(const Json& j, size_t minN, size_t maxN, float* out, std::string& err) {
    if (!j.is_array() || j.size() < minN || j.size() > maxN) {
        err = "expected a list of " + std::to_string(minN) + (minN == maxN ? "" : " to " + std::to_string(maxN)) +
              " numbers, got " + j.dump();
        return false;
    }
    for (size_t i = 0; i < j.size(); ++i) {
        if (!JsonToFloat(j[i], out[i])) {
            err = "expected numbers within the float range, got " + j.dump();
            return false;
        }
    }
    return true;
}

}  // namespace

bool ParseColor(const Json& j, Color& out, std::string& err) {
    if (j.is_string()) {
        const std::string& s = j.get_ref<const std::string&>();
        auto digit = [](char ch) {
            if (ch >= '0' && ch <= '9') return ch - '0';
            if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
            if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
            return -1;
        };
        // Alpha starts at 255, so a colour of six digits is opaque.
        unsigned channel[4] = {0, 0, 0, 255};
        bool ok = (s.size() == 7 || s.size() == 9) && s[0] == '#';
        // The size test guarantees a second digit for each pair, and i / 2 maps 1, 3, 5, 7 to
        // channels 0 to 3. In "#ff8000" the pair "80" gives 8 * 16 + 0 = 128 for green, about
        // 0.502. A bad digit makes ok false, so its channel value is never used.
        for (size_t i = 1; ok && i < s.size(); i += 2) {
            const int hi = digit(s[i]), lo = digit(s[i + 1]);
            ok = hi >= 0 && lo >= 0;
            channel[i / 2] = unsigned(hi * 16 + lo);
        }
        if (!ok) {
            err = "expected a colour \"#rrggbb\" or \"#rrggbbaa\", got " + j.dump();
            return false;
        }
        out = {float(channel[0]) / 255.f, float(channel[1]) / 255.f, float(channel[2]) / 255.f,
               float(channel[3]) / 255.f};
        return true;
    }
    float f[4] = {1, 1, 1, 1};
    if (!ReadFloats(j, 3, 4, f, err)) {
        // Replaces the message from ReadFloats, which would not mention the string form.
        err = "expected a colour \"#rrggbb\" or [r, g, b, a], got " + j.dump();
        return false;
    }
    out = {f[0], f[1], f[2], f[3]};
    return true;
}

namespace {

// An event is a list of calls: {"target": PATH, "component": TYPE?, "op": NAME, "arg": VALUE?}.
// The target is checked once the tree exists; the argument is read by the operation's kind.
bool ReadEvent(Event& v, const Json& j, LoadContext& ctx, std::string& err, const Where& place) {
    if (!j.is_array()) {
        err = "expected a list of calls";
        return false;
    }
    // Clearing first drops what the old calls held. The full size is set before anything is
    // deferred, so an index is enough to find a call later.
    v.calls.clear();
    v.calls.resize(j.size());
    for (size_t i = 0; i < j.size(); ++i) {
        const Json& c = j[i];
        std::string where = "call " + std::to_string(i) + ": ";
        // The contains tests must come first: on a const Json, operator[] with a missing key is
        // undefined.
        if (!c.is_object() || !c.contains("target") || !c.contains("op") || !c["target"].is_string() ||
            !c["op"].is_string()) {
            err = where + "expected {\"target\": path, \"op\": name, ...}";
            return false;
        }
        // An unknown key is an error, so a misspelt "arg" is reported and not silently dropped.
        for (auto& [k, val] : c.items()) {
            (void)val;
            if (k != "target" && k != "component" && k != "op" && k != "arg") {
                err = where + "unknown key \"" + k + "\"";
                return false;
            }
        }
        BoundCall& bc = v.calls[i];
        bc.op = c["op"].get<std::string>();
        if (c.contains("component")) {
            if (!c["component"].is_string()) {
                err = where + "component must be a type name";
                return false;
            }
            bc.component = c["component"].get<std::string>();
            // The type name can be checked now because it depends only on the registry; whether
            // the target has such a component must wait for the tree.
            if (!Registry::Global().Find(bc.component)) {
                err = where + "unknown component type \"" + bc.component + "\"";
                return false;
            }
        }
        // A missing "arg" becomes null, so leaving it out and writing null mean the same from here
        // on.
        Json arg = c.contains("arg") ? c["arg"] : Json();
        // The call is found again through its owner, which may be gone by then.
        auto call_at = [locate = place.Make(), i]() -> BoundCall* {
            auto* ev = static_cast<Event*>(locate());
            return ev && i < ev->calls.size() ? &ev->calls[i] : nullptr;
        };
        // arg and where are copied, since j and this frame are gone by the time the callback runs.
        // ctx is held by reference, so the context must outlive its own queue.
        ctx.Defer(c["target"].get<std::string>(), [call_at, arg, where, &ctx](Object* o, std::string& e) -> bool {
            if (!o) {
                e = where + "target is null";
                return false;
            }
            BoundCall* found = call_at();
            // A call that has gone is no error; there is just nothing left to bind.
            if (!found) return true;
            BoundCall& call = *found;
            // Find the operation to learn its argument kind.
            const OpInfo* info = nullptr;
            for (auto& comp : o->components()) {
                // The first component with the operation decides the argument kind. With a type
                // name given, other types are passed over; without one, the order of the
                // components decides.
                if (!call.component.empty() && comp->typeName() != call.component) continue;
                if (comp->typeInfo())
                    if (auto* op = comp->typeInfo()->op(call.op)) {
                        info = op;
                        break;
                    }
            }
            if (!info) {
                e = where + "no component " + (call.component.empty() ? "" : "\"" + call.component + "\" ") +
                    "on \"" + o->path() + "\" has the operation \"" + call.op + "\"";
                return false;
            }
            call.target = o;
            call.arg.kind = info->arg;
            // Each case returns once its argument has been accepted; a break leads to the shared
            // message after the switch.
            switch (info->arg) {
            case ArgKind::None:
                if (!arg.is_null()) {
                    e = where + "\"" + call.op + "\" takes no argument";
                    return false;
                }
                return true;
            case ArgKind::Int:
                // The integer test makes this stricter than an int field: JsonToInt alone would
                // take 3.0, which is refused here.
                if (!arg.is_number_integer() || !JsonToInt(arg, call.arg.i)) break;
                return true;
            case ArgKind::Float:
                if (!JsonToFloat(arg, call.arg.f)) break;
                return true;
            case ArgKind::String:
                if (!arg.is_string()) break;
                call.arg.s = arg.get<std::string>();
                return true;
            case ArgKind::Bool:
                if (!arg.is_boolean()) break;
                call.arg.b = arg.get<bool>();
                return true;
            case ArgKind::Object:
                if (arg.is_null()) return true;
                if (!arg.is_string()) break;
                // The argument is a path of its own, so this queues a second reference while the
                // first is being resolved. A context must therefore accept Defer from inside a
                // callback. The call is looked up afresh, as it may have gone in between.
                ctx.Defer(arg.get<std::string>(), [call_at](Object* target, std::string&) {
                    if (BoundCall* later = call_at()) later->arg.o = target;
                    return true;
                });
                return true;
            }
            e = where + "\"" + call.op + "\" takes " + ArgKindName(info->arg) + ", got " + arg.dump();
            return false;
        });
    }
    return true;
}

// Writes the same keys that ReadEvent accepts. An empty component is left out, because on reading
// a given name is looked up in the registry. An Object argument is written as a path, like the
// target.
Json WriteEvent(const Event& v, SaveContext& ctx) {
    Json a = Json::array();
    for (auto& c : v.calls) {
        Json o;
        o["target"] = ctx.PathOf(c.target.get());
        if (!c.component.empty()) o["component"] = c.component;
        o["op"] = c.op;
        switch (c.arg.kind) {
        case ArgKind::None: break;
        case ArgKind::Int: o["arg"] = c.arg.i; break;
        case ArgKind::Float: o["arg"] = c.arg.f; break;
        case ArgKind::String: o["arg"] = c.arg.s; break;
        case ArgKind::Bool: o["arg"] = c.arg.b; break;
        case ArgKind::Object: o["arg"] = ctx.PathOf(c.arg.o.get()); break;
        }
        a.push_back(o);
    }
    return a;
}


// v must point to a live value of the kind t describes, and where must describe that same value: v
// serves what is read now, where what is deferred. On false, err is set and v may be partly
// changed, as when a later list element fails.
bool ReadValue(const FieldType& t, void* v, const Json& j, LoadContext& ctx, std::string& err, const Where& where) {
    using K = FieldType::Kind;
    switch (t.kind) {
    case K::Int:
        if (JsonToInt(j, *static_cast<int*>(v))) return true;
        err = std::string(j.is_number() ? "expected a whole number within the int range" : "expected a whole number") +
              ", got " + j.dump();
        return false;
    case K::Float:
        if (!j.is_number()) {
            err = "expected a number, got " + j.dump();
            return false;
        }
        if (!JsonToFloat(j, *static_cast<float*>(v))) {
            err = "number beyond the float range, got " + j.dump();
            return false;
        }
        return true;
    case K::Bool:
        if (!j.is_boolean()) {
            err = "expected true or false, got " + j.dump();
            return false;
        }
        *static_cast<bool*>(v) = j.get<bool>();
        return true;
    case K::String:
        if (!j.is_string()) {
            err = "expected a string, got " + j.dump();
            return false;
        }
        *static_cast<std::string*>(v) = j.get<std::string>();
        return true;
    case K::Vec2: {
        float f[2];
        if (!ReadFloats(j, 2, 2, f, err)) return false;
        *static_cast<Vec2*>(v) = {f[0], f[1]};
        return true;
    }
    case K::Vec3: {
        // Two numbers are enough: [1, 2] reads as (1, 2, 0).
        float f[3] = {0, 0, 0};
        if (!ReadFloats(j, 2, 3, f, err)) return false;
        *static_cast<Vec3*>(v) = {f[0], f[1], f[2]};
        return true;
    }
    case K::Color: return ParseColor(j, *static_cast<Color*>(v), err);
    case K::Template: {
        auto& tmpl = *static_cast<Template*>(v);
        if (j.is_null()) {
            tmpl = nullptr;
            return true;
        }
        if (!j.is_string()) {
            err = "expected a template file name (string), got " + j.dump();
            return false;
        }
        tmpl = ctx.LoadTemplate(j.get<std::string>(), err);
        return tmpl != nullptr;
    }
    case K::Event: return ReadEvent(*static_cast<Event*>(v), j, ctx, err, where);
    case K::Choice: {
        // The list of names is built only when a message needs it.
        auto names = [&t] {
            std::string s;
            for (auto& [n, e] : t.choices) s += (s.empty() ? "" : ", ") + n;
            return s;
        };
        if (!j.is_string()) {
            err = "expected one of: " + names();
            return false;
        }
        for (auto& [n, e] : t.choices)
            if (j.get<std::string>() == n) {
                t.setChoice(v, e);
                return true;
            }
        err = "\"" + j.get<std::string>() + "\" is not one of: " + names();
        return false;
    }
    case K::Reference:
        // Null needs no tree, so it is set at once; only a path has to wait.
        if (j.is_null()) return t.setReference(v, nullptr, err);
        if (!j.is_string()) {
            err = "expected an object path (string) or null";
            return false;
        }
        // t is captured by reference and must still exist when the path is resolved. If the field
        // has gone by then, the callback reports success and sets nothing.
        ctx.Defer(j.get<std::string>(), [&t, locate = where.Make()](Object* o, std::string& e) -> bool {
            void* field = locate();
            return !field || t.setReference(field, o, e);
        });
        return true;
    case K::List: {
        if (!j.is_array()) {
            err = std::string("expected a list of ") + t.element->name;
            return false;
        }
        // Sized before the loop so that the elements aren't moved by growth while they are being
        // read, and so that their indexes hold for deferred references.
        t.resize(v, j.size());
        for (size_t i = 0; i < j.size(); ++i) {
            Where element;
            element.parent = &where;
            element.list = &t;
            element.index = i;
            // Each level puts its own index in front of the inner message, so a fault in a nested
            // list reads "element 2: element 0: ...".
            std::string e;
            if (!ReadValue(*t.element, t.at(v, i), j[i], ctx, e, element)) {
                err = "element " + std::to_string(i) + ": " + e;
                return false;
            }
        }
        return true;
    }
    // The codec gets the bare field pointer but not where. That pointer is good for the read
    // itself; nothing here helps the codec find the field again later.
    case K::Custom: return t.custom->read(v, j, ctx, err);
    }
    return false;
}

// The counterpart of ReadValue: each kind is written in a form that ReadValue takes back. Lists
// recurse by element type, and paths and template names come from the context.
Json WriteValue(const FieldType& t, const void* v, SaveContext& ctx) {
    using K = FieldType::Kind;
    switch (t.kind) {
    case K::Int: return *static_cast<const int*>(v);
    case K::Float: return *static_cast<const float*>(v);
    case K::Bool: return *static_cast<const bool*>(v);
    case K::String: return *static_cast<const std::string*>(v);
    case K::Vec2: {
        auto& p = *static_cast<const Vec2*>(v);
        return Json::array({p.x, p.y});
    }
    case K::Vec3: {
        auto& p = *static_cast<const Vec3*>(v);
        return Json::array({p.x, p.y, p.z});
    }
    case K::Color: {
        auto& c = *static_cast<const Color*>(v);
        return Json::array({c.r, c.g, c.b, c.a});
    }
    case K::Template: return ctx.TemplateName(*static_cast<const Template*>(v));
    case K::Event: return WriteEvent(*static_cast<const Event*>(v), ctx);
    case K::Choice: {
        // A stored value that matches none of the choices is written as null, not as a number.
        int e = t.getChoice(v);
        for (auto& [n, value] : t.choices)
            if (value == e) return n;
        return nullptr;
    }
    case K::Reference: {
        Object* o = t.getReference(v);
        return o ? ctx.PathOf(o) : Json(nullptr);
    }
    case K::List: {
        Json a = Json::array();
        for (size_t i = 0, n = t.size(v); i < n; ++i) a.push_back(WriteValue(*t.element, t.atConst(v, i), ctx));
        return a;
    }
    case K::Custom: return t.custom->write(v, ctx);
    }
    return nullptr;
}

}  // namespace

// where lives only for this call. Deferred references stay valid because they keep a locator made
// from it, which starts from the component and the field's accessor.
bool ReadField(const FieldInfo& f, Component& c, const Json& j, LoadContext& ctx, std::string& err) {
    Where where;
    where.owner = &c;
    where.field = &f;
    return ReadValue(*f.type, f.at(c), j, ctx, err, where);
}

Json WriteField(const FieldInfo& f, const Component& c, SaveContext& ctx) {
    // The accessor only finds the field; nothing is written through it here.
    return WriteValue(*f.type, f.at(const_cast<Component&>(c)), ctx);
}

}  // namespace eng
