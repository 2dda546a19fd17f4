/*
 * Gathers general helpers: random identifiers, sandbox file paths, marker and regular-expression
 * searches over UTF-8 text, SQL quoting, version comparison, memory logging, finding the top
 * controller and adding missing table columns. The searches share one path: Utf16Map turns a
 * caller's UTF-16 offset into a byte offset, scanBytes searches the bytes, and the byte range
 * found is mapped back to UTF-16 units. getValueInANonAttributeXMLNode keeps a position across
 * calls under a mutex, so a call with location -1 resumes after the previous match.
 */
#include <algorithm>
#include <fstream>
#include <mutex>
#include <random>
#include <set>
#include <sstream>

#include "kit/core/NSObject+Vk.h"
#include "kit/core/NSString+Vk.h"
#include "kit/core/VkCommon.h"
#include "kit/core/VkDBHelper.h"
#include "kit/core/VkResources.h"
#include "kit/core/VkSandbox.h"
#include "platform/foundation/FileUtil.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/Unicode.h"
#include "platform/ui/UIViewController.h"
#include "platform/ui/UIWindow.h"

namespace vk {

// Sixteen bytes come from a per-thread generator seeded once; each of the two 64-bit draws fills
// eight bytes, lowest byte first.
std::string VkCommon::UUID() {
    static thread_local std::mt19937_64 rng{std::random_device{}()};
    unsigned char b[16];
    for (int i = 0; i < 16; i += 8) {
        const auto r = rng();
        for (int j = 0; j < 8; ++j) b[i + j] = static_cast<unsigned char>(r >> (8 * j));
    }
    b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);  // version 4
    b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);  // variant 1
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    out.reserve(36);
    for (int i = 0; i < 16; ++i) {
        // Hyphens before bytes 4, 6, 8 and 10 give hex groups of 8-4-4-4-12: 32 uppercase digits
        // plus 4 hyphens make 36 characters.
        if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
        out += digits[b[i] >> 4];
        out += digits[b[i] & 0x0F];
    }
    return out;
}

// Leaves the 32 uppercase hex digits.
std::string VkCommon::UUIDWithoutMinus() {
    std::string s = UUID();
    s.erase(std::remove(s.begin(), s.end(), '-'), s.end());
    return s;
}

namespace {

// An empty name answers the folder itself, with no trailing slash.
std::string joinName(const std::string& folder, std::string_view name) {
    return name.empty() ? folder : folder + "/" + std::string(name);
}

constexpr std::size_t npos = std::string_view::npos;

}  // namespace

// Kind 1 selects documents, 2 temporary, and 3 or 4 the resource lookup; any other kind gives
// nullopt. Unlike joinName, an empty name here leaves a trailing slash.
std::optional<std::string> VkCommon::dataFilePath(std::string_view name, int kind) {
    switch (kind) {
    case 1: return pf::Sandbox::documentsPath() + "/" + std::string(name);
    case 2: return pf::Sandbox::temporaryPath() + "/" + std::string(name);
    case 3:
    case 4: return resourceFilePath(name);
    default: return std::nullopt;
    }
}

std::string VkCommon::dataFileAppPath(std::string_view name) {
    return joinName(pf::Sandbox::homePath() + "/Applications", name);
}

std::string VkCommon::dataFileDocPath(std::string_view name) { return joinName(pf::Sandbox::documentsPath(), name); }

std::string VkCommon::dataFileLibPrefPath(std::string_view name) {
    return joinName(pf::Sandbox::libraryPath() + "/Preference", name);
}

std::string VkCommon::dataFileLibCachePath(std::string_view name) {
    return joinName(pf::Sandbox::libraryPath() + "/Caches", name);
}

std::string VkCommon::dataFileTmpPath(std::string_view name) {
    return joinName(pf::Sandbox::libraryPath() + "/tmp", name);
}

void VkCommon::createDirectoryAtPath(const std::string& path) { VkSandbox::createDirectoryAtPath(path); }

std::optional<std::string> VkCommon::replaceUnicode(std::string_view text) { return vk::replaceUnicode(text); }

namespace {

// Offsets in UTF-16 units (as the platform's strings count them) against byte offsets of the
// UTF-8 text, decoded as pf::utf16Length decodes: a four-byte sequence is two units, any other
// sequence or stray byte one.
class Utf16Map {
public:
    // The two vectors run in parallel, one entry per character plus a final sentinel. For example,
    // "aé😀" gives bytes [0, 1, 3, 7] and units [0, 1, 2, 4]: é takes two bytes and one unit, the
    // emoji four bytes and two units.
    explicit Utf16Map(std::string_view s) {
        std::size_t units = 0;
        for (std::size_t i = 0; i < s.size();) {
            const std::size_t len = pf::utf8SequenceLength(s, i);
            m_bytes.push_back(i);
            m_units.push_back(units);
            units += len == 4 ? 2 : 1;
            i += len;
        }
        m_bytes.push_back(s.size());
        m_units.push_back(units);
    }
    std::size_t unitLength() const { return m_units.back(); }
    // upper_bound and a step back find the character that contains the byte. In the example, byte
    // 2, inside é, maps to unit 1, and a byte past the end maps to the sentinel's unit.
    std::size_t toUnit(std::size_t byte) const {
        const auto it = std::upper_bound(m_bytes.begin(), m_bytes.end(), byte);
        return m_units[static_cast<std::size_t>(it - m_bytes.begin()) - 1];
    }
    // A unit inside a surrogate pair moves on to the next character.
    std::size_t toByte(std::size_t unit) const {
        // In the example, unit 3, the second half of the emoji, finds units entry 4 and answers
        // byte 7. A unit past the end answers the text's byte length.
        const auto it = std::lower_bound(m_units.begin(), m_units.end(), unit);
        return it == m_units.end() ? m_bytes.back() : m_bytes[static_cast<std::size_t>(it - m_units.begin())];
    }
    // A not-found range passes through unchanged. Byte range {3, 4} maps to {2, 2}, because the
    // end, byte 7, is unit 4.
    VkRange toUnits(const VkRange& bytes) const {
        if (!bytes.found()) return bytes;
        const std::size_t from = toUnit(bytes.location);
        return {from, toUnit(bytes.location + bytes.length) - from};
    }

private:
    std::vector<std::size_t> m_bytes;
    std::vector<std::size_t> m_units;
};

// The marker scan on byte offsets.
VkRange scanBytes(std::string_view text, std::size_t p, std::string_view start, std::string_view end,
                  std::string_view mark, int operation) {
    // An empty marker is found nowhere, as a literal search for "" finds nothing.
    if (p > text.size() || start.empty() || end.empty() || mark.empty()) return {};
    // The mark is located first; the start and end are then sought relative to it.
    const std::size_t markAt = text.find(mark, p);
    if (markAt == npos) return {};
    const std::size_t markEnd = markAt + mark.size();

    std::size_t startAt = npos;
    // Operations 1 and 3 take the last start that fits wholly before the mark's end, so the start
    // may be the mark itself; operation 2 takes the first start at or after the mark. Any other
    // operation finds nothing.
    if (operation == 1 || operation == 3) {
        const std::size_t hit = text.substr(p, markEnd - p).rfind(start);
        if (hit != npos) startAt = p + hit;
    } else if (operation == 2) {
        startAt = text.find(start, markAt);
    }
    if (startAt == npos) return {};
    const std::size_t startEnd = startAt + start.size();

    std::size_t endAt = npos;
    // The end is sought from the mark for operation 1, after the start for operation 2, and for
    // operation 3 only between the start's end and the mark's start. For example, with operation
    // 1, start and mark "<a>" and end "</a>" in "x<a>1</a>", the start is at 1 and the end at 5,
    // giving {1, 8}.
    if (operation == 1) {
        endAt = text.find(end, markAt);
    } else if (operation == 2) {
        endAt = text.find(end, startEnd);
    } else if (operation == 3 && startEnd <= markAt) {
        const std::size_t hit = text.substr(startEnd, markAt - startEnd).find(end);
        if (hit != npos) endAt = startEnd + hit;
    }
    if (endAt == npos) return {};
    const std::size_t last = endAt + end.size();
    // Rejects a span that does not reach past the start.
    if (last <= startAt) return {};
    return {startAt, last - startAt};
}

}  // namespace

// A negative start or one past the text's unit length finds nothing; otherwise the answer is in
// UTF-16 units.
VkRange VkCommon::rangeOfString(std::string_view text, std::int32_t pointStart, std::string_view start,
                                std::string_view end, std::string_view mark, int operation) {
    if (pointStart < 0) return {};
    const Utf16Map map(text);
    if (static_cast<std::size_t>(pointStart) > map.unitLength()) return {};
    return map.toUnits(scanBytes(text, map.toByte(static_cast<std::size_t>(pointStart)), start, end, mark, operation));
}

// Ignores its arguments and always answers a not-found range.
VkRange VkCommon::rangeOfString(std::string_view, std::int32_t, std::string_view, std::string_view, int) { return {}; }

// The start-position argument is not used: the walk always begins at byte 0.
std::vector<VkRange> VkCommon::rangeArrayOfString(
    std::string_view text, std::int32_t, std::string_view start, std::string_view end, std::string_view mark,
    int operation, const std::function<void(std::size_t, std::size_t)>& everyStringExecuteBlock) {
    std::vector<VkRange> out;
    const Utf16Map map(text);  // once for the whole walk
    std::size_t position = 0;  // bytes
    while (true) {
        const VkRange bytes = scanBytes(text, position, start, end, mark, operation);
        if (!bytes.found()) break;
        const VkRange r = map.toUnits(bytes);
        out.push_back(r);
        if (everyStringExecuteBlock) everyStringExecuteBlock(r.location, r.length);
        // Positions are 32-bit; a text too long for them ends the walk.
        if (r.location + r.length > static_cast<std::size_t>(INT32_MAX)) break;
        // The next scan begins at the previous match's end, so matches never overlap. Each match
        // reaches past its start, so the position always advances.
        position = bytes.location + bytes.length;
    }
    return out;
}

// The mutex guards the position shared by all callers. For example, with key k in
// "<k>v</k><k>w</k>": location 0 gives "v" and remembers 8; -1 then gives "w" and remembers 16;
// another -1 finds 16 above the limit of 16 - 2 = 14, resets to 0 and gives "v" again.
std::optional<std::string> VkCommon::getValueInANonAttributeXMLNode(std::string_view xml, std::string_view key,
                                                                    std::int32_t location) {
    static std::mutex mutex;
    static std::int32_t remembered = 0;  // UTF-16 units
    std::lock_guard lock(mutex);
    const std::string open = "<" + std::string(key) + ">";
    const std::string close = "</" + std::string(key) + ">";
    const Utf16Map map(xml);
    std::int32_t position;
    if (location != -1) {
        position = location;
        remembered = location;
    } else {
        const long long limit =
            static_cast<long long>(map.unitLength()) - 2 * static_cast<long long>(pf::utf16Length(key));
        if (remembered > limit) remembered = 0;
        position = remembered;
    }
    VkRange r;
    if (position >= 0 && static_cast<std::size_t>(position) <= map.unitLength())
        r = scanBytes(xml, map.toByte(static_cast<std::size_t>(position)), open, close, open, 1);
    // A miss from the chosen position retries from the text's beginning, so the walk wraps around.
    if (!r.found()) r = scanBytes(xml, 0, open, close, open, 1);
    // The length check keeps the content slice below from underflowing.
    if (!r.found() || r.length < open.size() + close.size()) return std::nullopt;
    const std::size_t next = map.toUnit(r.location + r.length);
    remembered = next > static_cast<std::size_t>(INT32_MAX) ? 0 : static_cast<std::int32_t>(next);
    return std::string(xml.substr(r.location + open.size(), r.length - open.size() - close.size()));
}

// Match offsets come back as bytes and are mapped to UTF-16 units. No result from regexMatchRanges
// leaves the list empty.
std::vector<VkRange> VkCommon::analyseStringToRange(std::string_view text, std::string_view pattern) {
    std::vector<VkRange> out;
    const auto matches = pf::unicode::regexMatchRanges(pattern, text);
    if (!matches) return out;
    const Utf16Map map(text);
    for (const auto& [at, length] : *matches) out.push_back(map.toUnits({at, length}));
    return out;
}

// Same matches as analyseStringToRange, but returned as the matched substrings, sliced by byte
// offsets.
std::vector<std::string> VkCommon::analyseString(std::string_view text, std::string_view pattern) {
    std::vector<std::string> out;
    const auto matches = pf::unicode::regexMatchRanges(pattern, text);
    if (!matches) return out;
    for (const auto& [at, length] : *matches) out.emplace_back(text.substr(at, length));
    return out;
}

// Doubles every single quote, so "it's" becomes "it''s"; nothing else changes.
std::string VkCommon::StringForSQL(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        out += ch;
        if (ch == '\'') out += '\'';
    }
    return out;
}

// Digit runs compare as numbers: leading zeros are stripped, then the longer run wins, then digit
// order decides. Other characters compare as bytes. For example, "1.10" against "1.9" answers 1,
// "01" against "1" answers 0, and "1.2" against "1.2.1" answers -1, because the first text ends
// first.
int VkCommon::compareVersionFromOldVersion(std::string_view a, std::string_view b) {
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            std::size_t ie = i, je = j;
            while (ie < a.size() && isDigit(a[ie])) ++ie;
            while (je < b.size() && isDigit(b[je])) ++je;
            std::string_view x = a.substr(i, ie - i), y = b.substr(j, je - j);
            while (x.size() > 1 && x.front() == '0') x.remove_prefix(1);
            while (y.size() > 1 && y.front() == '0') y.remove_prefix(1);
            if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
            if (const int c = x.compare(y); c != 0) return c < 0 ? -1 : 1;
            i = ie;
            j = je;
            continue;
        }
        if (a[i] != b[j]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]) ? -1 : 1;
        ++i;
        ++j;
    }
    if (i == a.size() && j == b.size()) return 0;
    return i == a.size() ? -1 : 1;
}

// Each meminfo line is read as a name and a number, and getline drops the rest of the line. If the
// file is missing or holds no such line, only the failure is logged.
void VkCommon::printUsedAndFreeMemoryWithMark(std::string_view mark) {
    std::ifstream in("/proc/meminfo");
    std::uint64_t active = 0, inactive = 0, unevictable = 0, free = 0;
    bool any = false;
    std::string name;
    std::uint64_t kb = 0;
    std::string unit;
    while (in >> name >> kb) {
        std::getline(in, unit);
        any = true;
        if (name == "Active:") active = kb;
        else if (name == "Inactive:") inactive = kb;
        else if (name == "Unevictable:") unevictable = kb;
        else if (name == "MemFree:") free = kb;
    }
    if (!any) {
        pf::log("mark: " + std::string(mark) + "\nFailed to fetch vm statistics");
        return;
    }
    // 64-bit throughout: phone-sized figures already overflow 32 bits.
    const std::uint64_t used = (active + inactive + unevictable) * 1024;
    const std::uint64_t freeBytes = free * 1024;
    const std::uint64_t total = used + freeBytes;
    // Each figure is printed as its byte count divided by 100000.
    pf::log("mark: " + std::string(mark) + "\nused: " + std::to_string(used / 100000) +
            " free: " + std::to_string(freeBytes / 100000) + " total: " + std::to_string(total / 100000));
}

// Follows presentedViewController from the key window's root. Without a key window it answers
// null, and with nothing presented it answers the root itself.
std::shared_ptr<pf::UIViewController> VkCommon::topMostController() {
    pf::UIWindow* window = pf::UIWindow::keyWindow();
    if (!window) return nullptr;
    std::shared_ptr<pf::UIViewController> top = window->rootViewController();
    // Bounded: a presentation chain never loops, but a walk must end whatever it meets.
    for (int depth = 0; top && depth < 1000; ++depth) {
        auto next = top->presentedViewController();
        if (!next) break;
        top = std::move(next);
    }
    return top;
}

bool VkCommon::updateTable(std::string_view table, const std::string& dbPath, const pf::Object& object) {
    // Invalid table names and missing database files are turned away before anything is opened.
    if (!VkDBHelper::isValidIdentifier(table) || !pf::FileUtil::exists(dbPath)) return false;
    VkDBHelper db(dbPath);  // closed when it goes out of scope, on every path
    if (!db.open() || !db.tableExists(table)) return false;
    const auto columns = db.columnsOfTable(table);
    const auto properties = attributeList(object);
    // A table wider than the record is taken as already upgraded: nothing is added.
    if (properties.size() < columns.size()) return true;
    // For example, columns {id, name} against properties {id, name, age} leave only age to add.
    const std::set<std::string, std::less<>> have(columns.begin(), columns.end());
    std::vector<std::string> missing;
    for (const auto& name : properties)
        if (!have.count(name)) missing.push_back(name);
    // Answers true when nothing is missing; otherwise the result is that of addColumns.
    if (missing.empty()) return true;
    return db.addColumns(table, missing);
}

}  // namespace vk
