/*
 * Serves memory for action objects from 64 KiB blocks and keeps freed slots in one list per size
 * class, to be reused by the next request of that class. Both calls work out the class from the
 * byte count, so a free must pass the same count as its allocation. Blocks are kept for good, and
 * calls must not overlap between threads.
 */
#include "engine/ActionArena.h"

#include <array>
#include <new>
#include <vector>

namespace engine::detail {
namespace {

constexpr std::size_t kGrain = 16;           // every size is rounded up to this
constexpr std::size_t kLargest = 512;        // bigger ones go to the general heap
constexpr std::size_t kBlockBytes = 64 * 1024;

// The link is written into the freed memory itself, so a free list needs no storage of its own.
struct FreeSlot {
    FreeSlot* next;
};

class Arena {
public:
    void* allocate(std::size_t bytes) {
        const std::size_t size = roundUp(bytes);
        if (size > kLargest) return ::operator new(bytes);
        FreeSlot*& head = free_[size / kGrain];
        if (head) {
            FreeSlot* slot = head;
            head = slot->next;
            return slot;
        }
        if (left_ < size) {
            blocks_.push_back(std::make_unique<Block>());
            next_ = blocks_.back()->bytes;
            left_ = kBlockBytes;
        }
        void* p = next_;
        next_ += size;
        left_ -= size;
        return p;
    }

    void deallocate(void* p, std::size_t bytes) noexcept {
        const std::size_t size = roundUp(bytes);
        if (size > kLargest) {
            ::operator delete(p);
            return;
        }
        auto* slot = static_cast<FreeSlot*>(p);
        FreeSlot*& head = free_[size / kGrain];
        slot->next = head;
        head = slot;
    }

private:
    struct Block {
        alignas(std::max_align_t) unsigned char bytes[kBlockBytes];
    };
    // For example 40 becomes 55 / 16 * 16 = 48, which belongs to free list 3.
    static std::size_t roundUp(std::size_t bytes) { return (bytes + kGrain - 1) / kGrain * kGrain; }

    std::vector<std::unique_ptr<Block>> blocks_;
    unsigned char* next_ = nullptr;
    std::size_t left_ = 0;
    std::array<FreeSlot*, kLargest / kGrain + 1> free_{};
};

// Never destroyed: actions held by objects that outlive every static may still be freed.
Arena& arena() {
    static Arena* a = new Arena();
    return *a;
}

}  // namespace

void* allocateAction(std::size_t bytes) { return arena().allocate(bytes); }
void deallocateAction(void* p, std::size_t bytes) noexcept { arena().deallocate(p, bytes); }

}  // namespace engine::detail
