// The full read against a pread that answers as a system may: in pieces,
// interrupted, short at the end, or failing part way.
#include "reading/full_read.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace fleetscan::reading {
namespace {

// A file of `content` read through a script of answers: a positive number
// gives at most that many bytes, 0 the file's own answer, -EINTR and other
// negatives fail with that errno.
class ScriptedFile {
 public:
  ScriptedFile(std::string content, std::vector<ssize_t> script)
      : content_(std::move(content)), script_(std::move(script)) {}

  ssize_t operator()(int, void* to, std::size_t count, off_t offset) {
    offsets.push_back(offset);
    const ssize_t answer = next_ < script_.size() ? script_[next_++] : 0;
    if (answer < 0) {
      errno = static_cast<int>(-answer);
      return -1;
    }
    const std::size_t at = static_cast<std::size_t>(offset);
    std::size_t n = at < content_.size() ? std::min(count, content_.size() - at) : 0;
    if (answer > 0) n = std::min(n, static_cast<std::size_t>(answer));
    std::memcpy(to, content_.data() + at, n);
    return static_cast<ssize_t>(n);
  }

  std::vector<off_t> offsets;

 private:
  std::string content_;
  std::vector<ssize_t> script_;
  std::size_t next_ = 0;
};

TEST(FullReadTest, ReadsOnThroughShortAndInterruptedReads) {
  ScriptedFile file("0123456789abcdef", {3, -EINTR, 2, -EINTR, -EINTR});
  char to[10] = {};
  const FullRead read = ReadFull(file, 7, to, sizeof to, 4);
  EXPECT_TRUE(read.Complete(sizeof to));
  EXPECT_EQ(read.got, 10u);
  EXPECT_EQ(read.error, 0);
  EXPECT_EQ(std::string(to, sizeof to), "456789abcd");
  EXPECT_EQ(file.offsets, (std::vector<off_t>{4, 7, 7, 9, 9, 9}));
}

TEST(FullReadTest, StopsAtTheEndOfTheFile) {
  ScriptedFile file("0123456789", {4});
  char to[16];
  const FullRead read = ReadFull(file, 7, to, sizeof to, 2);
  EXPECT_FALSE(read.Complete(sizeof to));
  EXPECT_EQ(read.got, 8u);
  EXPECT_EQ(read.error, 0);
  EXPECT_EQ(std::string(to, read.got), "23456789");
}

TEST(FullReadTest, AFailedReadGivesItsErrnoAndWhatCameBefore) {
  ScriptedFile file("0123456789", {5, -EIO, 5});
  char to[10];
  const FullRead read = ReadFull(file, 7, to, sizeof to, 0);
  EXPECT_FALSE(read.Complete(sizeof to));
  EXPECT_EQ(read.got, 5u);
  EXPECT_EQ(read.error, EIO);
  EXPECT_EQ(file.offsets.size(), 2u);  // not retried
}

}  // namespace
}  // namespace fleetscan::reading
