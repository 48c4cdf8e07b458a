/*
 * Switches the process's current folder to a temporary one for an object's lifetime, and lists the
 * current folder.
 */
#include "tests/support/in_scratch_folder.h"

#include <algorithm>

namespace fleetscan::testsupport {

InScratchFolder::InScratchFolder() : previous_(std::filesystem::current_path()) {
  std::filesystem::current_path(folder_.Path());
}

// This body runs before folder_ is destroyed, so the process has left the folder when it is
// removed.
InScratchFolder::~InScratchFolder() { std::filesystem::current_path(previous_); }

std::vector<std::string> EntriesOfCurrentFolder() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(".")) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace fleetscan::testsupport
