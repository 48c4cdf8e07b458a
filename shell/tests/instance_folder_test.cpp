#include "shell/instance_folder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace fleetscan::shell {
namespace {

// A scratch folder, with XDG_RUNTIME_DIR and XDG_CACHE_HOME restored after
// each test.
class InstanceFolderTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(scratch_.isValid()); }
  void TearDown() override {
    Restore("XDG_RUNTIME_DIR", runtimeDir_);
    Restore("XDG_CACHE_HOME", cacheHome_);
  }

  QString Make(const QString& name, mode_t mode) {
    const QString path = scratch_.filePath(name);
    EXPECT_TRUE(QDir().mkpath(path));
    chmod(QFile::encodeName(path).constData(), mode);
    return path;
  }

  QString Error() {
    auto result = FindInstancePaths();
    const auto* fault = std::get_if<InstanceFolderError>(&result);
    return fault ? fault->message : QString();
  }

  QString Folder() {
    auto result = FindInstancePaths();
    const auto* paths = std::get_if<InstancePaths>(&result);
    if (!paths) return "error: " + std::get<InstanceFolderError>(result).message;
    EXPECT_EQ(QFileInfo(paths->lockFile).path(), QFileInfo(paths->socket).path());
    return QFileInfo(paths->socket).path();
  }

  QTemporaryDir scratch_;

 private:
  static void Restore(const char* name, const QByteArray& value) {
    if (value.isNull()) qunsetenv(name);
    else qputenv(name, value);
  }
  const QByteArray runtimeDir_ = qgetenv("XDG_RUNTIME_DIR");
  const QByteArray cacheHome_ = qgetenv("XDG_CACHE_HOME");
};

TEST_F(InstanceFolderTest, UsesAPrivateRuntimeFolder) {
  const QString runtime = Make("run", 0700);
  qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime + "/"));
  EXPECT_EQ(Folder(), runtime);
  auto paths = std::get<InstancePaths>(FindInstancePaths());
  EXPECT_EQ(paths.socket, runtime + "/fleetscan-demo.socket");
  EXPECT_EQ(paths.lockFile, runtime + "/fleetscan-demo.lock");
}

TEST_F(InstanceFolderTest, RefusesARuntimeFolderThatIsNotPrivate) {
  const QString target = Make("target", 0700);
  ASSERT_TRUE(QFile::link(target, scratch_.filePath("link")));
  const struct {
    QString folder;
    const char* fault;
  } cases[] = {
      {Make("open", 0755), "open to other users"},
      {Make("group", 0710), "open to other users"},
      {scratch_.filePath("link"), "symbolic link"},
      {scratch_.filePath("missing"), "cannot use the folder"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder.toStdString());
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(c.folder));
    EXPECT_TRUE(Error().contains(c.fault)) << Error().toStdString();
  }
}

TEST_F(InstanceFolderTest, FallsBackToAFolderOfTheUsersOwn) {
  qputenv("XDG_CACHE_HOME", QFile::encodeName(scratch_.filePath("cache")));
  const QString expected = scratch_.filePath("cache/fleetscan-demo");
  for (const char* runtime : {"", "relative/run"}) {
    SCOPED_TRACE(runtime);
    qputenv("XDG_RUNTIME_DIR", runtime);
    EXPECT_EQ(Folder(), expected);
    struct stat info {};
    ASSERT_EQ(lstat(QFile::encodeName(expected).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
  }
}

TEST_F(InstanceFolderTest, RefusesAFallbackFolderThatIsNotPrivate) {
  qputenv("XDG_CACHE_HOME", QFile::encodeName(scratch_.filePath("cache")));
  qunsetenv("XDG_RUNTIME_DIR");
  Make("cache/fleetscan-demo", 0777);
  EXPECT_TRUE(Error().contains("open to other users")) << Error().toStdString();
}

TEST_F(InstanceFolderTest, ReportsASocketPathTooLongForTheSystem) {
  const QString deep = Make(QString(60, 'a') + '/' + QString(60, 'b'), 0700);
  qputenv("XDG_RUNTIME_DIR", QFile::encodeName(deep));
  EXPECT_TRUE(Error().contains("too long")) << Error().toStdString();
}

}  // namespace

}  // namespace fleetscan::shell
