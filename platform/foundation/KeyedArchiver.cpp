#include "platform/foundation/KeyedArchiver.h"

#include <array>
#include <cstring>
#include <vector>

#include "platform/foundation/FileUtil.h"

namespace pf::KeyedArchiver {

// File form (little-endian):
//   "RWKA" | version 1 (one byte) | payload length (u32) | CRC-32 of the payload (u32) | payload
// The payload is one tagged value. Texts, bytes and names carry their length; containers and
// objects carry their count; an object carries its class name and each property as a
// (name, value) pair, so a reader needs nothing but the file and the registered classes. The
// length and checksum turn truncation and damage into a clean refusal.
namespace {

constexpr char kMagic[4] = {'R', 'W', 'K', 'A'};
constexpr std::uint8_t kVersion = 1;
constexpr std::size_t kHeaderSize = 4 + 1 + 4 + 4;
constexpr std::size_t kMaxDepth = 512;

enum Tag : std::uint8_t {
    TagNil = 0,
    TagNull = 1,
    TagFalse = 2,
    TagTrue = 3,
    TagInt = 4,
    TagReal = 5,
    TagString = 6,
    TagData = 7,
    TagArray = 8,
    TagDict = 9,
    TagDate = 10,
    TagObject = 11,
};

std::uint32_t crc32(const std::uint8_t* data, std::size_t size) {
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

// The one rule for both sides: an object is written, and made from a file, only when it is a
// record whose class is registered under its name and can be created. A file is outside input
// (it lives in the user's data folder and outlives the program's versions), so it must never
// make a view, a controller or any other registered class that archives are not for; and what
// the writer refuses, no reader is ever asked to make.
bool readableFromFile(const Class& cls) {
    return cls.isRecordClass() && cls.canCreate() && Class::named(cls.name()) == &cls;
}

class Writer {
public:
    Bytes out;

    bool value(const Value& v) {
        if (m_stack.size() > kMaxDepth) return false;
        switch (v.kind()) {
        case Value::Kind::Nil: tag(TagNil); return true;
        case Value::Kind::Null: tag(TagNull); return true;
        case Value::Kind::Bool: tag(v.boolValue() ? TagTrue : TagFalse); return true;
        case Value::Kind::Int: tag(TagInt); fixed64(static_cast<std::uint64_t>(v.integerValue())); return true;
        case Value::Kind::Real: tag(TagReal); real(v.doubleValue()); return true;
        case Value::Kind::Date: tag(TagDate); real(v.date().secondsSince1970); return true;
        case Value::Kind::String: tag(TagString); text(v.textView()); return true;
        case Value::Kind::Data: {
            tag(TagData);
            const auto& b = v.bytes();
            varint(b.size());
            out.insert(out.end(), b.begin(), b.end());
            return true;
        }
        case Value::Kind::Array: {
            const Array a = v.array();
            if (!enter(&a.items())) return false;
            tag(TagArray);
            varint(a.size());
            for (const auto& item : a)
                if (!value(item)) return false;
            leave();
            return true;
        }
        case Value::Kind::Dict: {
            const Dict d = v.dict();
            if (!enter(&d.entries())) return false;
            tag(TagDict);
            varint(d.size());
            for (const auto& [k, item] : d) {
                text(k);
                if (!value(item)) return false;
            }
            leave();
            return true;
        }
        case Value::Kind::Object: return object(*v.object());
        }
        return false;
    }

private:
    // Containers and objects being written right now: meeting one again is a cycle, which no
    // file can hold.
    std::vector<const void*> m_stack;

    bool enter(const void* identity) {
        for (const void* p : m_stack)
            if (p == identity) return false;
        m_stack.push_back(identity);
        return true;
    }
    void leave() { m_stack.pop_back(); }

    bool object(const Object& o) {
        const Class& cls = o.getClass();
        if (!readableFromFile(cls)) return false;
        if (!enter(&o)) return false;
        std::vector<const Class*> chain;
        for (const Class* c = &cls; c; c = c->superclass()) chain.push_back(c);
        std::vector<std::pair<const std::string*, Value>> fields;
        for (auto it = chain.rbegin(); it != chain.rend(); ++it)
            for (const Property& p : (*it)->ownProperties())
                if (p.get && p.set) {
                    Value v = p.get(o);
                    if (!v.isNil()) fields.emplace_back(&p.name, std::move(v));
                }
        tag(TagObject);
        text(cls.name());
        varint(fields.size());
        for (const auto& [name, v] : fields) {
            text(*name);
            if (!value(v)) return false;
        }
        leave();
        return true;
    }

    void tag(Tag t) { out.push_back(t); }
    void varint(std::uint64_t n) {
        while (n >= 0x80) {
            out.push_back(static_cast<std::uint8_t>(n | 0x80));
            n >>= 7;
        }
        out.push_back(static_cast<std::uint8_t>(n));
    }
    void fixed64(std::uint64_t n) {
        for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(n >> (8 * i)));
    }
    void real(double d) {
        std::uint64_t bits;
        std::memcpy(&bits, &d, sizeof bits);
        fixed64(bits);
    }
    void text(std::string_view s) {
        varint(s.size());
        out.insert(out.end(), s.begin(), s.end());
    }
};

class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : m_p(data), m_end(data + size) {}

    bool atEnd() const { return m_p == m_end; }

    // Nothing on any inconsistency; the caller then answers nil.
    std::optional<Value> value(std::size_t depth) {
        if (depth > kMaxDepth || m_p == m_end) return std::nullopt;
        switch (*m_p++) {
        case TagNil: return Value();
        case TagNull: return Value::null();
        case TagFalse: return Value(false);
        case TagTrue: return Value(true);
        case TagInt: {
            std::uint64_t n;
            if (!fixed64(n)) return std::nullopt;
            return Value(static_cast<long long>(n));
        }
        case TagReal: {
            double d;
            if (!real(d)) return std::nullopt;
            return Value(d);
        }
        case TagDate: {
            double d;
            if (!real(d)) return std::nullopt;
            return Value(Date{d});
        }
        case TagString: {
            std::string_view s;
            if (!text(s)) return std::nullopt;
            return Value(s);
        }
        case TagData: {
            std::string_view s;
            if (!text(s)) return std::nullopt;
            return Value::data(Bytes(s.begin(), s.end()));
        }
        case TagArray: {
            std::uint64_t count;
            if (!countField(count)) return std::nullopt;
            Array a;
            a.reserve(count);
            for (std::uint64_t i = 0; i < count; ++i) {
                auto item = value(depth + 1);
                if (!item) return std::nullopt;
                a.push(std::move(*item));
            }
            return Value(std::move(a));
        }
        case TagDict: {
            std::uint64_t count;
            if (!countField(count)) return std::nullopt;
            Dict d;
            d.reserve(count);
            for (std::uint64_t i = 0; i < count; ++i) {
                std::string_view key;
                if (!text(key)) return std::nullopt;
                auto item = value(depth + 1);
                if (!item) return std::nullopt;
                d.set(key, std::move(*item));
            }
            return Value(std::move(d));
        }
        case TagObject: return object(depth);
        default: return std::nullopt;
        }
    }

private:
    const std::uint8_t* m_p;
    const std::uint8_t* m_end;

    std::size_t remaining() const { return static_cast<std::size_t>(m_end - m_p); }

    std::optional<Value> object(std::size_t depth) {
        std::string_view name;
        std::uint64_t count;
        if (!text(name) || !countField(count)) return std::nullopt;
        const Class* cls = Class::named(name);
        if (!cls || !readableFromFile(*cls)) return std::nullopt;
        std::shared_ptr<Object> obj = cls->create();
        if (!obj) return std::nullopt;
        for (std::uint64_t i = 0; i < count; ++i) {
            std::string_view property;
            if (!text(property)) return std::nullopt;
            auto v = value(depth + 1);
            if (!v) return std::nullopt;
            // A property the class no longer declares is skipped: files outlive class changes.
            if (const Property* p = cls->property(property); p && p->set) p->set(*obj, *v);
        }
        return Value(std::move(obj));
    }

    bool varint(std::uint64_t& n) {
        n = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            if (m_p == m_end) return false;
            const std::uint8_t b = *m_p++;
            n |= static_cast<std::uint64_t>(b & 0x7F) << shift;
            if (!(b & 0x80)) return true;
        }
        return false;
    }
    // Every element takes at least one byte, so a count beyond the bytes left is damage (and
    // must not turn into a huge allocation).
    bool countField(std::uint64_t& n) { return varint(n) && n <= remaining(); }
    bool fixed64(std::uint64_t& n) {
        if (remaining() < 8) return false;
        n = 0;
        for (int i = 0; i < 8; ++i) n |= static_cast<std::uint64_t>(m_p[i]) << (8 * i);
        m_p += 8;
        return true;
    }
    bool real(double& d) {
        std::uint64_t bits;
        if (!fixed64(bits)) return false;
        std::memcpy(&d, &bits, sizeof d);
        return true;
    }
    bool text(std::string_view& s) {
        std::uint64_t n;
        if (!varint(n) || n > remaining()) return false;
        s = std::string_view(reinterpret_cast<const char*>(m_p), static_cast<std::size_t>(n));
        m_p += n;
        return true;
    }
};

void put32(Bytes& out, std::size_t at, std::uint32_t n) {
    for (int i = 0; i < 4; ++i) out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(n >> (8 * i));
}

std::uint32_t get32(const Bytes& in, std::size_t at) {
    std::uint32_t n = 0;
    for (int i = 0; i < 4; ++i) n |= static_cast<std::uint32_t>(in[at + static_cast<std::size_t>(i)]) << (8 * i);
    return n;
}

}  // namespace

std::optional<Bytes> archive(const Value& value) {
    Writer writer;
    writer.out.resize(kHeaderSize);
    if (!writer.value(value)) return std::nullopt;
    Bytes& out = writer.out;
    const std::size_t payload = out.size() - kHeaderSize;
    if (payload > 0xFFFFFFFFu) return std::nullopt;
    std::memcpy(out.data(), kMagic, 4);
    out[4] = kVersion;
    put32(out, 5, static_cast<std::uint32_t>(payload));
    put32(out, 9, crc32(out.data() + kHeaderSize, payload));
    return std::move(out);
}

Value unarchive(const Bytes& bytes, const Class* expected) {
    if (bytes.size() < kHeaderSize || std::memcmp(bytes.data(), kMagic, 4) != 0 || bytes[4] != kVersion) return {};
    const std::size_t payload = get32(bytes, 5);
    if (payload != bytes.size() - kHeaderSize) return {};
    if (crc32(bytes.data() + kHeaderSize, payload) != get32(bytes, 9)) return {};
    return unarchivePayload(std::span(bytes).subspan(kHeaderSize), expected);
}

Value unarchivePayload(std::span<const std::uint8_t> payload, const Class* expected) {
    Reader reader(payload.data(), payload.size());
    auto v = reader.value(0);
    if (!v || !reader.atEnd()) return {};
    if (expected) {
        const auto o = v->object();
        if (!o || !o->isKindOf(*expected)) return {};
    }
    return std::move(*v);
}

bool archiveToFile(const Value& value, const std::string& path) {
    const auto bytes = archive(value);
    return bytes && FileUtil::writeFileAtomically(path, *bytes, 0600);
}

Value unarchiveFromFile(const std::string& path, const Class* expected) {
    const auto bytes = FileUtil::readFile(path);
    return bytes ? unarchive(*bytes, expected) : Value();
}

}  // namespace pf::KeyedArchiver
