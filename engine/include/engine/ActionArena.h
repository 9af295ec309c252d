#pragma once
// Where actions live. A frame steps every running action through a chain of objects (a
// repeat, its sequence, the step that runs, the node), so the objects of one chain, and the
// chains made one after another, are kept close together: they come from large blocks in
// the order they are made, a freed one is reused by the next action of its size. The
// memory of the blocks is kept for the life of the process; only the frame loop's thread
// makes actions.

#include <cstddef>
#include <memory>
#include <utility>

namespace engine::detail {

void* allocateAction(std::size_t bytes);
void deallocateAction(void* p, std::size_t bytes) noexcept;

template <class T>
struct ActionAllocator {
    using value_type = T;
    ActionAllocator() = default;
    template <class U>
    ActionAllocator(const ActionAllocator<U>&) {}
    T* allocate(std::size_t n) { return static_cast<T*>(allocateAction(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { deallocateAction(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const ActionAllocator<U>&) const { return true; }
};

template <class T, class... Args>
std::shared_ptr<T> makeAction(Args&&... args) {
    return std::allocate_shared<T>(ActionAllocator<T>{}, std::forward<Args>(args)...);
}

}  // namespace engine::detail
