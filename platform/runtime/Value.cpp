#include "platform/runtime/Value.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "platform/runtime/Object.h"

namespace pf {

namespace {

const std::string& emptyString() {
    static const std::string s;
    return s;
}

const Bytes& emptyBytes() {
    static const Bytes b;
    return b;
}

std::uint64_t hashKey(std::string_view key) {
    // FNV-1a: keys are short, and this needs no allocation.
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char c : key) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

constexpr std::size_t kIndexThreshold = 12;

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Reads a leading decimal number the way the platform's text readings do.
double readLeadingReal(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && isSpace(s[i])) ++i;
    std::size_t start = i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    bool digits = false;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') { ++i; digits = true; }
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') { ++i; digits = true; }
    }
    if (!digits) return 0;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
        if (j < s.size() && s[j] >= '0' && s[j] <= '9') {
            while (j < s.size() && s[j] >= '0' && s[j] <= '9') ++j;
            i = j;
        }
    }
    std::string buf(s.substr(start, i - start));
    if (!buf.empty() && buf[0] == '+') buf.erase(0, 1);
    double d = std::strtod(buf.c_str(), nullptr);
    return std::isfinite(d) ? d : 0;
}

long long readLeadingInteger(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && isSpace(s[i])) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    unsigned long long v = 0;
    bool overflow = false;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
        unsigned digit = static_cast<unsigned>(s[i] - '0');
        if (v > (std::numeric_limits<unsigned long long>::max() - digit) / 10) overflow = true;
        else v = v * 10 + digit;
        ++i;
    }
    const auto maxPos = static_cast<unsigned long long>(std::numeric_limits<long long>::max());
    if (overflow || v > maxPos + (negative ? 1 : 0))
        return negative ? std::numeric_limits<long long>::min() : std::numeric_limits<long long>::max();
    if (negative) return v == maxPos + 1 ? std::numeric_limits<long long>::min() : -static_cast<long long>(v);
    return static_cast<long long>(v);
}

long long clampToInteger(double d) {
    if (std::isnan(d)) return 0;
    if (d >= 9.2233720368547758e18) return std::numeric_limits<long long>::max();
    if (d <= -9.2233720368547758e18) return std::numeric_limits<long long>::min();
    return static_cast<long long>(d);
}

void appendEscapedForDescription(std::string& out, std::string_view s) {
    bool plain = !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.';
    });
    if (plain) {
        out += s;
        return;
    }
    out += '"';
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    out += '"';
}

void describe(const Value& v, std::string& out, int indent) {
    const std::string pad(static_cast<std::size_t>(indent) * 4, ' ');
    switch (v.kind()) {
    case Value::Kind::Nil: out += "(null)"; break;
    case Value::Kind::Null: out += "<null>"; break;
    case Value::Kind::String: out += v.textView(); break;
    case Value::Kind::Array: {
        out += "(\n";
        const auto arr = v.array();
        for (std::size_t i = 0; i < arr.size(); ++i) {
            out += pad + "    ";
            const Value item = arr.at(i);
            if (item.isString()) appendEscapedForDescription(out, item.textView());
            else describe(item, out, indent + 1);
            if (i + 1 < arr.size()) out += ',';
            out += '\n';
        }
        out += pad + ")";
        break;
    }
    case Value::Kind::Dict: {
        out += "{\n";
        for (const auto& [k, item] : v.dict()) {
            out += pad + "    ";
            appendEscapedForDescription(out, k);
            out += " = ";
            if (item.isString()) appendEscapedForDescription(out, item.textView());
            else describe(item, out, indent + 1);
            out += ";\n";
        }
        out += pad + "}";
        break;
    }
    case Value::Kind::Data: {
        static const char* hex = "0123456789abcdef";
        out += '<';
        const auto& b = v.bytes();
        for (std::size_t i = 0; i < b.size(); ++i) {
            if (i && i % 4 == 0) out += ' ';
            out += hex[b[i] >> 4];
            out += hex[b[i] & 15];
        }
        out += '>';
        break;
    }
    case Value::Kind::Date: {
        const auto whole = v.date().calendarSeconds();
        if (!whole) {
            out += "(invalid date)";
            break;
        }
        char buf[64];
        const std::time_t secs = static_cast<std::time_t>(*whole);
        std::tm tm{};
        gmtime_r(&secs, &tm);
        std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S +0000", &tm);
        out += buf;
        break;
    }
    case Value::Kind::Object: {
        const auto o = v.object();
        out += o ? o->description() : std::string("(null)");
        break;
    }
    default: out += v.text(); break;
    }
}

}  // namespace

std::size_t utf16Length(std::string_view s) {
    std::size_t units = 0;
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::size_t len = 1;
        if (c >= 0xF0 && c <= 0xF4) len = 4;
        else if (c >= 0xE0) len = 3;
        else if (c >= 0xC2 && c < 0xE0) len = 2;
        bool valid = i + len <= s.size();
        for (std::size_t k = 1; valid && k < len; ++k)
            valid = (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80;
        if (!valid || (c >= 0x80 && c < 0xC2) || c > 0xF4) len = 1;
        units += (len == 4 && valid) ? 2 : 1;
        i += len;
    }
    return units;
}

std::string formatReal(double d) {
    if (std::isnan(d)) return "nan";
    if (std::isinf(d)) return d > 0 ? "inf" : "-inf";
    if (d == std::floor(d) && std::fabs(d) < 1e15) {
        char buf[32];
        auto [p, ec] = std::to_chars(buf, buf + sizeof buf, static_cast<long long>(d));
        (void)ec;
        return std::string(buf, p);
    }
    char buf[64];
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, d);
    (void)ec;
    return std::string(buf, p);
}

// ----- Array -----

Array::Array() : m_storage(std::make_shared<ArrayStorage>()) {}
Array::Array(std::shared_ptr<ArrayStorage> storage)
    : m_storage(storage ? std::move(storage) : std::make_shared<ArrayStorage>()) {}
Array::Array(std::initializer_list<Value> items) : Array() { m_storage->items.assign(items); }
std::size_t Array::size() const { return m_storage->items.size(); }
Value Array::at(std::size_t index) const { return index < size() ? m_storage->items[index] : Value(); }
Value Array::operator[](std::size_t index) const { return at(index); }
void Array::push(Value v) { m_storage->items.push_back(std::move(v)); }
void Array::insert(std::size_t index, Value v) {
    auto& items = m_storage->items;
    items.insert(items.begin() + static_cast<std::ptrdiff_t>(std::min(index, items.size())), std::move(v));
}
void Array::set(std::size_t index, Value v) {
    if (index < size()) m_storage->items[index] = std::move(v);
}
void Array::removeAt(std::size_t index) {
    if (index < size()) m_storage->items.erase(m_storage->items.begin() + static_cast<std::ptrdiff_t>(index));
}
void Array::clear() { m_storage->items.clear(); }
void Array::reserve(std::size_t n) { m_storage->items.reserve(n); }
ValueVector& Array::items() { return m_storage->items; }
const ValueVector& Array::items() const { return m_storage->items; }
ValueVector::const_iterator Array::begin() const { return m_storage->items.begin(); }
ValueVector::const_iterator Array::end() const { return m_storage->items.end(); }
Array Array::shallowCopy() const {
    Array copy;
    copy.m_storage->items = m_storage->items;
    return copy;
}

// ----- Dict -----

std::ptrdiff_t DictStorage::find(std::string_view key) const {
    if (entries.size() <= kIndexThreshold) {
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (entries[i].first == key) return static_cast<std::ptrdiff_t>(i);
        return -1;
    }
    if (!indexValid) {
        std::size_t slots = 16;
        while (slots < entries.size() * 2) slots <<= 1;
        index.assign(slots, 0);
        for (std::size_t i = 0; i < entries.size(); ++i) {
            std::size_t s = hashKey(entries[i].first) & (slots - 1);
            while (index[s] != 0) s = (s + 1) & (slots - 1);
            index[s] = static_cast<std::uint32_t>(i + 1);
        }
        indexValid = true;
    }
    const std::size_t mask = index.size() - 1;
    for (std::size_t s = hashKey(key) & mask; index[s] != 0; s = (s + 1) & mask)
        if (entries[index[s] - 1].first == key) return index[s] - 1;
    return -1;
}

Dict::Dict() : m_storage(std::make_shared<DictStorage>()) {}
Dict::Dict(std::shared_ptr<DictStorage> storage)
    : m_storage(storage ? std::move(storage) : std::make_shared<DictStorage>()) {}
Dict::Dict(std::initializer_list<Entry> entries) : Dict() {
    for (const auto& [k, v] : entries) set(k, v);
}
std::size_t Dict::size() const { return m_storage->entries.size(); }
bool Dict::contains(std::string_view key) const { return m_storage->find(key) >= 0; }
Value Dict::get(std::string_view key) const {
    const auto i = m_storage->find(key);
    return i >= 0 ? m_storage->entries[static_cast<std::size_t>(i)].second : Value();
}
Value Dict::operator[](std::string_view key) const { return get(key); }
void Dict::set(std::string_view key, Value v) {
    if (v.isNil()) {
        remove(key);
        return;
    }
    const auto i = m_storage->find(key);
    if (i >= 0) {
        m_storage->entries[static_cast<std::size_t>(i)].second = std::move(v);
        return;
    }
    m_storage->entries.emplace_back(std::string(key), std::move(v));
    if (m_storage->indexValid) {
        // Keep the open-addressing index in step while it has room; rebuild otherwise.
        auto& idx = m_storage->index;
        if (m_storage->entries.size() * 2 > idx.size()) {
            m_storage->indexValid = false;
        } else {
            const std::size_t mask = idx.size() - 1;
            std::size_t s = hashKey(key) & mask;
            while (idx[s] != 0) s = (s + 1) & mask;
            idx[s] = static_cast<std::uint32_t>(m_storage->entries.size());
        }
    }
}
void Dict::remove(std::string_view key) {
    const auto i = m_storage->find(key);
    if (i < 0) return;
    m_storage->entries.erase(m_storage->entries.begin() + i);
    m_storage->indexValid = false;
}
void Dict::clear() {
    m_storage->entries.clear();
    m_storage->indexValid = false;
}
void Dict::reserve(std::size_t n) { m_storage->entries.reserve(n); }
std::vector<std::string> Dict::keys() const {
    std::vector<std::string> out;
    out.reserve(size());
    for (const auto& e : m_storage->entries) out.push_back(e.first);
    return out;
}
const Dict::Entries& Dict::entries() const { return m_storage->entries; }
Dict::Entries::const_iterator Dict::begin() const { return m_storage->entries.begin(); }
Dict::Entries::const_iterator Dict::end() const { return m_storage->entries.end(); }
Dict Dict::shallowCopy() const {
    Dict copy;
    copy.m_storage->entries = m_storage->entries;
    return copy;
}

// ----- Value -----

Value Value::null() {
    Value v;
    v.m_kind = Kind::Null;
    return v;
}
Value::Value(bool b) : m_kind(Kind::Bool) { m_scalar.b = b; }
Value::Value(int i) : m_kind(Kind::Int) { m_scalar.i = i; }
Value::Value(unsigned i) : m_kind(Kind::Int) { m_scalar.i = i; }
Value::Value(long i) : m_kind(Kind::Int) { m_scalar.i = i; }
Value::Value(long long i) : m_kind(Kind::Int) { m_scalar.i = i; }
Value::Value(unsigned long i) : Value(static_cast<unsigned long long>(i)) {}
Value::Value(unsigned long long i) {
    if (i > static_cast<unsigned long long>(std::numeric_limits<long long>::max())) {
        m_kind = Kind::Real;
        m_scalar.d = static_cast<double>(i);
    } else {
        m_kind = Kind::Int;
        m_scalar.i = static_cast<long long>(i);
    }
}
Value::Value(double d) : m_kind(Kind::Real) { m_scalar.d = d; }
Value::Value(const char* s) : Value(std::string_view(s ? s : "")) {}
// A text is a byte count and a shared pointer to its first byte. The pointer either owns a
// block of its own (one allocation, none for the empty text) or aliases storage owned by someone
// else, so a reader can hand out thousands of texts from a few blocks.
Value::Value(std::string_view s) : m_kind(Kind::String) {
    m_scalar.i = static_cast<long long>(s.size());
    if (s.empty()) return;
    auto block = std::make_shared_for_overwrite<char[]>(s.size());
    std::memcpy(block.get(), s.data(), s.size());
    const char* first = block.get();
    m_ref = std::shared_ptr<const void>(std::move(block), first);
}
Value::Value(std::string&& s) : m_kind(Kind::String) {
    m_scalar.i = static_cast<long long>(s.size());
    if (s.empty()) return;
    auto owner = std::make_shared<const std::string>(std::move(s));
    const char* first = owner->data();
    m_ref = std::shared_ptr<const void>(std::move(owner), first);
}
Value::Value(const std::string& s) : Value(std::string_view(s)) {}
Value Value::sharedText(std::shared_ptr<const void> owner, std::string_view bytes) {
    Value v;
    v.m_kind = Kind::String;
    v.m_scalar.i = static_cast<long long>(bytes.size());
    if (!bytes.empty()) v.m_ref = std::shared_ptr<const void>(std::move(owner), bytes.data());
    return v;
}
Value Value::data(Bytes bytes) {
    Value v;
    v.m_kind = Kind::Data;
    v.m_ref = std::make_shared<const Bytes>(std::move(bytes));
    return v;
}
Value::Value(pf::Array a) : m_kind(Kind::Array), m_ref(std::move(a.m_storage)) {}
Value::Value(pf::Dict d) : m_kind(Kind::Dict), m_ref(std::move(d.m_storage)) {}
Value::Value(pf::Date d) : m_kind(Kind::Date) { m_scalar.d = d.secondsSince1970; }
Value::Value(std::shared_ptr<Object> o) {
    if (o) {
        m_kind = Kind::Object;
        m_ref = std::move(o);
    }
}

std::string_view Value::textView() const {
    if (m_kind != Kind::String || m_scalar.i == 0) return std::string_view(emptyString());
    return std::string_view(static_cast<const char*>(m_ref.get()), static_cast<std::size_t>(m_scalar.i));
}

std::string Value::text() const {
    switch (m_kind) {
    case Kind::String: return std::string(textView());
    case Kind::Bool: return m_scalar.b ? "1" : "0";
    case Kind::Int: return std::to_string(m_scalar.i);
    case Kind::Real: return formatReal(m_scalar.d);
    default: return {};
    }
}

std::size_t Value::length() const { return m_kind == Kind::String ? utf16Length(textView()) : 0; }

long long Value::integerValue() const {
    switch (m_kind) {
    case Kind::Bool: return m_scalar.b ? 1 : 0;
    case Kind::Int: return m_scalar.i;
    case Kind::Real: return clampToInteger(m_scalar.d);
    case Kind::String: return readLeadingInteger(textView());
    default: return 0;
    }
}

int Value::intValue() const {
    const long long v = integerValue();
    // The platform's 32-bit reading keeps the low bits; keep the sign sane instead of wrapping.
    if (v > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (v < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

double Value::doubleValue() const {
    switch (m_kind) {
    case Kind::Bool: return m_scalar.b ? 1 : 0;
    case Kind::Int: return static_cast<double>(m_scalar.i);
    case Kind::Real: return m_scalar.d;
    case Kind::String: return readLeadingReal(textView());
    case Kind::Date: return m_scalar.d;
    default: return 0;
    }
}

bool Value::boolValue() const {
    switch (m_kind) {
    case Kind::Bool: return m_scalar.b;
    case Kind::Int: return m_scalar.i != 0;
    case Kind::Real: return m_scalar.d != 0;
    case Kind::String: {
        // "Y", "y", "T", "t" or a digit 1-9 after optional white space, sign and zeros.
        const auto s = textView();
        std::size_t i = 0;
        while (i < s.size() && isSpace(s[i])) ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        while (i < s.size() && s[i] == '0') ++i;
        if (i >= s.size()) return false;
        const char c = s[i];
        return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
    }
    default: return false;
    }
}

const Bytes& Value::bytes() const {
    return m_kind == Kind::Data ? *static_cast<const Bytes*>(m_ref.get()) : emptyBytes();
}

pf::Date Value::date() const { return m_kind == Kind::Date ? pf::Date{m_scalar.d} : pf::Date{}; }

pf::Array Value::array() const {
    if (m_kind != Kind::Array) return pf::Array();
    return pf::Array(std::static_pointer_cast<ArrayStorage>(std::const_pointer_cast<void>(m_ref)));
}

pf::Dict Value::dict() const {
    if (m_kind != Kind::Dict) return pf::Dict();
    return pf::Dict(std::static_pointer_cast<DictStorage>(std::const_pointer_cast<void>(m_ref)));
}

std::size_t Value::count() const {
    if (m_kind == Kind::Array) return static_cast<const ArrayStorage*>(m_ref.get())->items.size();
    if (m_kind == Kind::Dict) return static_cast<const DictStorage*>(m_ref.get())->entries.size();
    return 0;
}

Value Value::operator[](std::string_view key) const {
    if (m_kind != Kind::Dict) return {};
    const auto* d = static_cast<const DictStorage*>(m_ref.get());
    const auto i = d->find(key);
    return i >= 0 ? d->entries[static_cast<std::size_t>(i)].second : Value();
}

Value Value::at(std::size_t index) const {
    if (m_kind != Kind::Array) return {};
    const auto* a = static_cast<const ArrayStorage*>(m_ref.get());
    return index < a->items.size() ? a->items[index] : Value();
}

Value Value::valueForKeyPath(std::string_view path) const {
    Value current = *this;
    while (true) {
        const auto dot = path.find('.');
        current = current[path.substr(0, dot)];
        if (dot == std::string_view::npos || current.isNil()) return current;
        path.remove_prefix(dot + 1);
    }
}

std::shared_ptr<Object> Value::object() const {
    if (m_kind != Kind::Object) return nullptr;
    return std::static_pointer_cast<Object>(std::const_pointer_cast<void>(m_ref));
}

bool Value::equals(const Value& o) const {
    if (isNumber() && o.isNumber()) {
        if (m_kind == Kind::Real || o.m_kind == Kind::Real) return doubleValue() == o.doubleValue();
        return integerValue() == o.integerValue();
    }
    if (m_kind != o.m_kind) return false;
    switch (m_kind) {
    case Kind::Nil:
    case Kind::Null: return true;
    case Kind::String: return textView() == o.textView();
    case Kind::Data: return bytes() == o.bytes();
    case Kind::Date: return m_scalar.d == o.m_scalar.d;
    case Kind::Object: return m_ref == o.m_ref;
    case Kind::Array: {
        if (m_ref == o.m_ref) return true;
        const auto& a = static_cast<const ArrayStorage*>(m_ref.get())->items;
        const auto& b = static_cast<const ArrayStorage*>(o.m_ref.get())->items;
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
    }
    case Kind::Dict: {
        if (m_ref == o.m_ref) return true;
        const auto da = dict();
        const auto db = o.dict();
        if (da.size() != db.size()) return false;
        for (const auto& [k, v] : da)
            if (!db.contains(k) || !(db.get(k) == v)) return false;
        return true;
    }
    default: return false;
    }
}

std::string Value::description() const {
    std::string out;
    describe(*this, out, 0);
    return out;
}

}  // namespace pf
