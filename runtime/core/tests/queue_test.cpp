#include "runtime/core/queue.h"

#include <gtest/gtest.h>

#include <array>
#include <string_view>

namespace fleetscan::rt {
namespace {

// An entry of two fixed-length fields, as a results list holds them.
struct Row {
  std::array<char, 4> code{'-', '-', '-', '-'};
  std::array<char, 6> name{'-', '-', '-', '-', '-', '-'};

  std::string_view Field(std::size_t column) const {
    return column == 0 ? std::string_view(code.data(), code.size())
                       : std::string_view(name.data(), name.size());
  }
};

void Fill(Row& row, std::string_view code, std::string_view name) {
  code.copy(row.code.data(), row.code.size());
  name.copy(row.name.data(), row.name.size());
}

TEST(QueueTest, QueueAddAppendsACopyOfTheBufferInTheOrderOfAdding) {
  Queue<Row> queue;
  Fill(queue.buffer, "BABA", "BABASH");
  QueueAdd(queue);
  Fill(queue.buffer, "COCO", "COCOLA");  // the added entry no longer follows the buffer
  QueueAdd(queue);

  ASSERT_EQ(QueueCount(queue), 2u);
  const QueueView& view = queue;  // as a list box reads it
  EXPECT_EQ(view.Field(0, 0), "BABA");
  EXPECT_EQ(view.Field(0, 1), "BABASH");
  EXPECT_EQ(view.Field(1, 0), "COCO");
  EXPECT_EQ(view.Field(1, 1), "COCOLA");
}

TEST(QueueTest, ClearBufferRestoresTheEntrysInitialValue) {
  Queue<Row> queue;
  Fill(queue.buffer, "BABA", "BABASH");
  QueueAdd(queue);
  ClearBuffer(queue);
  EXPECT_EQ(queue.buffer.Field(0), "----");
  EXPECT_EQ(queue.buffer.Field(1), "------");
  EXPECT_EQ(queue.At(0).Field(0), "BABA");  // added entries are not touched
}

TEST(QueueTest, QueueFreeDeletesEveryEntryAndIsHarmlessAgain) {
  Queue<Row> queue;
  QueueFree(queue);  // on a queue that never held an entry
  EXPECT_EQ(QueueCount(queue), 0u);
  for (int i = 0; i < 3; ++i) QueueAdd(queue);
  QueueFree(queue);
  EXPECT_EQ(QueueCount(queue), 0u);
  QueueFree(queue);
  EXPECT_EQ(QueueCount(queue), 0u);

  Fill(queue.buffer, "DADA", "DADAIS");  // and the queue is usable after
  QueueAdd(queue);
  ASSERT_EQ(QueueCount(queue), 1u);
  EXPECT_EQ(queue.At(0).Field(0), "DADA");
}

}  // namespace

}  // namespace fleetscan::rt
