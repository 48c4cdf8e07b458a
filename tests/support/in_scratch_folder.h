// Runs a test in a fresh current folder, as the procedures use
// "DEMOFILE.DAT" there; the old current folder comes back at the end.
#ifndef FLEETSCAN_TESTS_SUPPORT_IN_SCRATCH_FOLDER_H_
#define FLEETSCAN_TESTS_SUPPORT_IN_SCRATCH_FOLDER_H_

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/temporary_folder.h"

namespace fleetscan::testsupport {

class InScratchFolder {
 public:
  InScratchFolder();
  ~InScratchFolder();
  InScratchFolder(const InScratchFolder&) = delete;
  InScratchFolder& operator=(const InScratchFolder&) = delete;
  const std::filesystem::path& Path() const { return folder_.Path(); }

 private:
  std::filesystem::path previous_;
  TemporaryFolder folder_{"fleetscan-procedures"};
};

// The names in the current folder, sorted: what a build left beside its
// data file.
std::vector<std::string> EntriesOfCurrentFolder();

}  // namespace fleetscan::testsupport

#endif  // FLEETSCAN_TESTS_SUPPORT_IN_SCRATCH_FOLDER_H_
