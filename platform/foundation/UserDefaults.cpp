/*
 * Keeps a key-value preferences store in memory and mirrors it into one JSON file. On every write,
 * values are encoded into a tagged JSON tree, and on load they are decoded back, so each kind
 * returns as the kind it was. A store loads in its constructor. Each successful set, and each
 * remove of a present key, rewrites the whole file atomically under the instance mutex. Registered
 * defaults live only in memory and answer reads for keys that have no stored value. A process-wide
 * standard instance is created lazily behind its own mutex and can be dropped and reloaded.
 */
#include "platform/foundation/UserDefaults.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/foundation/FileUtil.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Sandbox.h"

namespace pf {

// File form: one JSON object {"format": kFormat, "values": {key: encoded, ...}}. Texts, integers,
// booleans and arrays are plain JSON; every JSON object inside "values" is a tag, so reals
// ({"$real": "2.5"}), dates ({"$date": "<seconds since 1970>"}), bytes ({"$data": "<base64>"})
// and dictionaries ({"$dict": {...}}) come back as exactly what was stored: an integer never
// turns into a real or the other way round.
namespace {

// Load treats any file whose "format" text differs from this one as damaged, so changing it sets
// existing files aside.
constexpr const char* kFormat = "reward-app defaults 1";

const char* kBase64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string base64Encode(const Bytes& in) {
    std::string out;
    // The output holds four characters for each started group of three bytes; for example, 4 bytes
    // give (4+2)/3*4 = 8.
    out.reserve((in.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 2 < in.size(); i += 3) {
        const std::uint32_t n = (in[i] << 16) | (in[i + 1] << 8) | in[i + 2];
        out += kBase64[(n >> 18) & 63];
        out += kBase64[(n >> 12) & 63];
        out += kBase64[(n >> 6) & 63];
        out += kBase64[n & 63];
    }
    // One leftover byte gives two characters and "=="; two leftover bytes give three characters
    // and one "=". For example, bytes 0x4D 0x61 encode as "TWE=".
    if (i < in.size()) {
        std::uint32_t n = in[i] << 16;
        if (i + 1 < in.size()) n |= in[i + 1] << 8;
        out += kBase64[(n >> 18) & 63];
        out += kBase64[(n >> 12) & 63];
        out += i + 1 < in.size() ? kBase64[(n >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::optional<Bytes> base64Decode(std::string_view in) {
    // Only padded input is accepted, because decoding works in whole groups of four.
    if (in.size() % 4 != 0) return std::nullopt;
    auto digit = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    Bytes out;
    out.reserve(in.size() / 4 * 3);
    for (std::size_t i = 0; i < in.size(); i += 4) {
        const bool last = i + 4 == in.size();
        int d[4];
        int pad = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = in[i + static_cast<std::size_t>(k)];
            // '=' is allowed only in the last group, and only in its third or fourth place. Once
            // padding starts, every later character must be '=' too, so "TQ=A" is rejected.
            if (c == '=' && last && k >= 2) {
                d[k] = 0;
                ++pad;
            } else if (pad > 0 || (d[k] = digit(c)) < 0) {
                return std::nullopt;
            }
        }
        const std::uint32_t n = (static_cast<std::uint32_t>(d[0]) << 18) | (static_cast<std::uint32_t>(d[1]) << 12) |
                                (static_cast<std::uint32_t>(d[2]) << 6) | static_cast<std::uint32_t>(d[3]);
        // Each '=' drops one trailing byte: "TQ==" gives the single byte 0x4D.
        out.push_back(static_cast<std::uint8_t>(n >> 16));
        if (pad < 2) out.push_back(static_cast<std::uint8_t>(n >> 8));
        if (pad < 1) out.push_back(static_cast<std::uint8_t>(n));
    }
    return out;
}

Value tagged(const char* tag, Value inner) { return Value(Dict{{tag, std::move(inner)}}); }

// Value -> JSON-writable tree; nil when the value cannot be stored.
Value encode(const Value& v, std::size_t depth) {
    // Each dictionary level takes two JSON levels (tag and body); stay well inside the reader.
    if (depth > json::kMaxDepth / 2 - 4) return {};
    switch (v.kind()) {
    case Value::Kind::Bool:
    case Value::Kind::Int:
    case Value::Kind::String: return v;
    case Value::Kind::Real:
        // Non-finite reals are refused because readReal would not accept their text back on load.
        if (!std::isfinite(v.doubleValue())) return {};
        // Reals are stored as tagged text, so a real with an integral value such as 2.0 is not
        // read back as an integer.
        return tagged("$real", Value(formatReal(v.doubleValue())));
    case Value::Kind::Date:
        if (!std::isfinite(v.date().secondsSince1970)) return {};
        return tagged("$date", Value(formatReal(v.date().secondsSince1970)));
    case Value::Kind::Data: return tagged("$data", Value(base64Encode(v.bytes())));
    case Value::Kind::Array: {
        Array out;
        out.reserve(v.count());
        for (const auto& item : v.array()) {
            Value e = encode(item, depth + 1);
            // One unstorable element makes the whole container unstorable, so set refuses it
            // rather than storing part of it.
            if (e.isNil()) return {};
            out.push(std::move(e));
        }
        return Value(std::move(out));
    }
    case Value::Kind::Dict: {
        Dict out;
        out.reserve(v.count());
        for (const auto& [k, item] : v.dict()) {
            Value e = encode(item, depth + 1);
            if (e.isNil()) return {};
            out.set(k, std::move(e));
        }
        return tagged("$dict", Value(std::move(out)));
    }
    default: return {};  // nil, null and objects are not preferences
    }
}

std::optional<double> readReal(const Value& v) {
    if (!v.isString()) return std::nullopt;
    const std::string text(v.textView());
    char* end = nullptr;
    const double d = std::strtod(text.c_str(), &end);
    // The whole text must be consumed: "2.5" gives 2.5, while "", "2.5x" and "inf" give nothing.
    if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(d)) return std::nullopt;
    return d;
}

// JSON tree of the file -> stored value; nil when the tree is not one this module wrote.
Value decode(const Value& v) {
    switch (v.kind()) {
    case Value::Kind::Bool:
    case Value::Kind::Int:
    case Value::Kind::String: return v;
    case Value::Kind::Array: {
        Array out;
        out.reserve(v.count());
        for (const auto& item : v.array()) {
            Value d = decode(item);
            if (d.isNil()) return {};
            out.push(std::move(d));
        }
        return Value(std::move(out));
    }
    case Value::Kind::Dict: {
        const Dict tag = v.dict();
        // A tag is an object with exactly one entry. An untagged object, or one with extra keys,
        // is a tree this module did not write.
        if (tag.size() != 1) return {};
        const auto& [name, inner] = tag.entries().front();
        if (name == "$real") {
            if (auto d = readReal(inner)) return Value(*d);
        } else if (name == "$date") {
            if (auto d = readReal(inner)) return Value(Date{*d});
        } else if (name == "$data") {
            if (inner.isString())
                if (auto b = base64Decode(inner.textView())) return Value::data(std::move(*b));
        } else if (name == "$dict" && inner.isDict()) {
            Dict out;
            out.reserve(inner.count());
            for (const auto& [k, item] : inner.dict()) {
                Value d = decode(item);
                if (d.isNil()) return {};
                out.set(k, std::move(d));
            }
            return Value(std::move(out));
        }
        // An unknown tag, or a tag whose body does not parse, falls through to nil, which load
        // treats as damage.
        return {};
    }
    default: return {};
    }
}

// Containers are copied in and out, so a caller changing its array afterwards changes neither
// the store nor the file behind its back.
Value deepCopy(const Value& v) {
    if (v.isArray()) {
        Array out;
        out.reserve(v.count());
        for (const auto& item : v.array()) out.push(deepCopy(item));
        return Value(std::move(out));
    }
    if (v.isDict()) {
        Dict out;
        out.reserve(v.count());
        for (const auto& [k, item] : v.dict()) out.set(k, deepCopy(item));
        return Value(std::move(out));
    }
    return v;
}

std::mutex& standardMutex() {
    // The mutex and the slot are allocated once and never deleted, so no destructor runs for them
    // at program exit.
    static auto* m = new std::mutex;
    return *m;
}

std::unique_ptr<UserDefaults>& standardSlot() {
    static auto* slot = new std::unique_ptr<UserDefaults>;
    return *slot;
}

}  // namespace

UserDefaults& UserDefaults::standard() {
    std::lock_guard lock(standardMutex());
    auto& slot = standardSlot();
    // The path is built on the first call. Later calls return the same instance until
    // resetStandard drops it.
    if (!slot) slot = std::make_unique<UserDefaults>(FileUtil::join(Sandbox::preferencesPath(), "standard.defaults"));
    return *slot;
}

void UserDefaults::resetStandard() {
    std::lock_guard lock(standardMutex());
    auto& slot = standardSlot();
    // The store is written before it is dropped, so the next standard() reloads what was in
    // memory.
    if (slot) slot->synchronize();
    // References returned by earlier standard() calls must not be used after this, because the
    // instance they name is destroyed.
    slot.reset();
}

UserDefaults::UserDefaults(std::string filePath) : m_path(std::move(filePath)) { load(); }

void UserDefaults::load() {
    std::lock_guard lock(m_mutex);
    // The values are cleared first, so a missing or unreadable file leaves an empty store rather
    // than stale values.
    m_values = Dict();
    if (!FileUtil::exists(m_path)) return;
    const auto bytes = FileUtil::readFile(m_path);
    if (!bytes) {
        log("UserDefaults: cannot read " + m_path);
        return;
    }
    const Value root = json::parse(*bytes);
    const Value values = root["values"];
    // A file counts as this module's only when it is an object with the matching format text and
    // an object of values.
    bool ok = root.isDict() && root["format"].textView() == kFormat && values.isDict();
    Dict loaded;
    if (ok) {
        // Entries are decoded into a separate dictionary, so a damaged entry partway through
        // leaves m_values empty instead of half loaded.
        for (const auto& [k, item] : values.dict()) {
            Value d = decode(item);
            if (d.isNil()) {
                ok = false;
                break;
            }
            loaded.set(k, std::move(d));
        }
    }
    if (!ok) {
        // Keep the damaged file for inspection and start empty rather than refuse to start.
        const std::string aside = m_path + ".damaged";
        // If the file cannot be renamed it is removed, so the same damaged file is not found again
        // on the next load.
        if (std::rename(m_path.c_str(), aside.c_str()) != 0) FileUtil::removeFile(m_path);
        log("UserDefaults: damaged preferences file set aside as " + aside);
        return;
    }
    m_values = std::move(loaded);
}

Value UserDefaults::object(std::string_view key) const {
    std::lock_guard lock(m_mutex);
    Value v = m_values.get(key);
    // A stored value shadows a registered default; the caller gets nil only when the key is in
    // neither.
    if (v.isNil()) v = m_registered.get(key);
    return deepCopy(v);
}

bool UserDefaults::contains(std::string_view key) const {
    std::lock_guard lock(m_mutex);
    return m_values.contains(key);
}

bool UserDefaults::set(std::string_view key, const Value& value) {
    // Setting nil is how a key is removed, and it always reports success.
    if (value.isNil()) {
        remove(key);
        return true;
    }
    // The encoded tree is thrown away here: it only decides whether the value can be stored, so a
    // refused value leaves memory and the file unchanged.
    if (encode(value, 0).isNil()) return false;
    std::lock_guard lock(m_mutex);
    // The memory copy changes before the write, so when the write fails the call returns false but
    // the new value still answers reads.
    m_values.set(key, deepCopy(value));
    return writeLocked();
}

void UserDefaults::remove(std::string_view key) {
    std::lock_guard lock(m_mutex);
    // Removing an absent key writes nothing.
    if (!m_values.contains(key)) return;
    m_values.remove(key);
    writeLocked();
}

void UserDefaults::registerDefaults(const Dict& defaults) {
    std::lock_guard lock(m_mutex);
    for (const auto& [k, v] : defaults)
        if (!encode(v, 0).isNil()) m_registered.set(k, deepCopy(v));
}

bool UserDefaults::synchronize() {
    std::lock_guard lock(m_mutex);
    return writeLocked();
}

Dict UserDefaults::dictionaryRepresentation() const {
    std::lock_guard lock(m_mutex);
    // Registered defaults go in first and stored values are set over them, so a key in both shows
    // its stored value.
    Dict out = deepCopy(Value(m_registered)).dict();
    for (const auto& [k, v] : m_values) out.set(k, deepCopy(v));
    return out;
}

bool UserDefaults::writeLocked() {
    Dict values;
    values.reserve(m_values.size());
    // Every write re-encodes the whole store, so its cost grows with the number of keys, not with
    // the size of the change.
    for (const auto& [k, v] : m_values) values.set(k, encode(v, 0));
    const Dict root{{"format", Value(kFormat)}, {"values", Value(std::move(values))}};
    const auto text = json::write(Value(root));
    if (!text) return false;
    // The file is written with owner-only permissions, 0600.
    if (!FileUtil::writeFileAtomically(m_path, *text, 0600)) {
        log("UserDefaults: cannot write " + m_path);
        return false;
    }
    return true;
}

}  // namespace pf
