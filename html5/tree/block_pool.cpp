#include "html5/tree/block_pool.h"

#include <sys/mman.h>
#include <cstdint>

namespace tagweave::html5 {
namespace {

/// The huge page size of x86-64: the reservation starts at a multiple of
/// it, so that each of its huge pages can be one.
constexpr std::size_t huge_page_bytes = std::size_t{2} << 20;

std::size_t round_up(std::size_t n, std::size_t to) {
  return (n + to - 1) / to * to;
}

}  // namespace

void advise_huge_pages([[maybe_unused]] void* start,
                       [[maybe_unused]] std::size_t size) {
#if defined(MADV_HUGEPAGE)
  auto begin = reinterpret_cast<std::uintptr_t>(start);
  std::uintptr_t first = round_up(begin, huge_page_bytes);
  std::uintptr_t end = (begin + size) / huge_page_bytes * huge_page_bytes;
  if (end > first) {
    ::madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
  }
#endif
}

block_pool::block_pool(std::size_t input_bytes) {
  if (input_bytes >= min_pooled_input &&
      input_bytes <= (SIZE_MAX - reserved_headroom) / reserved_per_input_byte) {
    reserve(input_bytes * reserved_per_input_byte + reserved_headroom);
  }
}

block_pool::~block_pool() {
  if (mapping_ != nullptr) ::munmap(mapping_, mapping_size_);
}

// Address space only: MAP_NORESERVE commits no memory, and a reservation
// the system refuses leaves the pool on the heap.
void block_pool::reserve(std::size_t bytes) {
  std::size_t size = round_up(bytes, huge_page_bytes) + huge_page_bytes;
  void* mapping = ::mmap(nullptr, size, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (mapping == MAP_FAILED) return;
  mapping_ = mapping;
  mapping_size_ = size;
  auto start =
      round_up(reinterpret_cast<std::uintptr_t>(mapping), huge_page_bytes);
  next_ = reinterpret_cast<char*>(start);
  end_ = static_cast<char*>(mapping) + size;
  advise_huge_pages(next_, static_cast<std::size_t>(end_ - next_));
}

void* block_pool::allocate(std::size_t bytes) {
  bytes = round_up(bytes, alignof(std::max_align_t));
  if (bytes <= static_cast<std::size_t>(end_ - next_)) {
    void* block = next_;
    next_ += bytes;
    return block;
  }
  // new[] aligns for any object of fundamental alignment.
  heap_blocks_.push_back(std::make_unique_for_overwrite<char[]>(bytes));
  return heap_blocks_.back().get();
}

}  // namespace tagweave::html5
