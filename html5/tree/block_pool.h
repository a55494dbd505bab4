// Where a document's growing arrays and string arenas get their blocks.
// A large document's blocks are cut one after another from one reservation
// of address space, sized from its input and backed by huge pages where the
// kernel offers them on request: the first touches of its tree then take
// one page fault per 2 MiB instead of one per 4 KiB, and the whole tree is
// given back in one piece. A small document's blocks come from the heap, so
// that a small page pays for no reservation.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

namespace tagweave::html5 {

/// Asks for huge pages behind the whole huge pages within `size` bytes at
/// `start`, not yet touched; where the kernel offers none, does nothing.
void advise_huge_pages(void* start, std::size_t size);

/// An array of `size` zero values, such as one per node of a tree: a large
/// one is fresh pages from the system, which the kernel zeroes as they are
/// first touched (calloc writes no zero there), backed by huge pages where
/// offered; so it is touched once, by its first writes.
template <typename T>
class zeroed_array {
  static_assert(std::is_trivially_copyable_v<T> &&
                std::is_trivially_destructible_v<T>);

 public:
  explicit zeroed_array(std::size_t size)
      : values_(static_cast<T*>(std::calloc(size == 0 ? 1 : size, sizeof(T)))) {
    if (!values_) throw std::bad_alloc();
    advise_huge_pages(values_.get(), size * sizeof(T));
  }
  T& operator[](std::size_t i) { return values_.get()[i]; }
  const T& operator[](std::size_t i) const { return values_.get()[i]; }

 private:
  struct free_values {
    void operator()(T* values) const { std::free(values); }
  };
  std::unique_ptr<T, free_values> values_;
};

class block_pool {
 public:
  /// Inputs smaller than this take their blocks from the heap: their trees
  /// fit in a few huge pages' worth of small ones.
  static constexpr std::size_t min_pooled_input = std::size_t{1} << 20;
  /// Address space reserved per byte of input, and beside it: more than
  /// the densest markup's tree needs (a node of 32 bytes for a three-byte
  /// tag, with its share of the arenas). Only what is used is ever touched;
  /// past the reservation, blocks come from the heap.
  static constexpr std::size_t reserved_per_input_byte = 16;
  static constexpr std::size_t reserved_headroom = std::size_t{64} << 20;

  /// A pool for a document whose input is `input_bytes` long.
  explicit block_pool(std::size_t input_bytes = 0);
  ~block_pool();
  block_pool(const block_pool&) = delete;
  block_pool& operator=(const block_pool&) = delete;

  /// `bytes` bytes aligned for any object, valid until the pool is
  /// destroyed; never given back one by one.
  void* allocate(std::size_t bytes);

 private:
  void reserve(std::size_t bytes);

  /// The reservation: the whole mapping, and what is left of it.
  void* mapping_ = nullptr;
  std::size_t mapping_size_ = 0;
  char* next_ = nullptr;
  char* end_ = nullptr;
  /// Blocks from the heap, once the reservation is used up or without one.
  std::vector<std::unique_ptr<char[]>> heap_blocks_;
};

}  // namespace tagweave::html5
