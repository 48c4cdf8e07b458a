#include "searchkit/scan_session.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <new>
#include <system_error>

#include "searchkit/layout.h"
#include "searchkit/little_endian.h"
#include "searchkit/query.h"

namespace fleetscan::searchkit {

namespace {

// An occurrence that begins in a chunk's last window may run on into the
// next chunk by up to this many bytes: each read takes them too, so every
// occurrence is tested in place.
constexpr std::size_t kOverlap = kMaxStringLength - 1;

// The first read is as small as the old fixed chunk, so a match near the
// start costs no more than it did; each further read doubles, up to the
// largest chunk.
constexpr std::size_t kFirstChunk = 32 * 1024;
constexpr std::size_t kLargestChunk = 512 * 1024;
// The bytes whose counts choose the patterns' probes.
constexpr std::size_t kSampleBytes = 32 * 1024;

std::string SystemReason(int error) { return std::error_code(error, std::generic_category()).message(); }

// The file as it was opened: any other identity or size later means the
// scan would mix two files' bytes.
struct Identity {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  bool operator==(const Identity&) const = default;
};

Identity IdentityOf(const struct stat& s) { return {s.st_dev, s.st_ino, s.st_size}; }

}  // namespace

class ScanSession::Impl {
 public:
  Impl(std::string_view fileName, std::span<const std::string_view> strings, ScanMode mode,
       std::uint32_t startRecord, ScanOptions options);
  ~Impl() {
    if (fd_ >= 0) close(fd_);
  }

  std::optional<std::uint32_t> Next();
  void Cancel() { cancelled_.store(true, std::memory_order_relaxed); }

  ScanStatus status_;
  std::uint64_t bytesRead_ = 0;
  double seconds_ = 0;
  unsigned threads_ = 1;

 private:
  using Clock = std::chrono::steady_clock;

  bool Fail(ScanCode code, std::string what, int error = 0);
  bool End(ScanCode code);
  bool ReadHeader();
  // Reads `count` bytes at `offset`, all of them, or fails the session.
  bool ReadAll(unsigned char* to, std::size_t count, std::uint64_t offset);
  bool CheckIdentity();
  // Reads the chunk after the current one; false when the scan ended.
  bool ReadNextChunk();
  Clock::time_point Now() const { return options_.now ? options_.now() : Clock::now(); }
  void Clocked() { seconds_ = std::chrono::duration<double>(Now() - started_).count(); }

  std::string fileName_;
  std::string strings_[kMaxStrings];
  unsigned char fold_ = 0;
  std::uint32_t startRecord_ = 0;
  ScanOptions options_;
  int fd_ = -1;
  Identity identity_;
  std::atomic<bool> cancelled_{false};

  std::size_t R_ = 0;
  std::uint64_t firstWindowOffset_ = 0;  // of record startRecord + 1
  Query query_;
  bool prepared_ = false;
  bool clockStarted_ = false;
  Clock::time_point started_;

  // The chunk in memory: windows in buffer_[0, n_), valid bytes to end_;
  // windows before pos_ are done.
  std::unique_ptr<unsigned char[]> buffer_;
  std::size_t capacity_ = 0;
  std::size_t largest_ = 0;  // whole windows
  std::size_t nextSize_ = 0;
  std::uint64_t chunkOffset_ = 0;  // of buffer_[0]
  std::uint64_t chunkWindow_ = 0;  // windows before buffer_[0], from the first
  std::size_t n_ = 0, end_ = 0, pos_ = 0;
};

ScanSession::Impl::Impl(std::string_view fileName, std::span<const std::string_view> strings,
                        ScanMode mode, std::uint32_t startRecord, ScanOptions options)
    : fileName_(fileName), startRecord_(startRecord), options_(std::move(options)) {
  fold_ = mode == ScanMode::kFolded ? 0x20 : 0;
  if (strings.empty() || strings.size() > kMaxStrings) {
    Fail(ScanCode::kArgument, "from 1 to 4 search strings are needed");
    return;
  }
  for (std::size_t i = 0; i < strings.size(); ++i) {
    if (strings[i].size() > kMaxStringLength) {
      Fail(ScanCode::kArgument, "search string " + std::to_string(i + 1) + " is over 30 bytes");
      return;
    }
    strings_[i] = std::string(strings[i]);
  }
  if (strings_[0].empty()) {
    Fail(ScanCode::kArgument, "the first search string is empty");
    return;
  }
  // PATH_MAX counts the terminating zero; a name cut short could open
  // another file, and one with a zero byte in it would be cut by the system.
  if (fileName_.empty() || fileName_.size() > PATH_MAX - 1 ||
      fileName_.find('\0') != std::string::npos) {
    Fail(ScanCode::kArgument, "the file name is empty, too long or holds a zero byte");
    return;
  }
  // Only a regular file is scanned: a FIFO would block the open (hence
  // O_NONBLOCK) and a device could feed the scan without end.
  do {
    fd_ = open(fileName_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  } while (fd_ < 0 && errno == EINTR);
  if (fd_ < 0) {
    Fail(ScanCode::kOpen, "cannot open", errno);
    return;
  }
  struct stat s;
  if (fstat(fd_, &s) != 0) {
    Fail(ScanCode::kOpen, "cannot open", errno);
    return;
  }
  if (!S_ISREG(s.st_mode)) {
    Fail(ScanCode::kOpen, "not a regular file");
    return;
  }
  identity_ = IdentityOf(s);
  ReadHeader();
}

bool ScanSession::Impl::Fail(ScanCode code, std::string what, int error) {
  if (status_.code != ScanCode::kNone) return false;
  status_.code = code;
  status_.systemError = error;
  status_.message = fileName_ + ": " + what;
  if (error != 0) status_.message += ": " + SystemReason(error);
  buffer_.reset();
  return false;
}

bool ScanSession::Impl::End(ScanCode code) {
  if (status_.code == ScanCode::kNone) status_.code = code;
  buffer_.reset();
  return false;
}

bool ScanSession::Impl::ReadAll(unsigned char* to, std::size_t count, std::uint64_t offset) {
  std::size_t done = 0;
  while (done < count) {
    const off_t at = static_cast<off_t>(offset + done);
    const ssize_t got = options_.readAt ? options_.readAt(fd_, to + done, count - done, at)
                                        : pread(fd_, to + done, count - done, at);
    if (got < 0) {
      if (errno == EINTR) continue;
      return Fail(ScanCode::kRead, "read error at offset " + std::to_string(at), errno);
    }
    if (got == 0) {
      return Fail(ScanCode::kChanged, "ends at offset " + std::to_string(at) +
                                          ", not at its size when opened: truncated under the scan");
    }
    done += static_cast<std::size_t>(got);
    bytesRead_ += static_cast<std::uint64_t>(got);
  }
  return true;
}

bool ScanSession::Impl::ReadHeader() {
  if (identity_.size < static_cast<off_t>(layout::kHeaderSize)) {
    return Fail(ScanCode::kFormat, "not a demo data file: " + std::to_string(identity_.size) +
                                       " bytes, less than a header");
  }
  unsigned char header[layout::kHeaderSize];
  if (!ReadAll(header, sizeof header, 0)) return false;
  const auto R = static_cast<std::uint32_t>(
      layout::LoadLittleEndian(header + layout::kSlotLengthOffset, 2));
  const auto D = static_cast<std::uint32_t>(
      layout::LoadLittleEndian(header + layout::kDataOffsetOffset, 2));
  if (R < layout::kMinSlotLength || R > layout::kMaxSlotLength) {
    return Fail(ScanCode::kFormat, "not a demo data file: slot length " + std::to_string(R) +
                                       " out of range");
  }
  if (D > layout::kMaxDataOffset) {
    return Fail(ScanCode::kFormat, "not a demo data file: data offset " + std::to_string(D) +
                                       " out of range");
  }
  R_ = R;
  // In 64 bits: a file over 4 GiB is scanned from the right record.
  firstWindowOffset_ = layout::RecordOffset(D, R, 1) + std::uint64_t{startRecord_} * R;
  const std::size_t chunk = options_.chunkBytes != 0 ? options_.chunkBytes : kLargestChunk;
  largest_ = std::max<std::size_t>(1, chunk / R_) * R_;
  nextSize_ = std::min(largest_, std::max<std::size_t>(1, kFirstChunk / R_) * R_);
  chunkOffset_ = firstWindowOffset_;
  return true;
}

bool ScanSession::Impl::CheckIdentity() {
  struct stat s;
  if (fstat(fd_, &s) != 0) return Fail(ScanCode::kRead, "cannot check the file", errno);
  if (IdentityOf(s) != identity_) {
    return Fail(ScanCode::kChanged, "changed size under the scan (" +
                                        std::to_string(identity_.size) + " bytes when opened, " +
                                        std::to_string(s.st_size) + " now)");
  }
  if (stat(fileName_.c_str(), &s) != 0 || s.st_dev != identity_.device ||
      s.st_ino != identity_.inode) {
    return Fail(ScanCode::kChanged, "replaced or removed under the scan");
  }
  return true;
}

bool ScanSession::Impl::ReadNextChunk() {
  if (cancelled_.load(std::memory_order_relaxed)) return End(ScanCode::kCancelled);
  if (!CheckIdentity()) return false;
  const std::uint64_t size = static_cast<std::uint64_t>(identity_.size);
  if (chunkOffset_ >= size) return End(ScanCode::kEndOfFile);
  const std::size_t windows = static_cast<std::size_t>(std::min<std::uint64_t>(nextSize_, size - chunkOffset_));
  const std::size_t count =
      static_cast<std::size_t>(std::min<std::uint64_t>(windows + kOverlap, size - chunkOffset_));
  if (capacity_ < nextSize_ + kOverlap) {
    buffer_.reset();
    buffer_.reset(new (std::nothrow) unsigned char[nextSize_ + kOverlap]);
    if (!buffer_) return Fail(ScanCode::kMemory, "no memory for a buffer of " +
                                                     std::to_string(nextSize_ + kOverlap) + " bytes");
    capacity_ = nextSize_ + kOverlap;
  }
  if (!ReadAll(buffer_.get(), count, chunkOffset_)) return false;
  if (!prepared_) {
    query_ = PrepareQuery(strings_, fold_, buffer_.get(), std::min(count, kSampleBytes));
    prepared_ = true;
  }
  n_ = windows;
  end_ = count;
  pos_ = 0;
  nextSize_ = std::min(largest_, nextSize_ * 2);
  return true;
}

std::optional<std::uint32_t> ScanSession::Impl::Next() {
  if (status_.code != ScanCode::kNone) return std::nullopt;
  if (!clockStarted_) {
    started_ = Now();
    clockStarted_ = true;
  }
  for (;;) {
    if (pos_ < n_) {
      const std::size_t window = FirstMatchingWindow(query_, buffer_.get(), pos_, n_, end_, R_);
      if (window < n_) {
        pos_ = window + R_;
        // Record numbers are 32-bit: none past the last is ever returned.
        const std::uint64_t record = std::uint64_t{startRecord_} + 1 + chunkWindow_ + window / R_;
        if (record > UINT32_MAX) break;
        return static_cast<std::uint32_t>(record);
      }
    }
    chunkOffset_ += n_;
    chunkWindow_ += n_ / R_;
    n_ = pos_ = 0;
    const bool read = ReadNextChunk();
    Clocked();
    if (!read) return std::nullopt;
  }
  End(ScanCode::kEndOfFile);
  Clocked();
  return std::nullopt;
}

ScanSession::ScanSession(std::string_view fileName, std::span<const std::string_view> strings,
                         ScanMode mode, std::uint32_t startRecord, ScanOptions options) {
  try {
    impl_ = std::make_unique<Impl>(fileName, strings, mode, startRecord, std::move(options));
  } catch (const std::bad_alloc&) {
    impl_.reset();
  }
}

ScanSession::~ScanSession() = default;

std::optional<std::uint32_t> ScanSession::Next() {
  if (!impl_) return std::nullopt;
  try {
    return impl_->Next();
  } catch (const std::bad_alloc&) {
    impl_->status_.code = ScanCode::kMemory;
    return std::nullopt;
  }
}

const ScanStatus& ScanSession::status() const {
  static const ScanStatus kNoMemory{ScanCode::kMemory, 0, "no memory for a scan session"};
  return impl_ ? impl_->status_ : kNoMemory;
}

std::uint64_t ScanSession::bytesRead() const { return impl_ ? impl_->bytesRead_ : 0; }

double ScanSession::seconds() const { return impl_ ? impl_->seconds_ : 0; }

unsigned ScanSession::threads() const { return impl_ ? impl_->threads_ : 1; }

void ScanSession::Cancel() {
  if (impl_) impl_->Cancel();
}

}  // namespace fleetscan::searchkit
