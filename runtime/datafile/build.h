// A build in progress, as placing it makes it and running it uses it: its
// target, its files beside it and the writers of the new data file and
// key. Internal to the driver.
#ifndef FLEETSCAN_RUNTIME_DATAFILE_BUILD_H_
#define FLEETSCAN_RUNTIME_DATAFILE_BUILD_H_

#include <limits.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "layout/file_identity.h"
#include "runtime/core/status.h"
#include "runtime/datafile/background_writer.h"
#include "runtime/datafile/crc32.h"
#include "runtime/datafile/file_state.h"
#include "runtime/datafile/format.h"
#include "runtime/datafile/io.h"
#include "runtime/datafile/key_writer.h"
#include "runtime/datafile/temporary_file.h"

namespace fleetscan::rt::datafile {

inline constexpr std::size_t kPendingCodesBytes = 16384;

// A build in progress.
struct Build {
  Build(SystemCalls& system, std::string fileName) : calls(system), name(std::move(fileName)) {}

  // The file object's seam, taken one call at a time: the data file is
  // written by a thread of its own while records are added.
  SerializedCalls calls;
  std::string name;    // as the caller gave it, for messages
  std::string target;  // the file that is replaced: `name`, its links followed
  Place place;         // the target's folder and name in it
  UniqueFd folder;     // for the name limit and the folder's sync
  std::size_t nameMax = NAME_MAX;
  Header header;  // the records added so far; the fingerprint once finished
  // What is at the target as the build starts: the file opened, while it
  // is examined, and its identity; nothing when there is none.
  std::optional<ExaminedFile> existing;
  std::optional<layout::FileIdentity> existingIdentity;
  std::optional<std::uint32_t> replaced;  // the fingerprint of the data file at the target
  TempFile data;  // the new data file; holds the build lock
  TempFile key;
  TempFile run;                          // the key's sorted runs, made only when they are needed
  std::optional<BackgroundWriter> writer;  // appends to `data`
  std::optional<KeyWriter> keys;
  // The codes not yet in the fingerprint: one CRC call per block of them.
  std::string pendingCodes;

  void FoldPendingCodes() {
    header.fingerprint = Crc32(header.fingerprint, pendingCodes.data(), pendingCodes.size());
    pendingCodes.clear();
  }

  // The words of the failures of its new files.
  ErrorContext DataFailure() const { return {name, "cannot write the new file"}; }
  ErrorContext KeyFailure() const { return {name, "cannot write the new key"}; }

  std::string InFolder(const std::string& entry) const {
    return place.folder == "." && target.find('/') == std::string::npos
               ? entry
               : (place.folder == "/" ? "/" : place.folder + "/") + entry;
  }
  // The new key, under its own name.
  std::string NewKeyPath() const { return InFolder(KeyFileName(place.base, header.fingerprint, nameMax)); }
  // The new key is the replaced file's own: the same records make the same
  // key under the same name.
  bool SameKeyAsReplaced() const { return replaced == header.fingerprint; }
};

// Places the build `b` of the file object `s`: follows the links to the
// target, checks what is there and the room, takes the build lock on the
// new data file, makes the key's file, sweeps the keys of files replaced
// before, and readies the writers. `plannedRecords`, when given, must fit
// the free space. A failure leaves nothing of the build's behind.
Status StartBuild(DemoFile::State& s, Build& b, std::optional<std::uint32_t> plannedRecords);

// True when `entry` in `folder` is a key of ours, of the fingerprint its
// name gives, whole in size.
bool IsKeyOfOurs(SystemCalls& system, int folder, const char* entry, std::uint32_t fingerprint);

// Removes the keys of data files this name held before: a name of a key of
// this data file, content of a key of ours, and not the key of the file now
// there (`keep`), nor `alsoKeep`. Called under the build lock. Best effort:
// a key that stays harms nothing and is tried again next time.
void SweepKeys(Build& b, std::optional<std::uint32_t> keep,
               std::optional<std::uint32_t> alsoKeep = std::nullopt);

}  // namespace fleetscan::rt::datafile

#endif  // FLEETSCAN_RUNTIME_DATAFILE_BUILD_H_
