// The fast scan against the byte-by-byte reference over many generated
// files: slot lengths of 69, 74 and odd sizes, small and large data offsets,
// driver bytes of zeros, blanks or noise, strings planted across window and
// chunk ends, in mixed case and with bit-0x20 partners.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "fleetscan/searchkit.h"
#include "searchkit/scan_session.h"
#include "searchkit/scanfile.h"
#include "searchkit/stream_scan.h"
#include "searchkit/tests/every_isa.h"
#include "searchkit/tests/reference_scan.h"
#include "searchkit/tests/scan_files.h"
#include "tests/support/temporary_folder.h"

namespace fleetscan::searchkit {

namespace {

using Rng = std::mt19937_64;

template <typename T, std::size_t N>
const T& Pick(Rng& rng, const T (&choices)[N]) {
  return choices[std::uniform_int_distribution<std::size_t>(0, N - 1)(rng)];
}

std::size_t Below(Rng& rng, std::size_t n) {
  return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng);
}

// Half the bytes come from a few that pair up under folding, so near
// misses abound.
unsigned char ContentByte(Rng& rng) {
  static const unsigned char kCrowd[] = {'a', 'A', 'b', 'B', ' ', '\0', '@', '`', '1', '\x11'};
  return Below(rng, 2) == 0 ? Pick(rng, kCrowd) : static_cast<unsigned char>(Below(rng, 256));
}

std::string RandomText(Rng& rng, std::size_t length) {
  std::string text;
  for (std::size_t i = 0; i < length; ++i) text += static_cast<char>(ContentByte(rng));
  return text;
}

// Flips bit 0x20 of some bytes: the same string to folded mode.
std::string Refold(Rng& rng, std::string text) {
  for (char& c : text) {
    if (Below(rng, 3) == 0) c = static_cast<char>(c ^ 0x20);
  }
  return text;
}

struct File {
  std::uint32_t R = 0, D = 0, records = 0;
  std::vector<unsigned char> bytes;
  std::vector<std::string> motifs;
};

File Generate(Rng& rng) {
  static const std::uint32_t kSlots[] = {69, 69, 74, 74, 70, 71, 97, 139, 1001, 16321, 32640};
  static const std::uint32_t kOffsets[] = {0, 3, 20, 27, 300, 65530};
  static const std::size_t kLengths[] = {1, 2, 3, 5, 8, 15, 29, 30};
  File f;
  f.R = Pick(rng, kSlots);
  f.D = Pick(rng, kOffsets);
  const std::size_t dataBytes = 20'000 + Below(rng, 120'000);
  f.records = static_cast<std::uint32_t>(std::max<std::size_t>(1, dataBytes / f.R));
  const std::uint64_t first = f.D + 5;
  std::uint64_t size = first + std::uint64_t{f.records} * f.R;
  if (Below(rng, 2) == 0) size -= Below(rng, f.R - 1);  // a last window cut short
  f.bytes.resize(std::max<std::uint64_t>(size, 25));
  for (auto& b : f.bytes) b = ContentByte(rng);

  // The driver's bytes: the gap before record 1 and each slot's tail.
  const int driver = static_cast<int>(Below(rng, 3));
  auto driverByte = [&]() -> unsigned char {
    return driver == 0 ? 0 : driver == 1 ? ' ' : ContentByte(rng);
  };
  for (std::uint64_t i = f.D; i < first && i < f.bytes.size(); ++i) f.bytes[i] = driverByte();
  for (std::uint64_t w = first; w < f.bytes.size(); w += f.R) {
    for (std::uint64_t i = w + 69; i < w + f.R && i < f.bytes.size(); ++i) f.bytes[i] = driverByte();
  }

  // Motifs planted across chunk ends (as chunks fall from start 0), across
  // window ends and anywhere.
  const std::uint64_t chunk = 32640 / f.R * f.R;
  for (int m = 0; m < 3; ++m) {
    const std::string motif = RandomText(rng, Pick(rng, kLengths));
    f.motifs.push_back(motif);
    const std::size_t copies = Below(rng, 7);
    for (std::size_t c = 0; c < copies; ++c) {
      std::uint64_t at;
      switch (Below(rng, 3)) {
        case 0:
          at = first + (1 + Below(rng, 4)) * chunk - 1 - Below(rng, motif.size());
          break;
        case 1:
          at = first + (1 + Below(rng, f.records)) * std::uint64_t{f.R} - 1 - Below(rng, motif.size());
          break;
        default:
          at = first + Below(rng, f.bytes.size());
      }
      for (std::size_t i = 0; i < motif.size() && at + i < f.bytes.size(); ++i) {
        f.bytes[at + i] = static_cast<unsigned char>(motif[i]);
      }
    }
  }
  scantest::SetHeader(f.bytes, f.R, f.D);
  return f;
}

// The text as a zero-terminated argument carries it: up to its first zero.
std::string AsArgument(const std::string& text) { return text.substr(0, text.find('\0')); }

std::string QueryString(Rng& rng, const File& f) {
  const std::string& motif = f.motifs[Below(rng, f.motifs.size())];
  switch (Below(rng, 6)) {
    case 0:
      return motif;
    case 1:
      return Refold(rng, motif);
    case 2: {
      const std::size_t from = Below(rng, motif.size());
      return motif.substr(from, 1 + Below(rng, motif.size() - from));
    }
    case 3:
      return "";
    case 4:
      return RandomText(rng, 1 + Below(rng, 2));  // common
    default:
      return RandomText(rng, 6);  // most likely absent
  }
}

std::string Shown(const std::string& text) {
  std::string shown = "\"";
  for (unsigned char c : text) {
    static const char kHex[] = "0123456789abcdef";
    if (c >= 0x21 && c < 0x7F && c != '"' && c != '\\') {
      shown += static_cast<char>(c);
    } else {
      shown += std::string("\\x") + kHex[c >> 4] + kHex[c & 15];
    }
  }
  return shown + "\"";
}

// Every match one session gives, in order.
std::vector<std::uint32_t> ListBySession(const std::string& path,
                                         const std::array<std::string, 4>& strings,
                                         const std::string& mode, std::uint32_t start,
                                         const ScanOptions& options) {
  const std::string_view views[] = {strings[0], strings[1], strings[2], strings[3]};
  const bool folded = !mode.empty() && (mode[0] == 'A' || mode[0] == 'a');
  ScanSession session(path, views, folded ? ScanMode::kFolded : ScanMode::kExact, start, options);
  std::vector<std::uint32_t> found;
  while (const std::optional<std::uint32_t> record = session.Next()) found.push_back(*record);
  EXPECT_EQ(session.status().code, ScanCode::kEndOfFile) << session.status().message;
  return found;
}

// Every match the C interface gives, in order.
std::vector<std::uint32_t> ListByC(const std::string& path, const std::array<std::string, 4>& strings,
                                   const std::string& mode, std::uint32_t start, unsigned threads) {
  const char* const texts[] = {strings[0].c_str(), strings[1].c_str(), strings[2].c_str(),
                               strings[3].c_str()};
  const bool folded = !mode.empty() && (mode[0] == 'A' || mode[0] == 'a');
  std::vector<std::uint32_t> found;
  fsk_scan* scan = nullptr;
  EXPECT_EQ(fsk_scan_open(&scan, path.c_str(), texts, 4, folded, start), 0) << fsk_last_open_error();
  EXPECT_EQ(fsk_scan_set_threads(scan, threads), 0);
  std::uint32_t record;
  int result;
  while ((result = fsk_scan_next(scan, &record)) == 1) found.push_back(record);
  EXPECT_EQ(result, 0) << fsk_scan_message(scan);
  fsk_scan_close(scan);
  return found;
}

// Every match a stream scan of the bytes gives, in order: the caller has
// taken a few of the first bytes, chunks are of one window, a few or the
// default, and the stream hands over a byte, a few or many at a time.
std::vector<std::uint32_t> ListByStream(Rng& rng, const std::vector<unsigned char>& bytes,
                                        const std::array<std::string, 4>& strings,
                                        const std::string& mode, std::uint32_t start, std::uint32_t R) {
  const std::string_view views[] = {strings[0], strings[1], strings[2], strings[3]};
  const bool folded = !mode.empty() && (mode[0] == 'A' || mode[0] == 'a');
  const std::size_t consumed = std::min(bytes.size(), Below(rng, 41));
  const std::size_t kChunks[] = {1, 3 * R + 1, 4096, 0};
  const std::size_t kPieces[] = {1, 7, 65536};
  const std::size_t piece = Pick(rng, kPieces);
  std::size_t at = consumed;
  StreamOptions options;
  options.chunkBytes = Pick(rng, kChunks);
  options.read = [&](int, void* to, std::size_t count) -> ssize_t {
    const std::size_t got = std::min({count, piece, bytes.size() - at});
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), got, static_cast<unsigned char*>(to));
    at += got;
    return static_cast<ssize_t>(got);
  };
  StreamScan scan(-1, "standard input", std::span(bytes).first(consumed), views,
                  folded ? ScanMode::kFolded : ScanMode::kExact, start, options);
  std::vector<std::uint32_t> found;
  while (const std::optional<std::uint32_t> record = scan.Next()) found.push_back(*record);
  EXPECT_EQ(scan.status().code, ScanCode::kEndOfFile) << scan.status().message;
  EXPECT_EQ(scan.bytesRead(), bytes.size()) << "read once, to the end";
  return found;
}

// Reads of one window, of a few, of more than a file: chunk ends fall in
// every place an occurrence can cross.
ScanOptions SerialOptions(Rng& rng, std::uint32_t R) {
  ScanOptions options;
  options.threads = 1;
  const std::size_t kChunks[] = {1, 3 * R + 1, 4096, 0};
  options.chunkBytes = Pick(rng, kChunks);
  return options;
}

// Several threads on slices of one window or a few, after a solo start of
// a byte or a few windows: slice ends fall in every place too.
ScanOptions ParallelOptions(Rng& rng, std::uint32_t R) {
  ScanOptions options;
  options.threads = 2 + static_cast<unsigned>(Below(rng, 3));
  const std::size_t kSlices[] = {1, 2 * R + 1, 5000};
  options.chunkBytes = Pick(rng, kSlices);
  const std::uint64_t kSolo[] = {1, 3 * std::uint64_t{R}, 20000};
  options.soloBytes = Pick(rng, kSolo);
  return options;
}

using ScanFileDifferentialTest = scantest::EveryIsaTest;

TEST_P(ScanFileDifferentialTest, MatchesTheReference) {
  static const char* const kModes[] = {"All", "a", "", "x", "A"};
  testsupport::TemporaryFolder dir{"scanfile-differential"};
  const std::string path = dir.PathOf("DEMOFILE.DAT");
  for (std::uint64_t seed = 1; seed <= 120; ++seed) {
    Rng rng(seed);
    const File f = Generate(rng);
    scantest::WriteBytes(path, f.bytes);
    for (int q = 0; q < 8; ++q) {
      std::array<std::string, 4> strings;
      for (auto& s : strings) s = AsArgument(QueryString(rng, f));
      if (strings[0].empty()) strings[0].push_back('a');
      const std::string mode = Pick(rng, kModes);
      // From record 0 through a few matches, then from anywhere.
      std::uint32_t start = 0;
      for (int step = 0; step < 6; ++step) {
        SCOPED_TRACE(testing::Message()
                     << "seed " << seed << " R " << f.R << " D " << f.D << " mode " << Shown(mode)
                     << " start " << start << " strings " << Shown(strings[0]) << " "
                     << Shown(strings[1]) << " " << Shown(strings[2]) << " " << Shown(strings[3]));
        const std::uint32_t expected = reference::Scan(f.bytes, strings, mode, start);
        ASSERT_EQ(SCANFILE(path.c_str(), strings[0].c_str(), strings[1].c_str(),
                           strings[2].c_str(), strings[3].c_str(), mode.c_str(), start),
                  expected);
        start = expected != 0 && step < 4 ? expected
                                          : static_cast<std::uint32_t>(Below(rng, f.records + 2));
      }
      // One session lists what the resume convention gives, from anywhere.
      const std::uint32_t from = q % 2 == 0 ? 0 : static_cast<std::uint32_t>(Below(rng, f.records + 2));
      SCOPED_TRACE(testing::Message() << "session: seed " << seed << " R " << f.R << " D " << f.D
                                      << " mode " << Shown(mode) << " start " << from);
      const std::vector<std::uint32_t> expected = reference::Matches(f.bytes, strings, mode, from);
      ASSERT_EQ(ListBySession(path, strings, mode, from, SerialOptions(rng, f.R)), expected);
      ASSERT_EQ(ListBySession(path, strings, mode, from, ParallelOptions(rng, f.R)), expected)
          << "in parallel";
      ASSERT_EQ(ListByC(path, strings, mode, from, q % 3 == 0 ? 2 : 1), expected)
          << "through the C interface";
      ASSERT_EQ(ListByStream(rng, f.bytes, strings, mode, from, f.R), expected) << "as a stream";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryIsa, ScanFileDifferentialTest, scantest::kEveryIsa,
                         scantest::IsaName);

}  // namespace

}  // namespace fleetscan::searchkit
