#include "tests/support/in_scratch_folder.h"

namespace fleetscan::testsupport {

InScratchFolder::InScratchFolder() : previous_(std::filesystem::current_path()) {
  std::filesystem::current_path(folder_.Path());
}

InScratchFolder::~InScratchFolder() { std::filesystem::current_path(previous_); }

}  // namespace fleetscan::testsupport
