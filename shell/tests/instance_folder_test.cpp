/*
 * Points the environment at scratch folders and checks which folder FindInstancePaths settles on,
 * or which words its error holds. A test prepares folders, sets or clears the variables, then asks
 * through Folder for the parent shared by lock file and socket, or through Error for the message.
 * The environment belongs to the whole process, so the fixture saves three variables on
 * construction and puts them back in TearDown; without that, one test's folders would leak into
 * the next.
 */
#include "shell/instance_folder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>

namespace fleetscan::shell {
namespace {

// The file mode creation mask, set for a scope.
class Umask {
 public:
  // umask() sets the new mask and returns the old one, so this one call also yields what the
  // destructor puts back.
  explicit Umask(mode_t mask) : previous_(umask(mask)) {}
  ~Umask() { umask(previous_); }
  Umask(const Umask&) = delete;
  Umask& operator=(const Umask&) = delete;

 private:
  mode_t previous_;
};

// The permission bits of `path`, in octal: "0700".
std::string ModeOf(const QString& path) {
  struct stat info {};
  if (lstat(QFile::encodeName(path).constData(), &info) != 0) return "missing";
  // Three bits become one decimal digit, so the number reads as octal: 0755 gives 7 * 100 + 5 * 10
  // + 5 = 755, hence "0755".
  return "0" + std::to_string((info.st_mode >> 6 & 7) * 100 + (info.st_mode >> 3 & 7) * 10 + (info.st_mode & 7));
}

// A scratch folder, with XDG_RUNTIME_DIR, XDG_CACHE_HOME and HOME restored
// after each test.
class InstanceFolderTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(scratch_.isValid()); }
  void TearDown() override {
    Restore("XDG_RUNTIME_DIR", runtimeDir_);
    Restore("XDG_CACHE_HOME", cacheHome_);
    Restore("HOME", home_);
  }

  QString Make(const QString& name, mode_t mode) {
    const QString path = scratch_.filePath(name);
    EXPECT_TRUE(QDir().mkpath(path));
    // mkpath's modes are cut by the umask, chmod's are not: the last folder gets exactly `mode`,
    // while parents made on the way keep the default.
    chmod(QFile::encodeName(path).constData(), mode);
    return path;
  }

  QString Error() {
    const auto result = FindInstancePaths();
    return QString::fromStdString(result.status().message());
  }

  QString Folder() {
    const auto result = FindInstancePaths();
    // A failure comes back as text that equals no expected folder, so the caller's comparison
    // fails and prints the reason.
    if (!result.ok()) return "error: " + QString::fromStdString(result.status().message());
    const InstancePaths* paths = &*result;
    EXPECT_EQ(QFileInfo(paths->lockFile).path(), QFileInfo(paths->socket).path());
    return QFileInfo(paths->socket).path();
  }

  QTemporaryDir scratch_;

 private:
  static void Restore(const char* name, const QByteArray& value) {
    // qgetenv gives a null array for an unset variable but an empty, non-null one for a variable
    // set to nothing, so both states are restored as they were.
    if (value.isNull()) qunsetenv(name);
    else qputenv(name, value);
  }
  const QByteArray runtimeDir_ = qgetenv("XDG_RUNTIME_DIR");
  const QByteArray cacheHome_ = qgetenv("XDG_CACHE_HOME");
  const QByteArray home_ = qgetenv("HOME");
};

TEST_F(InstanceFolderTest, UsesAPrivateRuntimeFolder) {
  const QString runtime = Make("run", 0700);
  // Despite the trailing slash, the paths must come out with a single one before the file name.
  qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime + "/"));
  EXPECT_EQ(Folder(), runtime);
  const auto result = FindInstancePaths();
  ASSERT_TRUE(result.ok()) << result.status().ToString();
  const InstancePaths& paths = *result;
  EXPECT_EQ(paths.socket, runtime + "/fleetscan-demo.socket");
  EXPECT_EQ(paths.lockFile, runtime + "/fleetscan-demo.lock");
}

TEST_F(InstanceFolderTest, RefusesARuntimeFolderThatIsNotPrivate) {
  const QString target = Make("target", 0700);
  // The link leads to a 0700 folder, so its target's rights give no ground for refusal; being a
  // link is the only fault.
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
  // Empty and relative values both count as no runtime folder. The first round makes the fallback
  // folder, the second finds it there.
  for (const char* runtime : {"", "relative/run"}) {
    SCOPED_TRACE(runtime);
    qputenv("XDG_RUNTIME_DIR", runtime);
    EXPECT_EQ(Folder(), expected);
    struct stat info {};
    ASSERT_EQ(lstat(QFile::encodeName(expected).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
  }
}

TEST_F(InstanceFolderTest, MakesTheFallbackFolderAndItsMissingParentsPrivateWhateverTheUmask) {
  // The home folder is there (and stays as it is); the cache folder is
  // ~/.cache or, deeper, XDG_CACHE_HOME, whose parents are missing too.
  const struct {
    mode_t umask;
    const char* cacheHome;  // under the home folder; empty: unset
    QStringList made;       // under the home folder
  } cases[] = {
      {0000, "", {".cache", ".cache/fleetscan-demo"}},
      {0022, "", {".cache", ".cache/fleetscan-demo"}},
      {0000, "data/cache", {"data", "data/cache", "data/cache/fleetscan-demo"}},
      {0277, "data/cache", {"data", "data/cache", "data/cache/fleetscan-demo"}},
  };
  qunsetenv("XDG_RUNTIME_DIR");
  int run = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "umask " << std::oct << c.umask << ", " << c.cacheHome);
    // A new home for each case, so that the folders below it are missing again.
    const QString home = Make(QStringLiteral("home%1").arg(++run), 0755);
    qputenv("HOME", QFile::encodeName(home));
    if (*c.cacheHome) qputenv("XDG_CACHE_HOME", QFile::encodeName(home + '/' + c.cacheHome));
    else qunsetenv("XDG_CACHE_HOME");
    {
      // Only the program's own folder making runs under the mask. With 0277, a plain mkdir of mode
      // 0700 would leave 0500, a folder its owner cannot write in.
      const Umask mask(c.umask);
      EXPECT_EQ(Folder(), home + '/' + c.made.back());
    }
    for (const QString& folder : c.made) EXPECT_EQ(ModeOf(home + '/' + folder), "0700") << folder.toStdString();
    EXPECT_EQ(ModeOf(home), "0755") << "a folder that was there is left as it is";
  }
}

TEST_F(InstanceFolderTest, RefusesAFallbackFolderThatIsNotPrivate) {
  qputenv("XDG_CACHE_HOME", QFile::encodeName(scratch_.filePath("cache")));
  qunsetenv("XDG_RUNTIME_DIR");
  // The folder is there before the call, so it must be refused, not tightened to 0700.
  Make("cache/fleetscan-demo", 0777);
  EXPECT_TRUE(Error().contains("open to other users")) << Error().toStdString();
}

TEST_F(InstanceFolderTest, ReportsASocketPathTooLongForTheSystem) {
  // 60 + 1 + 60 = 121 characters already exceed the 108 bytes Linux has for a socket path, however
  // short the scratch folder's own path is.
  const QString deep = Make(QString(60, 'a') + '/' + QString(60, 'b'), 0700);
  qputenv("XDG_RUNTIME_DIR", QFile::encodeName(deep));
  EXPECT_TRUE(Error().contains("too long")) << Error().toStdString();
}

}  // namespace

}  // namespace fleetscan::shell
