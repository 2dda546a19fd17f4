#include "platform/runtime/ValueArena.h"

#include <sys/mman.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace pf {

namespace {

constexpr std::size_t kHugePage = 2 * 1024 * 1024;

std::size_t headerSize() { return (sizeof(ArenaChunk) + 15) & ~std::size_t(15); }

// A mapping of `size` bytes (a multiple of kHugePage) starting on a huge-page boundary, with the
// kernel asked to back it with huge pages; nothing when the system refuses.
void* mapHugeAligned(std::size_t size) {
    const std::size_t span = size + kHugePage;
    void* raw = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    const auto aligned = (start + kHugePage - 1) & ~std::uintptr_t(kHugePage - 1);
    if (aligned > start) munmap(raw, aligned - start);
    const auto tail = start + span - (aligned + size);
    if (tail) munmap(reinterpret_cast<void*>(aligned + size), tail);
    void* p = reinterpret_cast<void*>(aligned);
    madvise(p, size, MADV_HUGEPAGE);  // advice only: without huge pages the chunk still works
    return p;
}

}  // namespace

// Freed chunks of the usual sizes, kept for the next reply up to a few megabytes in all: memory
// the system just took back costs a page fault per page to use again, which made reading a
// reply of a thousand goods half as fast again. What goes beyond the limit goes back to the
// system at once.
class ArenaChunkCache {
public:
    static constexpr std::size_t kLimit = 4 * 1024 * 1024;

    static ArenaChunkCache& shared() {
        static ArenaChunkCache* cache = new ArenaChunkCache;  // never destroyed: chunks may die late
        return *cache;
    }

    // A kept mapping of exactly `size` bytes, or nothing.
    void* take(std::size_t size, bool& mapped) {
        std::lock_guard lock(m_mutex);
        for (std::size_t i = 0; i < m_count; ++i) {
            if (m_kept[i].size == size) {
                void* p = m_kept[i].mapping;
                mapped = m_kept[i].mapped;
                m_kept[i] = m_kept[--m_count];
                m_bytes -= size;
                return p;
            }
        }
        return nullptr;
    }
    bool keep(void* mapping, std::size_t size, bool mapped) {
        std::lock_guard lock(m_mutex);
        if (m_count == kSlots || m_bytes + size > kLimit) return false;
        m_kept[m_count++] = {mapping, size, mapped};
        m_bytes += size;
        return true;
    }

private:
    struct Kept {
        void* mapping;
        std::size_t size;
        bool mapped;
    };
    static constexpr std::size_t kSlots = 32;
    std::mutex m_mutex;
    Kept m_kept[kSlots]{};
    std::size_t m_count = 0;
    std::size_t m_bytes = 0;
};

namespace {

// Only chunks of the usual sizes (powers of two) come back often enough to keep.
bool worthKeeping(std::size_t size) { return size <= kHugePage && (size & (size - 1)) == 0; }

}  // namespace

ArenaChunk* ArenaChunk::create(std::size_t capacity) {
    const std::size_t total = headerSize() + capacity;
    void* mapping = nullptr;
    std::size_t mappingSize = 0;
    bool mapped = false;
    if (worthKeeping(total) && (mapping = ArenaChunkCache::shared().take(total, mapped))) {
        mappingSize = total;
    } else if (total >= kHugePage) {
        mappingSize = (total + kHugePage - 1) & ~(kHugePage - 1);
        mapping = mapHugeAligned(mappingSize);
        mapped = mapping != nullptr;
    }
    if (!mapping) {
        mappingSize = total;
        mapping = std::malloc(total);
        if (!mapping) throw std::bad_alloc();
    }
    auto* chunk = new (mapping) ArenaChunk();
    chunk->m_mapped = mapped;
    chunk->m_mapping = mapping;
    chunk->m_mappingSize = mappingSize;
    chunk->m_begin = static_cast<char*>(mapping) + headerSize();
    chunk->m_next = chunk->m_begin;
    chunk->m_end = static_cast<char*>(mapping) + mappingSize;
    return chunk;
}

void ArenaChunk::destroy() noexcept {
    void* mapping = m_mapping;
    const std::size_t size = m_mappingSize;
    const bool mapped = m_mapped;
    this->~ArenaChunk();
    if (worthKeeping(size) && ArenaChunkCache::shared().keep(mapping, size, mapped)) return;
    if (mapped) munmap(mapping, size);
    else std::free(mapping);
}

ValueArena::ValueArena(std::size_t expectedBytes) {
    while (m_nextSize < expectedBytes && m_nextSize < kMaxChunkSize) m_nextSize *= 2;
}

ValueArena::~ValueArena() {
    m_currentTextOwner.reset();
    for (ArenaChunk* chunk = m_filled; chunk;) {
        ArenaChunk* next = chunk->m_nextFilled;
        chunk->close();
        chunk->release();
        chunk = next;
    }
}

ArenaChunk* ValueArena::open(std::size_t capacity) {
    ArenaChunk* chunk = ArenaChunk::create(capacity);
    chunk->m_nextFilled = m_filled;
    m_filled = chunk;
    return chunk;
}

ArenaChunk* ValueArena::chunkWithRoom(std::size_t bytes) {
    bytes += 16;  // alignment slack
    if (m_current && m_current->room() >= bytes) return m_current;
    if (bytes > m_nextSize / 2) {
        // Too large to share a chunk of the usual size: its own chunk, the current one stays.
        return open(bytes);
    }
    m_current = open(m_nextSize - headerSize());
    m_currentTextOwner.reset();
    if (m_nextSize < kMaxChunkSize) m_nextSize *= 2;
    return m_current;
}

ValueArena::TextSpace ValueArena::textSpace(std::size_t bytes) {
    ArenaChunk* chunk = chunkWithRoom(bytes);
    if (chunk != m_current) {
        // Only texts that would not fit a chunk of the usual size get here; callers keep such
        // texts out of the arena, but stay correct if one comes.
        m_current = chunk;
        m_currentTextOwner.reset();
    }
    if (!m_currentTextOwner) {
        chunk->retain();
        m_currentTextOwner = std::shared_ptr<const void>(static_cast<const void*>(chunk), [](const void* c) {
            const_cast<ArenaChunk*>(static_cast<const ArenaChunk*>(c))->release();
        });
    }
    return {static_cast<char*>(chunk->take(bytes, 1)), &m_currentTextOwner};
}

}  // namespace pf
