#include "procedures/build_figures.h"

#include <cmath>
#include <cstdio>
#include <locale>
#include <sstream>

namespace fleetscan::procedures {
namespace {

// The classic locale's digits, grouped by thousands with commas whatever
// the user's locale: the program's other texts are English too.
struct ThousandsGroups : std::numpunct<char> {
  char do_thousands_sep() const override { return ','; }
  std::string do_grouping() const override { return "\3"; }
};

std::string Grouped(std::int64_t number) {
  static const std::locale grouped(std::locale::classic(), new ThousandsGroups);
  std::ostringstream text;
  text.imbue(grouped);
  text << number;
  return text.str();
}

// Three significant figures: 5,123,456 as 5,120,000.
std::int64_t ThreeFigures(double value) {
  if (value < 1000) return std::llround(value);
  const double unit = std::pow(10.0, std::floor(std::log10(value)) - 2);
  return std::llround(std::round(value / unit) * unit);
}

double Seconds(std::chrono::nanoseconds time) { return std::chrono::duration<double>(time).count(); }

std::string PerSecond(std::int32_t records, std::chrono::nanoseconds elapsed) {
  return Grouped(ThreeFigures(records / Seconds(elapsed))) + " a second";
}

// "42 s", "3 min 20 s": whole seconds.
std::string MinutesAndSeconds(std::int64_t seconds) {
  if (seconds < 60) return std::to_string(seconds) + " s";
  return std::to_string(seconds / 60) + " min " + std::to_string(seconds % 60) + " s";
}

// "2 s", "3 min 20 s", "12 min", "1 h 5 min": an estimate, so no finer
// than a person can use, and short enough for the line.
std::string TimeLeft(double seconds) {
  if (seconds < 1) return "less than a second";
  const auto whole = static_cast<std::int64_t>(std::ceil(seconds));
  if (whole < 600) return MinutesAndSeconds(whole);
  const std::int64_t minutes = (whole + 59) / 60;
  if (minutes < 60) return std::to_string(minutes) + " min";
  return Grouped(minutes / 60) + " h " + std::to_string(minutes % 60) + " min";
}

// "43 ms", "1.5 s", "42 s", "3 min 20 s".
std::string Took(double seconds) {
  char text[32];
  if (seconds < 0.9995) return std::to_string(std::llround(seconds * 1000)) + " ms";
  if (seconds < 9.95) {
    std::snprintf(text, sizeof text, "%.1f s", seconds);
    return text;
  }
  return MinutesAndSeconds(std::llround(seconds));
}

}  // namespace

std::string BuildingFigures(std::int32_t written, std::int32_t wanted, std::chrono::nanoseconds elapsed) {
  std::string line = Grouped(written) + " of " + Grouped(wanted) + " records";
  if (written <= 0 || elapsed.count() <= 0) return line;
  // At the rate so far; worked out from the time rather than the rate, so
  // that whole seconds stay whole.
  const double left = static_cast<double>(wanted - written) * Seconds(elapsed) / written;
  return line + "\n" + PerSecond(written, elapsed) + ", " + TimeLeft(left) + " left";
}

std::string BuiltFigures(std::int32_t written, std::chrono::nanoseconds elapsed) {
  std::string line = Grouped(written) + " records in " + Took(Seconds(elapsed));
  if (elapsed.count() <= 0) return line;
  return line + "\n" + PerSecond(written, elapsed);
}

}  // namespace fleetscan::procedures
