// Replaces the program's operator new and delete with ones that count the
// calls and the bytes they hand out. Include it in exactly one source file
// of a program (a test or a benchmark that measures its own allocations).
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace mireta::testing::heap {

// Since the program started.
inline std::atomic<std::uint64_t> calls{0};
inline std::atomic<std::uint64_t> bytes{0};

inline void* counted(std::size_t size) {
  calls.fetch_add(1, std::memory_order_relaxed);
  bytes.fetch_add(size, std::memory_order_relaxed);
  return std::malloc(size == 0 ? 1 : size);
}

// Out of line, so the compiler does not pair a free with an inlined new.
[[gnu::noinline]] inline void release(void* p) {
  std::free(p);
}

}  // namespace mireta::testing::heap

void* operator new(std::size_t size) {
  if (void* p = mireta::testing::heap::counted(size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  return ::operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return mireta::testing::heap::counted(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return mireta::testing::heap::counted(size);
}
void operator delete(void* p) noexcept {
  mireta::testing::heap::release(p);
}
void operator delete[](void* p) noexcept {
  mireta::testing::heap::release(p);
}
void operator delete(void* p, std::size_t) noexcept {
  mireta::testing::heap::release(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  mireta::testing::heap::release(p);
}
