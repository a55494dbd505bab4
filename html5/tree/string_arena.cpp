// The string arena's blocks and slots.
#include "html5/tree/string_arena.h"

#include <cstring>
#include <functional>
#include <stdexcept>

namespace tagweave::html5 {

std::uint32_t string_arena::add_block(char* base, std::size_t size) {
  // The block is covered by ceil(size / 64 KiB) slots: 150000 bytes take 3 slots. Each slot points
  // 64 KiB further into the same memory, so any offset inside the block resolves through its slot.
  std::size_t slots = (size + block_size - 1) / block_size;
  if (slots > max_slots - slots_.size()) {
    throw std::length_error("html5 document exceeds 32-bit indices");
  }
  // A block's offset is its first slot's index shifted up by slot_bits.
  auto offset = static_cast<std::uint32_t>(slots_.size() << slot_bits);
  for (std::size_t i = 0; i < slots; ++i) {
    slots_.push_back(base + i * block_size);
    // Only a block's first slot is marked; adjacent() uses the mark to tell blocks apart.
    block_starts_.push_back(i == 0);
  }
  return offset;
}

std::uint32_t string_arena::new_block(std::size_t size) {
  if (pool_ != nullptr) {
    return add_block(static_cast<char*>(pool_->allocate(size)), size);
  }
  // Heap blocks are owned here and left uninitialized, since append writes every byte it hands
  // out.
  blocks_.push_back(std::make_unique_for_overwrite<char[]>(size));
  return add_block(blocks_.back().get(), size);
}

void string_arena::adopt_source(std::string source) {
  *source_ = std::move(source);
  // An empty source adds no block; locate() then finds nothing, because no non-empty view fits
  // between equal begin and end.
  if (!source_->empty()) {
    source_offset_ = add_block(source_->data(), source_->size());
  }
}

std::optional<string_ref> string_arena::locate(std::string_view s) const {
  // Pointers into different objects are compared through std::less, which
  // orders all pointers.
  std::less<const char*> before;
  const char* begin = source_->data();
  const char* end = begin + source_->size();
  // Empty views, or views reaching outside the source, are not located.
  if (s.empty() || before(s.data(), begin) ||
      before(end, s.data() + s.size())) {
    return std::nullopt;
  }
  return string_ref{
      source_offset_ + static_cast<std::uint32_t>(s.data() - begin),
      static_cast<std::uint32_t>(s.size())};
}

string_ref string_arena::append(std::string_view s) {
  // An empty string gets a zero-length ref, which view() turns into an empty view without touching
  // any slot.
  if (s.empty()) return string_ref{fill_, 0};
  auto length = static_cast<std::uint32_t>(s.size());
  if (s.size() > own_block_threshold) {
    std::uint32_t offset = new_block(s.size());
    std::memcpy(address(offset), s.data(), s.size());
    return string_ref{offset, length};
  }
  // The first append finds fill_ and end_ both 0 and opens a block. A 200-byte string with 100
  // bytes left abandons that remainder, which is always under the threshold.
  if (s.size() > end_ - fill_) {
    fill_ = new_block(block_size);
    end_ = fill_ + static_cast<std::uint32_t>(block_size);
  }
  std::memcpy(address(fill_), s.data(), s.size());
  string_ref ref{fill_, length};
  fill_ += length;
  return ref;
}

bool string_arena::adjacent(string_ref first, string_ref then) const {
  if (first.length == 0 || then.length == 0 ||
      first.offset + first.length != then.offset) {
    return false;
  }
  bool starts_a_slot = (then.offset & slot_mask) == 0;
  // Offsets of consecutive blocks run on without a gap, though their memory is apart. So a piece
  // starting a new block's first slot is never adjacent, even when its offset matches.
  return !(starts_a_slot && block_starts_[then.offset >> slot_bits]);
}

}  // namespace tagweave::html5
