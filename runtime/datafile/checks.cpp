/*
 * Examines an existing file before its records are used. OpenRegularFile yields a descriptor with
 * its stat data, and ReadHeader needs both: it reads the header through one and checks the file
 * size against the other. HoldForReading takes a shared lock on a descriptor without waiting.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "runtime/datafile/file_state.h"

namespace fleetscan::rt::datafile {

Status NotRegular(const std::string& file) {
  return Status::Refused(EINVAL, file + ": is not a regular file");
}

Place PlaceOf(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  if (slash == std::string::npos) return {".", name};
  // "/a" gives "/" and "a"; "d/a" gives "d" and "a"; "d/" leaves the second part empty.
  return {slash == 0 ? "/" : name.substr(0, slash), name.substr(slash + 1)};
}

// O_NONBLOCK so that a FIFO or a device cannot hang the open.
StatusOr<ExaminedFile> OpenRegularFile(const std::string& path) {
  ExaminedFile file;
  file.fd = UniqueFd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!file.fd) return Status::FromErrno(errno, path, "cannot open");
  // Asks the descriptor, not the path, so a rename in between cannot swap the file examined.
  if (::fstat(file.fd.Get(), &file.st) != 0) return Status::FromErrno(errno, path, "cannot examine");
  if (S_ISDIR(file.st.st_mode)) return Status::RefusedByErrno(EISDIR, path);
  if (!S_ISREG(file.st.st_mode)) return NotRegular(path);
  return file;
}

StatusOr<Header> ReadHeader(SystemCalls& system, const std::string& path, const ExaminedFile& file) {
  HeaderBytes bytes{};
  const StatusOr<std::size_t> got =
      ReadAll(system, file.fd.Get(), bytes.data(), bytes.size(), 0, {path, "cannot read"});
  if (!got.ok()) return got.status();
  // Passes on only the bytes read, so a short file isn't judged by the zero fill.
  StatusOr<Header> header = CheckHeaderBytes(std::span(bytes).first(*got), path);
  if (!header.ok()) return header;
  if (Status size = CheckFileSize(*header, static_cast<std::uint64_t>(file.st.st_size), path); !size.ok()) {
    return size;
  }
  return header;
}

Status HoldForReading(const std::string& path, int fd) {
  // Zero start and length cover the whole file, however it grows; OFD locks also require a zero
  // l_pid.
  struct flock lock {};
  lock.l_type = F_RDLCK;
  lock.l_whence = SEEK_SET;
  if (::fcntl(fd, F_OFD_SETLK, &lock) == 0) return Status::Ok();
  if (errno == EAGAIN || errno == EACCES) return Status::Busy(path + ": is being written");
  return Status::FromErrno(errno, path, "cannot lock");
}

}  // namespace fleetscan::rt::datafile
