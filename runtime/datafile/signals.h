// What a program that builds data files does about signals: a write past
// the file-size limit should fail with "File too large" instead of killing
// the process, and an interrupted build should leave no temporary behind.
#ifndef FLEETSCAN_RUNTIME_DATAFILE_SIGNALS_H_
#define FLEETSCAN_RUNTIME_DATAFILE_SIGNALS_H_

namespace fleetscan::rt {

// Sets SIGXFSZ to be ignored, so that a write past RLIMIT_FSIZE fails with
// EFBIG and the build reports it (the old file kept). Call once at start.
void IgnoreFileSizeSignal();

// Removes the temporary files of every build in progress in this process.
// Async-signal-safe: meant for a SIGINT / SIGTERM / SIGHUP handler that
// then ends the process. The old data files are untouched; the builds
// cannot finish afterwards.
void RemoveBuildTemporaries() noexcept;

// Makes SIGINT, SIGTERM and SIGHUP remove the temporaries of every build in
// progress (RemoveBuildTemporaries) and then end the process by that signal,
// as their default action would. For a program that has no other use for
// them, so that ending it mid-build leaves only the old data file.
void EndBuildsOnSignals();

}  // namespace fleetscan::rt

#endif  // FLEETSCAN_RUNTIME_DATAFILE_SIGNALS_H_
