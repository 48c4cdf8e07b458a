// Queues: in-memory lists of entries kept in the order of adding, filled
// through an entry buffer as the procedures do. A list box shows a queue's
// entries through QueueView.
#ifndef FLEETSCAN_RUNTIME_CORE_QUEUE_H_
#define FLEETSCAN_RUNTIME_CORE_QUEUE_H_

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace fleetscan::rt {

// What a list box reads of a queue: rows of fixed-length text fields.
class QueueView {
 public:
  virtual ~QueueView() = default;
  virtual std::uint32_t Count() const = 0;
  // The bytes of field `column` (0-based) of entry `row` (0-based).
  virtual std::string_view Field(std::uint32_t row, std::size_t column) const = 0;
};

// A queue of `Entry`. Entry provides
//   std::string_view Field(std::size_t column) const;
// for the fields a list box shows.
template <typename Entry>
class Queue final : public QueueView {
 public:
  Entry buffer{};  // the entry buffer that QueueAdd appends

  std::uint32_t Count() const override {
    return static_cast<std::uint32_t>(entries_.size());
  }
  std::string_view Field(std::uint32_t row, std::size_t column) const override {
    return entries_[row].Field(column);
  }
  const Entry& At(std::uint32_t row) const { return entries_[row]; }

 private:
  template <typename E> friend void ClearBuffer(Queue<E>&);
  template <typename E> friend void QueueAdd(Queue<E>&);
  template <typename E> friend void QueueFree(Queue<E>&);
  std::vector<Entry> entries_;
};

// Resets the entry buffer to its initial value.
template <typename Entry> void ClearBuffer(Queue<Entry>& queue) { queue.buffer = Entry{}; }

// Appends a copy of the entry buffer.
template <typename Entry> void QueueAdd(Queue<Entry>& queue) { queue.entries_.push_back(queue.buffer); }

// The number of entries.
inline std::uint32_t QueueCount(const QueueView& queue) { return queue.Count(); }

// Deletes every entry and releases their memory; harmless on an empty queue.
template <typename Entry> void QueueFree(Queue<Entry>& queue) {
  std::vector<Entry>().swap(queue.entries_);
}

}  // namespace fleetscan::rt

#endif  // FLEETSCAN_RUNTIME_CORE_QUEUE_H_
