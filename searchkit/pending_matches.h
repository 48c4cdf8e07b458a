// The matches a scan has found and not yet given out, a bit a record
// window: a chunk or slice is marked at once, and its matches are taken one
// by one without a call into the scan for each. Shown with the session,
// whose Next takes them inline.
#ifndef FLEETSCAN_SEARCHKIT_PENDING_MATCHES_H_
#define FLEETSCAN_SEARCHKIT_PENDING_MATCHES_H_

#include <bit>
#include <cstddef>
#include <cstdint>

namespace fleetscan::searchkit {

// Record wordRecord + i for bit i of `bits`, then the words from `word` to
// `lastWord`, each 64 records on.
struct PendingMatches {
  std::uint64_t bits = 0;
  std::uint64_t wordRecord = 0;
  const std::uint64_t* word = nullptr;
  const std::uint64_t* lastWord = nullptr;
  std::uint64_t taken = 0;  // of them since Start: the last one's place is taken - 1

  // The matches of `count` words, bit 0 of the first for `firstRecord`.
  void Start(const std::uint64_t* words, std::size_t count, std::uint64_t firstRecord) {
    bits = 0;
    wordRecord = firstRecord - 64;
    word = words;
    lastWord = words + count;
    taken = 0;
  }

  // The next of them, 0 when none is left.
  std::uint32_t Take() {
    while (bits == 0) {
      if (word == lastWord) return 0;
      bits = *word++;
      wordRecord += 64;
    }
    const unsigned bit = static_cast<unsigned>(__builtin_ctzll(bits));
    bits &= bits - 1;
    ++taken;
    return static_cast<std::uint32_t>(wordRecord + bit);
  }

  // How many Take would still give; none are left afterwards.
  std::uint64_t TakeAll() {
    std::uint64_t count = static_cast<std::uint64_t>(std::popcount(bits));
    for (; word != lastWord; ++word) count += static_cast<std::uint64_t>(std::popcount(*word));
    bits = 0;
    return count;
  }
};

}  // namespace fleetscan::searchkit

#endif  // FLEETSCAN_SEARCHKIT_PENDING_MATCHES_H_
