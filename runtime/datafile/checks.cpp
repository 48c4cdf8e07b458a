#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "runtime/datafile/file_state.h"

namespace fleetscan::rt::datafile {

Status SystemError(const std::string& file, const char* what, int code) {
  return Status::FromErrno(code, file, what);
}

Status Corrupt(const std::string& file, const std::string& why) {
  return Status::Corrupt(file + ": " + why);
}

Status NotRegular(const std::string& file) {
  return Status::Refused(EINVAL, file + ": is not a regular file");
}

Place PlaceOf(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  if (slash == std::string::npos) return {".", name};
  return {slash == 0 ? "/" : name.substr(0, slash), name.substr(slash + 1)};
}

// O_NONBLOCK so that a FIFO or a device cannot hang the open.
Status OpenRegularFile(const std::string& path, UniqueFd& fd, struct stat& st) {
  fd = UniqueFd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd) return SystemError(path, "cannot open", errno);
  if (::fstat(fd.Get(), &st) != 0) return SystemError(path, "cannot examine", errno);
  if (S_ISDIR(st.st_mode)) return Status::RefusedByErrno(EISDIR, path);
  if (!S_ISREG(st.st_mode)) return NotRegular(path);
  return Status::Ok();
}

Status ReadHeader(SystemCalls& system, const std::string& path, int fd, const struct stat& st,
                  Header& header) {
  datafile::HeaderBytes bytes{};
  std::size_t got = 0;
  if (const int e = datafile::ReadAll(system, fd, bytes.data(), bytes.size(), 0, got)) {
    return SystemError(path, "cannot read", e);
  }
  if (got < bytes.size()) return Corrupt(path, "not a demo data file (too short)");
  std::string why;
  if (!datafile::DecodeHeader(bytes, header, why)) return Corrupt(path, why);
  const std::uint64_t expected = datafile::DataFileSize(header.records);
  if (static_cast<std::uint64_t>(st.st_size) != expected) {
    return Corrupt(path, "size is " + std::to_string(st.st_size) + " bytes, but its header says " +
                             std::to_string(expected) + " (truncated or extended)");
  }
  return Status::Ok();
}

Status HoldForReading(const std::string& path, int fd) {
  struct flock lock {};
  lock.l_type = F_RDLCK;
  lock.l_whence = SEEK_SET;
  if (::fcntl(fd, F_OFD_SETLK, &lock) == 0) return Status::Ok();
  if (errno == EAGAIN || errno == EACCES) return Status::Busy(path + ": is being written");
  return SystemError(path, "cannot lock", errno);
}

}  // namespace fleetscan::rt::datafile
