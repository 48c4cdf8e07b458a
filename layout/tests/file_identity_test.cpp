// A file's identity tells another file, and the same file at another size.
#include "layout/file_identity.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "tests/support/temporary_folder.h"

namespace fleetscan::layout {
namespace {

// Opened for writing because ftruncate needs it; a failed open gives -1, which the test checks
// before it uses the descriptor.
int Create(const std::string& path) { return open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600); }

TEST(LayoutFileIdentityTest, TellsFilesAndSizesApart) {
  const testsupport::TemporaryFolder dir{"file-identity-test"};
  const int a = Create(dir.PathOf("a"));
  const int b = Create(dir.PathOf("b"));
  const int aAgain = open(dir.PathOf("a").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  ASSERT_GE(aAgain, 0);
  ASSERT_EQ(ftruncate(a, 100), 0);
  FileIdentity ofA, ofB, ofAAgain;
  ASSERT_EQ(ReadIdentity(a, ofA), 0);
  ASSERT_EQ(ReadIdentity(b, ofB), 0);
  ASSERT_EQ(ReadIdentity(aAgain, ofAAgain), 0);
  EXPECT_EQ(ofA.size, 100);
  EXPECT_EQ(ofA, ofAAgain);
  EXPECT_NE(ofA, ofB);
  // Sizes 100 and 0 alone would make the identities unequal, so this also asks that device and
  // inode tell the files apart.
  EXPECT_FALSE(ofA.SameFileAs(ofB));

  ASSERT_EQ(ftruncate(a, 50), 0);
  FileIdentity truncated;
  // Asked through the descriptor opened before the cut: fstat reports the file's present size, 50,
  // not its size at opening.
  ASSERT_EQ(ReadIdentity(aAgain, truncated), 0);
  EXPECT_NE(truncated, ofA);
  EXPECT_TRUE(truncated.SameFileAs(ofA));
  close(a);
  close(b);
  close(aAgain);
}

TEST(LayoutFileIdentityTest, ABadDescriptorGivesErrnoAndLeavesTheIdentity) {
  // Values unlike the defaults, so that a failed call that reset the identity would show.
  FileIdentity identity{1, 2, 3};
  EXPECT_EQ(ReadIdentity(-1, identity), EBADF);
  EXPECT_EQ(identity, (FileIdentity{1, 2, 3}));
}

}  // namespace
}  // namespace fleetscan::layout
