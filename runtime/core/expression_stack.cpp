#include "runtime/core/expression_stack.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "runtime/core/texts.h"

namespace fleetscan::rt {
namespace {

// The entries lie end to end in one byte store, the top one last, so a
// join is only a merge of the two top entries and nothing is copied. A
// number is stored as its decimal digits at once: that is all a join or a
// pop ever makes of it. Both stores keep their memory when they shrink, so
// once they have grown to the longest text built, no operation allocates.
class ExpressionStack {
 public:
  ExpressionStack() {
    bytes_.reserve(1024);
    starts_.reserve(16);
  }

  void Push(const char* text, std::size_t length) {
    starts_.push_back(bytes_.size());
    bytes_.append(text, length);
  }

  // The top entry's bytes; `operation` names the caller for the message.
  std::span<char> Top(const char* operation) {
    Require(1, operation);
    return std::span<char>(bytes_).subspan(starts_.back());
  }

  // Shortens the top entry to `length` bytes.
  void CutTop(std::size_t length) { bytes_.resize(starts_.back() + length); }

  void JoinTopTwo() {
    Require(2, "ConcatStrings");
    starts_.pop_back();
  }

  void Drop() {
    bytes_.resize(starts_.back());
    starts_.pop_back();
  }

  std::size_t Depth() const { return starts_.size(); }

 private:
  // Taking more entries than were pushed is a fault in the calling
  // procedure: stop at once rather than read what is not there.
  void Require(std::size_t entries, const char* operation) const {
    if (starts_.size() < entries) {
      std::fprintf(stderr, "%s: the expression stack holds %zu entries, %zu needed\n",
                   operation, starts_.size(), entries);
      std::abort();
    }
  }

  std::string bytes_;
  std::vector<std::size_t> starts_;
};

ExpressionStack& Stack() {
  static ExpressionStack stack;
  return stack;
}

}  // namespace

void PushString(const char* text, std::size_t length) { Stack().Push(text, length); }

void PushLong(std::int32_t value) {
  char digits[12];  // "-2147483648" is the longest
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  Stack().Push(digits, static_cast<std::size_t>(end - digits));
}

void ClipString() {
  ExpressionStack& stack = Stack();
  const std::span<char> text = stack.Top("ClipString");
  stack.CutTop(TrimTrailingBlanks({text.data(), text.size()}).size());
}

void ConcatStrings() { Stack().JoinTopTwo(); }

void SubString(std::size_t position, std::size_t length) {
  ExpressionStack& stack = Stack();
  const std::span<char> text = stack.Top("SubString");
  if (position == 0) {
    std::fprintf(stderr, "SubString: positions start at 1\n");
    std::abort();
  }
  const std::size_t from = std::min(position - 1, text.size());
  const std::size_t kept = std::min(length, text.size() - from);
  std::memmove(text.data(), text.data() + from, kept);
  stack.CutTop(kept);
}

void PopString(char* target, std::size_t width) {
  ExpressionStack& stack = Stack();
  const std::span<char> text = stack.Top("PopString");
  AssignString(target, width, text.data(), text.size());
  stack.Drop();
}

std::size_t ExpressionStackDepth() { return Stack().Depth(); }

}  // namespace fleetscan::rt
