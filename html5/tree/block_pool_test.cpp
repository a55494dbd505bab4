// The block pool: every block is aligned, writable and apart from every
// other, whether it comes from the reservation, from the heap once the
// reservation is used up, or from the heap for a small input; and a large
// document built in a pool reads back what it was given.
#include "html5/tree/block_pool.h"
#include "html5/tree/parse.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tagweave::html5 {
namespace {

struct pool_case {
  const char* name;
  std::size_t input_bytes;
  std::size_t blocks;
  std::size_t block_bytes;
};

class BlockPool : public ::testing::TestWithParam<pool_case> {};

TEST_P(BlockPool, BlocksAreAlignedWritableAndApart) {
  const pool_case& c = GetParam();
  block_pool pool(c.input_bytes);
  std::vector<std::pair<char*, std::size_t>> blocks;
  for (std::size_t i = 0; i < c.blocks; ++i) {
    // Sizes that are not multiples of the alignment, among others.
    std::size_t size = c.block_bytes + i % 7;
    auto* block = static_cast<char*>(pool.allocate(size));
    ASSERT_EQ(
        reinterpret_cast<std::uintptr_t>(block) % alignof(std::max_align_t),
        0u);
    block[0] = static_cast<char>(i);
    block[size - 1] = static_cast<char>(i + 1);
    blocks.emplace_back(block, size);
  }
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    auto [block, size] = blocks[i];
    EXPECT_EQ(block[0], static_cast<char>(i));
    EXPECT_EQ(block[size - 1], static_cast<char>(i + 1));
  }
  std::sort(blocks.begin(), blocks.end());
  for (std::size_t i = 1; i < blocks.size(); ++i) {
    EXPECT_LE(blocks[i - 1].first + blocks[i - 1].second, blocks[i].first);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Pools, BlockPool,
    ::testing::Values(
        pool_case{"small_input_heap", 1000, 200, 4096},
        pool_case{"large_input_reserved", block_pool::min_pooled_input, 200,
                  4096},
        // More than the reservation of a 1 MiB input: the rest from the heap.
        pool_case{
            "past_the_reservation", block_pool::min_pooled_input, 100,
            block_pool::reserved_per_input_byte* block_pool::min_pooled_input /
                    50 +
                block_pool::reserved_headroom / 50}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(BlockPool, LargeDocumentReadsBackItsText) {
  // Past the pooled size, with text, attributes, character references (text
  // copied into the arena) and a comment longer than an arena block.
  std::string page = "<!DOCTYPE html><body>";
  std::string long_comment(100000, 'c');
  page += "<!--" + long_comment + "-->";
  std::size_t paragraphs = 0;
  while (page.size() < 2 * block_pool::min_pooled_input) {
    page += "<p class=c" + std::to_string(paragraphs) + ">word " +
            std::to_string(paragraphs) + " &amp; more</p>";
    ++paragraphs;
  }
  document doc = parse_document(page);
  std::size_t seen = 0;
  for (node_id n = 0; n < doc.size(); ++n) {
    if (doc[n].kind == node_kind::comment) {
      EXPECT_EQ(doc.comment_data(n), long_comment);
    }
    if (doc[n].kind != node_kind::element || doc[n].name != tag::p) continue;
    std::string number = std::to_string(seen);
    EXPECT_EQ(doc.attribute(n, "class"), "c" + number);
    ASSERT_NE(doc[n].first_child, no_node);
    EXPECT_EQ(doc.text_data(doc[n].first_child), "word " + number + " & more");
    ++seen;
  }
  EXPECT_EQ(seen, paragraphs);
}

}  // namespace
}  // namespace tagweave::html5
