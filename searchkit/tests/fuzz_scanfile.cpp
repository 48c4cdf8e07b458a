// libFuzzer target: SCANFILE, and a scan session listing every match on
// one thread or several, against the reference scan on files made from the
// input. Input: slot length (2 bytes), data offset, mode and instruction
// set, start record, size in KiB, threads, read size, four string lengths,
// the strings, then the bytes that, repeated, fill the file.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "searchkit/isa.h"
#include "searchkit/pattern.h"
#include "searchkit/scan_session.h"
#include "searchkit/scanfile.h"
#include "searchkit/tests/reference_scan.h"
#include "searchkit/tests/scan_files.h"
#include "tests/support/temporary_folder.h"

namespace fleetscan::searchkit {

namespace {

constexpr std::size_t kFixed = 12;

class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  std::string Text(std::size_t length) {
    std::string text;
    while (text.size() < length && at_ < size_) text += static_cast<char>(data_[at_++]);
    return text.substr(0, text.find('\0'));  // as a zero-terminated argument
  }
  std::vector<unsigned char> Rest() const { return {data_ + at_, data_ + size_}; }

 private:
  const std::uint8_t* data_;
  std::size_t size_, at_ = 0;
};

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  if (size < kFixed) return 0;
  static const testsupport::TemporaryFolder dir{"scanfile-fuzz"};
  static const std::string path = dir.PathOf("DEMOFILE.DAT");
  static const char* const kModes[] = {"All", "a", "", "x"};

  Input in(data, size);
  const std::uint32_t R = in.Byte() | (in.Byte() << 8);
  const std::uint32_t D = in.Byte();
  const std::uint8_t choice = in.Byte();
  const std::uint32_t start = in.Byte();
  const std::size_t fileSize = 25 + std::size_t{in.Byte()} * 1024;
  const unsigned threads = 1 + in.Byte() % 4;
  const std::size_t readSize = 1 + std::size_t{in.Byte()} * 97;  // slices and chunks
  std::size_t lengths[4];
  for (auto& length : lengths) length = in.Byte() % 31;
  std::array<std::string, 4> strings;
  for (int i = 0; i < 4; ++i) strings[i] = in.Text(lengths[i]);
  const std::vector<unsigned char> body = in.Rest();
  if (body.empty()) return 0;

  std::vector<unsigned char> file(fileSize);
  for (std::size_t i = 0; i < file.size(); ++i) file[i] = body[i % body.size()];
  scantest::SetHeader(file, R, D);
  scantest::WriteBytes(path, file);

  // Two bits choose the set; those past the fastest built choose it.
  const std::span<const searchkit::Isa> isas = searchkit::BuiltIsas();
  const searchkit::Isa isa = isas[std::min<std::size_t>((choice >> 2) & 3, isas.size() - 1)];
  if (!searchkit::IsaAvailable(isa)) return 0;
  searchkit::SelectIsa(isa);
  const char* mode = kModes[choice & 3];
  if (SCANFILE(path.c_str(), strings[0].c_str(), strings[1].c_str(), strings[2].c_str(),
               strings[3].c_str(), mode, start) != reference::Scan(file, strings, mode, start)) {
    __builtin_trap();
  }

  // One session for every match, on `threads` threads, with slices and
  // chunks of `readSize` after a solo start of as much.
  if (strings[0].empty()) return 0;
  const std::string_view views[] = {strings[0], strings[1], strings[2], strings[3]};
  searchkit::ScanOptions options;
  options.threads = threads;
  options.chunkBytes = readSize;
  options.soloBytes = readSize;
  const bool folded = mode[0] == 'A' || mode[0] == 'a';
  searchkit::ScanSession session(path, views, folded ? searchkit::ScanMode::kFolded : searchkit::ScanMode::kExact,
                                 start, options);
  std::vector<std::uint32_t> listed;
  while (const std::optional<std::uint32_t> record = session.Next()) listed.push_back(*record);
  const bool ended = session.status().code == searchkit::ScanCode::kEndOfFile ||
                     (session.status().code == searchkit::ScanCode::kFormat && listed.empty());
  if (!ended || listed != reference::Matches(file, strings, mode, start)) __builtin_trap();
  return 0;
}

}  // namespace

}  // namespace fleetscan::searchkit

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return fleetscan::searchkit::FuzzOne(data, size);
}
