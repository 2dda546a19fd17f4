#include "platform/runtime/ValueArena.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>

namespace pf {

namespace {

constexpr std::size_t kHugePage = 2 * 1024 * 1024;

std::size_t headerSize() { return (sizeof(ArenaChunk) + 15) & ~std::size_t(15); }

// A mapping of `size` bytes starting on a multiple of `align` (a power of two); a mapping of a
// huge page or more is asked to be backed by huge pages. Nothing when the system refuses.
void* mapAligned(std::size_t size, std::size_t align) {
    const std::size_t span = size + align;
    void* raw = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    const auto aligned = (start + align - 1) & ~std::uintptr_t(align - 1);
    if (aligned > start) munmap(raw, aligned - start);
    const auto tail = start + span - (aligned + size);
    if (tail) munmap(reinterpret_cast<void*>(aligned + size), tail);
    void* p = reinterpret_cast<void*>(aligned);
    if (size >= kHugePage) madvise(p, size, MADV_HUGEPAGE);  // advice only: the chunk works without
    return p;
}

// Aligned chunks from this size on are mapped; smaller ones come from the heap.
constexpr std::size_t kMapFrom = 64 * 1024;

}  // namespace

// Freed chunks of the usual sizes, kept for the next reply up to a few megabytes in all: memory
// the system just took back costs a page fault per page to use again, which made reading a
// reply of a thousand goods half as fast again. The chunks freed last are the ones kept: a large
// reply gone leaves the cache full of its chunks, and those must not crowd out for good the
// chunks the usual replies after it take. What goes beyond the limit goes back to the system.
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
        for (std::size_t i = m_count; i-- > 0;) {
            if (m_kept[i].size == size) {
                const Kept found = m_kept[i];
                std::copy(m_kept + i + 1, m_kept + m_count, m_kept + i);
                --m_count;
                m_bytes -= size;
                mapped = found.mapped;
                return found.mapping;
            }
        }
        return nullptr;
    }
    // Keeps the mapping, giving back the oldest kept ones it does not leave room for; answers
    // false (keeping nothing) for a mapping larger than the whole cache.
    bool keep(void* mapping, std::size_t size, bool mapped) {
        if (size > kLimit) return false;
        Kept evicted[kSlots];
        std::size_t evictedCount = 0;
        {
            std::lock_guard lock(m_mutex);
            std::size_t oldest = 0;
            while (m_count - oldest == kSlots || m_bytes + size > kLimit) {
                evicted[evictedCount++] = m_kept[oldest];
                m_bytes -= m_kept[oldest++].size;
            }
            std::copy(m_kept + oldest, m_kept + m_count, m_kept);
            m_count -= oldest;
            m_kept[m_count++] = {mapping, size, mapped};
            m_bytes += size;
        }
        for (std::size_t i = 0; i < evictedCount; ++i) giveBack(evicted[i]);
        return true;
    }

private:
    struct Kept {
        void* mapping;
        std::size_t size;
        bool mapped;
    };
    static void giveBack(const Kept& kept) {
        if (kept.mapped) munmap(kept.mapping, kept.size);
        else std::free(kept.mapping);
    }
    static constexpr std::size_t kSlots = 32;
    std::mutex m_mutex;
    Kept m_kept[kSlots]{};  // the oldest first
    std::size_t m_count = 0;
    std::size_t m_bytes = 0;
};

ArenaChunk* ArenaChunk::create(std::size_t capacity) {
    const std::size_t total = headerSize() + capacity;
    void* mapping = nullptr;
    std::size_t mappingSize = total;
    bool mapped = false;
    if (total >= kHugePage) {
        mappingSize = (total + kHugePage - 1) & ~(kHugePage - 1);
        mapping = mapAligned(mappingSize, kHugePage);
        mapped = mapping != nullptr;
    }
    if (!mapping) {
        mappingSize = total;
        mapping = std::malloc(total);
        if (!mapping) throw std::bad_alloc();
    }
    return place(mapping, mappingSize, mapped, 0);
}

ArenaChunk* ArenaChunk::createAligned(unsigned sizeLog2) {
    const std::size_t size = std::size_t(1) << sizeLog2;
    bool mapped = false;
    void* mapping = ArenaChunkCache::shared().take(size, mapped);
    if (!mapping && size >= kMapFrom) {
        mapping = mapAligned(size, size);
        mapped = mapping != nullptr;
    }
    if (!mapping) {
        mapping = std::aligned_alloc(size, size);
        if (!mapping) throw std::bad_alloc();
    }
    return place(mapping, size, mapped, sizeLog2);
}

ArenaChunk* ArenaChunk::place(void* mapping, std::size_t size, bool mapped, unsigned sizeLog2) {
    auto* chunk = new (mapping) ArenaChunk();
    chunk->m_mapped = mapped;
    chunk->m_sizeLog2 = static_cast<std::uint8_t>(sizeLog2);
    chunk->m_mapping = mapping;
    chunk->m_mappingSize = size;
    chunk->m_begin = static_cast<char*>(mapping) + headerSize();
    chunk->m_next = chunk->m_begin;
    chunk->m_end = static_cast<char*>(mapping) + size;
    return chunk;
}

void ArenaChunk::destroy() noexcept {
    void* mapping = m_mapping;
    const std::size_t size = m_mappingSize;
    const bool mapped = m_mapped;
    // Only aligned chunks come back often enough, in the same few sizes, to be worth keeping.
    const bool keepable = m_sizeLog2 != 0 && size <= kHugePage;
    this->~ArenaChunk();
    if (keepable && ArenaChunkCache::shared().keep(mapping, size, mapped)) return;
    if (mapped) munmap(mapping, size);
    else std::free(mapping);
}

void detail::PendingReleases::flush() noexcept {
    for (int i = 0; i < 2; ++i) {
        if (ArenaChunk* c = std::exchange(chunk[i], nullptr)) c->release(std::exchange(count[i], 0));
    }
}

void detail::PendingReleases::releaseSlow(ArenaChunk& to, std::uint32_t n) noexcept {
    if (!depth) {
        to.release(n);
        return;
    }
    // A chunk neither holds: it takes the first place, the first moves to the second, and what
    // the second held goes back.
    if (chunk[1]) chunk[1]->release(count[1]);
    chunk[1] = chunk[0];
    count[1] = count[0];
    chunk[0] = &to;
    count[0] = n;
}

ValueArena::ValueArena(std::size_t expectedBytes) {
    while (m_nextSize < expectedBytes && m_nextSize < kMaxChunkSize) m_nextSize *= 2;
}

ValueArena::~ValueArena() {
    for (ArenaChunk* chunk = m_filled; chunk;) {
        ArenaChunk* next = chunk->m_nextFilled;
        chunk->close();
        chunk->release();
        chunk = next;
    }
}

ArenaChunk* ValueArena::remember(ArenaChunk* chunk) {
    chunk->m_nextFilled = m_filled;
    m_filled = chunk;
    return chunk;
}

ArenaChunk* ValueArena::openCurrent() {
    m_current = remember(ArenaChunk::createAligned(static_cast<unsigned>(__builtin_ctzll(m_nextSize))));
    if (m_nextSize < kMaxChunkSize) m_nextSize *= 2;
    return m_current;
}

ArenaChunk* ValueArena::chunkWithRoomElsewhere(std::size_t bytes) {
    // Too large to share a chunk of the usual size: its own chunk, the current one stays.
    if (bytes > m_nextSize / 2) return remember(ArenaChunk::create(bytes));
    return openCurrent();
}

}  // namespace pf
