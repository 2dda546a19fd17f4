#pragma once
// Memory for the values read from one reply.
//
// A reply of a few thousand records makes tens of thousands of small containers and texts.
// Allocating each from the heap cost a fifth of reading it, and a large reply went back to the
// system page by page when it was dropped, only to be faulted in again by the next one. Instead
// the reader fills chunks: small ones for small replies, then huge-page sized ones, so a reply of
// 30 MB touches a few dozen pages instead of tens of thousands.
//
// Every container storage, element buffer and text placed in a chunk holds a reference to it, and
// so does every key that uses a long key's block placed there, so a chunk lives exactly as long as
// anything in it, and goes back to the system as a whole when the last of them is gone. A text
// kept from a large reply keeps its chunk (at most kMaxChunkSize) alive, not the reply.
//
// Chunks of the usual sizes are powers of two, aligned on their size, with their header first:
// a text or a container's storage in one finds its chunk from its own address and the chunk's
// size, so it needs no pointer to it. Only element buffers too large for such a chunk get a
// chunk of their own; their allocator knows it.
//
// Chunks take allocations only while their reply is being read (by the one thread reading it).
// A container that grows afterwards takes its new buffer from the heap like any other.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string_view>
#include <type_traits>
#include <vector>

namespace pf {

class ArenaChunk {
public:
    // A chunk with room for `capacity` bytes, holding one reference (its filler's).
    static ArenaChunk* create(std::size_t capacity);
    // A chunk of 2^sizeLog2 bytes in all, aligned on its size, holding one reference.
    static ArenaChunk* createAligned(unsigned sizeLog2);
    // The size (log2) of an aligned chunk, 0 for a chunk of its own size.
    unsigned sizeLog2() const noexcept { return m_sizeLog2; }

    // While the chunk is open only the thread filling it can reach it, so its count is kept
    // without atomic read-modify-writes; once closed (before any value in it is handed out)
    // every thread may.
    void retain() noexcept {
        if (m_open.load(std::memory_order_relaxed)) m_refs.store(m_refs.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
        else m_refs.fetch_add(1, std::memory_order_relaxed);
    }
    void release(std::uint32_t count = 1) noexcept {
        if (m_open.load(std::memory_order_relaxed)) {
            m_refs.store(m_refs.load(std::memory_order_relaxed) - count, std::memory_order_relaxed);
            return;  // the filler's own reference keeps an open chunk
        }
        // Holding every reference left, nobody else can take or drop one meanwhile.
        if (m_refs.load(std::memory_order_acquire) == count || m_refs.fetch_sub(count, std::memory_order_acq_rel) == count)
            destroy();
    }

    bool contains(const void* p) const noexcept {
        const auto* c = static_cast<const char*>(p);
        return c >= m_begin && c < m_end;
    }
    // `bytes` aligned to `align` (a power of two up to 16), or nothing when the chunk is closed
    // or has no room left. The allocation holds a reference until it is given back (release()).
    void* allocate(std::size_t bytes, std::size_t align) noexcept {
        void* p = take(bytes, align);
        if (p) retain();
        return p;
    }
    // The same, for bytes whose owner holds a reference of its own (the texts' shared owner).
    void* take(std::size_t bytes, std::size_t align) noexcept {
        if (!m_open.load(std::memory_order_relaxed)) return nullptr;
        const auto at = (reinterpret_cast<std::uintptr_t>(m_next) + (align - 1)) & ~std::uintptr_t(align - 1);
        if (at + bytes > reinterpret_cast<std::uintptr_t>(m_end)) return nullptr;
        m_next = reinterpret_cast<char*>(at + bytes);
        return reinterpret_cast<void*>(at);
    }
    std::size_t room() const noexcept { return static_cast<std::size_t>(m_end - m_next); }
    // Once closed, the chunk takes no more allocations. Its filler closes it and then drops its
    // own reference.
    void close() noexcept { m_open.store(false, std::memory_order_release); }

private:
    friend class ArenaChunkCache;
    friend class ValueArena;
    ArenaChunk() = default;
    // The header of a chunk over `size` bytes at `mapping`.
    static ArenaChunk* place(void* mapping, std::size_t size, bool mapped, unsigned sizeLog2);
    void destroy() noexcept;

    std::atomic<std::uint32_t> m_refs{1};
    std::atomic<bool> m_open{true};
    bool m_mapped = false;
    std::uint8_t m_sizeLog2 = 0;
    void* m_mapping = nullptr;
    std::size_t m_mappingSize = 0;
    char* m_begin = nullptr;
    char* m_next = nullptr;
    char* m_end = nullptr;
    ArenaChunk* m_nextFilled = nullptr;  // the filler's list
};

namespace detail {
// The references a thread has gathered and not given back yet, for the two chunks it gave
// references back to last: a record and the chunk of a long key its reply shares.
struct PendingReleases {
    unsigned depth = 0;  // open scopes
    ArenaChunk* chunk[2] = {};
    std::uint32_t count[2] = {};
    void flush() noexcept;
    void releaseSlow(ArenaChunk& chunk, std::uint32_t count) noexcept;
};
inline thread_local constinit PendingReleases t_pendingReleases{};
}  // namespace detail

// Chunk references given back while a value is dropped. Dropping a reply gives back thousands of
// references to the same few chunks, and an atomic operation for each cost a tenth of reading the
// reply. While a drop is under way on a thread (a Scope; they nest), the references it gives back
// to its two latest chunks are gathered, and go back in one step when a third chunk takes the
// older one's place or the outermost scope ends.
class ChunkReleases {
public:
    class Scope {
    public:
        Scope() noexcept { ++detail::t_pendingReleases.depth; }
        ~Scope() {
            if (--detail::t_pendingReleases.depth == 0) detail::t_pendingReleases.flush();
        }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
    };
    // Gives back `count` references to `chunk`: at once, or with the thread's open scope.
    static void release(ArenaChunk& chunk, std::uint32_t count = 1) noexcept {
        detail::PendingReleases& pending = detail::t_pendingReleases;
        if (pending.depth && pending.chunk[0] == &chunk) pending.count[0] += count;
        else if (pending.depth && pending.chunk[1] == &chunk) pending.count[1] += count;
        else pending.releaseSlow(chunk, count);
    }
};

// The aligned chunk of 2^sizeLog2 bytes that `p` lies in.
inline ArenaChunk* chunkHolding(const void* p, unsigned sizeLog2) noexcept {
    return reinterpret_cast<ArenaChunk*>(reinterpret_cast<std::uintptr_t>(p) & ~((std::uintptr_t(1) << sizeLog2) - 1));
}

// The allocator of containers' element buffers. Default-constructed it is the heap; made with a
// chunk it takes buffers from the chunk while the chunk is open, and from the heap afterwards.
// The chunk is kept alive by what was allocated in it, not by the allocator, so copying an
// allocator costs nothing; an allocator that had to turn to the heap holds a reference of its
// own (marked in the pointer's low bit), because it still tells its buffers apart by the chunk's
// bounds. A copy of a container is always on the heap.
template <class T>
class ValueAllocator {
public:
    using value_type = T;
    using propagate_on_container_copy_assignment = std::false_type;
    using propagate_on_container_move_assignment = std::true_type;
    using propagate_on_container_swap = std::true_type;
    using is_always_equal = std::false_type;

    ValueAllocator() noexcept = default;
    explicit ValueAllocator(ArenaChunk* chunk) noexcept : m_bits(reinterpret_cast<std::uintptr_t>(chunk)) {}
    ValueAllocator(const ValueAllocator& other) noexcept : m_bits(other.m_bits) { retainIfHolding(); }
    template <class U>
    ValueAllocator(const ValueAllocator<U>& other) noexcept : m_bits(other.bits()) {
        retainIfHolding();
    }
    ValueAllocator& operator=(const ValueAllocator& other) noexcept {
        if (this != &other) {
            releaseIfHolding();
            m_bits = other.m_bits;
            retainIfHolding();
        }
        return *this;
    }
    ~ValueAllocator() { releaseIfHolding(); }

    T* allocate(std::size_t n) {
        if (ArenaChunk* c = chunk()) {
            if (n <= SIZE_MAX / sizeof(T)) {
                if (void* p = c->allocate(n * sizeof(T), alignof(T) < 16 ? alignof(T) : 16)) return static_cast<T*>(p);
            }
            if (!(m_bits & kHolding)) {
                c->retain();
                m_bits |= kHolding;
            }
        }
        return std::allocator<T>{}.allocate(n);
    }
    void deallocate(T* p, std::size_t n) noexcept {
        if (ArenaChunk* c = chunk(); c && c->contains(p)) {
            ChunkReleases::release(*c);
            return;
        }
        std::allocator<T>{}.deallocate(p, n);
    }

    ValueAllocator select_on_container_copy_construction() const noexcept { return {}; }
    ArenaChunk* chunk() const noexcept { return reinterpret_cast<ArenaChunk*>(m_bits & ~kHolding); }
    std::uintptr_t bits() const noexcept { return m_bits; }

    template <class U>
    friend bool operator==(const ValueAllocator& a, const ValueAllocator<U>& b) noexcept {
        return a.chunk() == b.chunk();
    }

private:
    static constexpr std::uintptr_t kHolding = 1;
    void retainIfHolding() noexcept {
        if (m_bits & kHolding) chunk()->retain();
    }
    void releaseIfHolding() noexcept {
        if (m_bits & kHolding) chunk()->release();
    }

    std::uintptr_t m_bits = 0;
};

// Fills chunks for one reply, on one thread. Its chunks close when it goes.
class ValueArena {
public:
    static constexpr std::size_t kFirstChunkSize = 8 * 1024;
    static constexpr std::size_t kMaxChunkSize = 2 * 1024 * 1024;
    // Room a chunk handed out for a request keeps beyond its bytes: for aligning them, and for a
    // reader that copies a text in whole blocks.
    static constexpr std::size_t kRoomBeyond = 16;

    // `expectedBytes`: a guess of what the reply will need, so a small reply fits its first chunk.
    explicit ValueArena(std::size_t expectedBytes = 0);
    ValueArena(const ValueArena&) = delete;
    ValueArena& operator=(const ValueArena&) = delete;
    ~ValueArena();

    // A chunk with at least `bytes` of room (alignment included): the current one, a new current
    // one, or, for a request too large for a chunk of the usual size, one of its own.
    ArenaChunk* chunkWithRoom(std::size_t bytes) {
        bytes += kRoomBeyond;
        if (m_current && m_current->room() >= bytes) return m_current;
        return chunkWithRoomElsewhere(bytes);
    }
    // The current chunk (aligned), or a new current one, with at least `bytes` of room; for
    // requests well under ValueArena::kFirstChunkSize / 2 (a container's storage, a short text).
    ArenaChunk* alignedChunkWithRoom(std::size_t bytes) {
        bytes += kRoomBeyond;
        if (m_current && m_current->room() >= bytes) return m_current;
        return openCurrent();
    }

    // `bytes` of uninitialised text storage in an aligned chunk, for a text shorter than
    // kFirstChunkSize / 2, with kRoomBeyond bytes after them still in the chunk. The bytes hold
    // no reference: Value::textInChunk takes one.
    struct TextSpace {
        char* bytes;
        ArenaChunk* chunk;
    };
    TextSpace textSpace(std::size_t bytes) {
        ArenaChunk* chunk = alignedChunkWithRoom(bytes);
        return {static_cast<char*>(chunk->take(bytes, 1)), chunk};
    }

private:
    ArenaChunk* chunkWithRoomElsewhere(std::size_t bytes);
    ArenaChunk* remember(ArenaChunk* chunk);
    ArenaChunk* openCurrent();

    ArenaChunk* m_current = nullptr;  // aligned
    ArenaChunk* m_filled = nullptr;  // every chunk opened, through their `m_nextFilled`
    std::size_t m_nextSize = kFirstChunkSize;
};

}  // namespace pf
