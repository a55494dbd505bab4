// Where a document's growing arrays and string arenas get their blocks.
// A large document's blocks are cut one after another from one reservation
// of address space, sized from its input and backed by huge pages where the
// kernel offers them on request: the first touches of its tree then take
// one page fault per 2 MiB instead of one per 4 KiB, and the whole tree is
// given back in one piece. A small document's blocks come from the heap, so
// that a small page pays for no reservation.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace tagweave::html5 {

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
