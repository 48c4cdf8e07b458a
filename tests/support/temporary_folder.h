// A fresh folder for a test's or a benchmark's files.
#ifndef FLEETSCAN_TESTS_SUPPORT_TEMPORARY_FOLDER_H_
#define FLEETSCAN_TESTS_SUPPORT_TEMPORARY_FOLDER_H_

#include <filesystem>
#include <string>
#include <string_view>

namespace fleetscan::testsupport {

// A new, empty folder "<prefix>-XXXXXX" under $TMPDIR (or /tmp when that is
// unset or empty), removed with everything in it when the object goes.
// Nothing can go on without it: when it cannot be made, the constructor
// prints why and aborts. Removal is best effort and never fails.
class TemporaryFolder {
 public:
  explicit TemporaryFolder(std::string_view prefix);
  ~TemporaryFolder();
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  // "<folder>/<name>"; an empty `name` gives the folder with a trailing "/".
  std::string PathOf(std::string_view name) const;

 private:
  std::filesystem::path path_;
};

}  // namespace fleetscan::testsupport

#endif  // FLEETSCAN_TESTS_SUPPORT_TEMPORARY_FOLDER_H_
