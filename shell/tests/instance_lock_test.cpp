/*
 * Tests a lock file that several lock objects contend for inside one process, each with its own
 * open file. Every test works on a path in a fresh temporary folder, and Take turns the result of
 * a try into a string to compare. The tests follow the lock from the first try to the end of its
 * holder, checking what becomes of the file and its text on the way.
 */
#include "shell/instance_lock.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace fleetscan::shell {
namespace {

// What a try to take `lock` found, or the sentence of its failure.
std::string Take(InstanceLock& lock) {
  const auto taken = lock.tryTake();
  // The message takes the answer's place, so a failed comparison in a test prints the reason.
  if (!taken.ok()) return taken.status().message();
  return *taken == LockHolder::kThisProcess ? "this process" : "another process";
}

bool Write(const QString& path, const QByteArray& text) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
}

QByteArray Read(const QString& path) {
  QFile file(path);
  // The marker tells a missing file from an empty one.
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

class InstanceLockTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(scratch_.isValid()); }

  QTemporaryDir scratch_;
  // Built from scratch_, so it must stay declared after it.
  const QString lockFile_ = scratch_.filePath("fleetscan-demo.lock");
};

TEST_F(InstanceLockTest, IsHeldUntilItsHolderLetsGoWhateverTheFileSays) {
  for (const char* text : {"", "12345\nfleetscan-demo\n", "\x01\xff"}) {
    SCOPED_TRACE(text);
    ASSERT_TRUE(Write(lockFile_, text));
    auto holder = std::make_unique<InstanceLock>(lockFile_);
    EXPECT_EQ(Take(*holder), "this process");
    EXPECT_EQ(Take(*holder), "this process") << "taken already";
    InstanceLock other(lockFile_);  // another open file, as another process has
    EXPECT_EQ(Take(other), "another process");
    // Letting go deletes the file, so `other`, refused a moment ago, can only succeed with a new
    // file at the same path.
    holder.reset();
    EXPECT_FALSE(QFileInfo::exists(lockFile_)) << "the holder leaves its lock file behind";
    EXPECT_EQ(Take(other), "this process");
    EXPECT_TRUE(QFileInfo(lockFile_).isFile());
  }
}

// The holder records its folder for a second copy, in place of whatever
// the file said; a file that names no folder names none.
TEST_F(InstanceLockTest, TellsASecondCopyTheFolderItsHolderRecorded) {
  InstanceLock holder(lockFile_);
  EXPECT_FALSE(holder.recordFolder("/home/ana").ok()) << "recorded without the lock";
  // This text is 44 bytes and the folder below 21 in UTF-8, so a record that did not replace all
  // of it would leave a tail.
  ASSERT_TRUE(Write(lockFile_, "12345\nsomething much longer than the folder\n"));
  ASSERT_EQ(Take(holder), "this process");
  ASSERT_TRUE(holder.recordFolder(QString::fromUtf8("/home/ana/d\xc3\xa9mo files")).ok());
  EXPECT_EQ(FolderOfRunningCopy(lockFile_), QString::fromUtf8("/home/ana/d\xc3\xa9mo files"));
  // The file is rewritten while the lock is still held, so only its text decides: nothing, no
  // path, a NUL kept by the explicit length 4, and 5,001 bytes, more than Linux's 4,096-byte path
  // limit.
  for (const QByteArray& text : {QByteArray(""), QByteArray("12345\n"), QByteArray("/a\0b", 4),
                                 "/" + QByteArray(5000, 'x')}) {
    ASSERT_TRUE(Write(lockFile_, text));
    EXPECT_EQ(FolderOfRunningCopy(lockFile_), "") << text.left(20).toStdString();
  }
  EXPECT_EQ(FolderOfRunningCopy(scratch_.filePath("missing.lock")), "");
}

TEST_F(InstanceLockTest, LeavesWhatTheNameNoLongerNamesAsItsOwnFile) {
  const QString target = scratch_.filePath("elsewhere");
  const struct {
    const char* name;
    std::function<bool()> before;  // before the lock is taken
    std::function<bool()> during;  // while it is held
    std::function<bool()> left;    // once it is given up
  } cases[] = {
      {"a symbolic link to a file", [&] { return Write(target, "") && QFile::link(target, lockFile_); },
       [] { return true; }, [&] { return QFileInfo(lockFile_).isSymLink() && QFileInfo(target).isFile(); }},
      {"a file put in the lock file's place", [] { return true; },
       [&] { return QFile::remove(lockFile_) && Write(lockFile_, "someone else's"); },
       [&] { return Read(lockFile_) == "someone else's"; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(c.before());
    {
      // The inner block destroys the holder before left() looks at what remains.
      InstanceLock holder(lockFile_);
      EXPECT_EQ(Take(holder), "this process");
      ASSERT_TRUE(c.during());
    }
    EXPECT_TRUE(c.left());
    // Removing a link spares its target, so both are removed before the next case.
    QFile::remove(lockFile_);
    QFile::remove(target);
  }
}

}  // namespace
}  // namespace fleetscan::shell
