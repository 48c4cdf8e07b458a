/*
 * Keeps what a DemoFile knows in one heap-allocated State, which the free functions here reach
 * through StateOf. The Last functions read the status stored there, so they describe whichever
 * operation set it last.
 */
#include "runtime/datafile/datafile.h"

#include "runtime/datafile/file_state.h"

namespace fleetscan::rt {

DemoFile::State& StateOf(DemoFile& file) { return *file.state_; }
const DemoFile::State& StateOf(const DemoFile& file) { return *file.state_; }

DemoFile::DemoFile(std::string fileName, DemoFileOptions options)
    : state_(std::make_unique<State>()) {
  state_->name = std::move(fileName);
  // A null system leaves the one State starts with.
  if (options.system != nullptr) state_->system = options.system;
  state_->replaceAnyFile = options.replaceAnyRegularFile;
}

DemoFile::~DemoFile() = default;

const std::string& DemoFile::FileName() const { return state_->name; }

void CloseFile(DemoFile& file) {
  DemoFile::State& s = StateOf(file);
  s.Close();
  s.Succeed();
}

// The reference points into the file's State, so it must not outlive the file.
const Status& LastStatus(const DemoFile& file) { return StateOf(file).status; }

int LastError(const DemoFile& file) { return StateOf(file).status.code(); }

const std::string& LastErrorText(const DemoFile& file) { return StateOf(file).status.message(); }

}  // namespace fleetscan::rt
