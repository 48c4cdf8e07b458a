/*
 * Declares the search parameters window as constants: four text fields with labels, four hint
 * lines, OK and Cancel. The definition views the control table, and callers get a reference to it.
 * Both have static storage, so that reference stays valid throughout the program.
 */
#include "windows/search_parameters.h"

#include <array>

namespace fleetscan::windows::search_parameters {
namespace {

using V = VariableType;

// The four fields keep the order of their rows, although the labels of rows 1 and 3 follow their
// fields. Picture "s20" names 20 positions, while the 31 bytes hold 30 characters and the NUL.
// Three labels read the same, so accessibleName tells the fields apart. The hints are two
// sentences split over four lines, and all describe the first field.
constexpr std::array<Control, 14> kControls{{
    {.equate = kString1Entry, .kind = Kind::kEntry, .box = {80, 10, 0, 0}, .picture = "s20",
     .variable = {V::kZText, 31}, .accessibleName = "Record Contains"},
    {.equate = kRow1Label, .kind = Kind::kEntryLabel, .text = "&Record Contains", .box = {5, 10, 0, 0},
     .names = kString1Entry},
    {.equate = kRow2Label, .kind = Kind::kEntryLabel, .text = "And &Record Contains", .box = {5, 30, 0, 0},
     .names = kString2Entry},
    {.equate = kString2Entry, .kind = Kind::kEntry, .box = {80, 30, 0, 0}, .picture = "s20",
     .variable = {V::kZText, 31}, .accessibleName = "And Record Contains, 2nd"},
    {.equate = kString3Entry, .kind = Kind::kEntry, .box = {80, 50, 0, 0}, .picture = "s20",
     .variable = {V::kZText, 31}, .accessibleName = "And Record Contains, 3rd"},
    {.equate = kRow3Label, .kind = Kind::kEntryLabel, .text = "And &Record Contains",
     .box = {5, 51, 72, 10}, .names = kString3Entry},
    {.equate = kRow4Label, .kind = Kind::kEntryLabel, .text = "And &Record Contains", .box = {5, 70, 0, 0},
     .names = kString4Entry},
    {.equate = kString4Entry, .kind = Kind::kEntry, .box = {80, 70, 0, 0}, .picture = "s20",
     .variable = {V::kZText, 31}, .accessibleName = "And Record Contains, 4th"},
    {.equate = 9, .kind = Kind::kStaticText,
     .text = "For the first time try an 'E' so you can have a look at the contents of",
     .box = {5, 95, 170, 10}, .font = &kTimes8, .describes = kString1Entry},
    {.equate = 10, .kind = Kind::kStaticText, .text = "your DemoFile.", .box = {5, 105, 0, 0},
     .font = &kTimes8, .describes = kString1Entry},
    {.equate = 11, .kind = Kind::kStaticText,
     .text = "Then try the contents of the last record that you entered while creating",
     .box = {5, 115, 170, 9}, .font = &kTimes8, .describes = kString1Entry},
    {.equate = 12, .kind = Kind::kStaticText,
     .text = "your DemoFile. This way you can check the speed of Fleetscan.",
     .box = {5, 125, 0, 0}, .font = &kTimes8, .describes = kString1Entry},
    {.equate = kOkButton, .kind = Kind::kButton, .text = "&OK", .box = {22, 146, 0, 0}},
    {.equate = kCancelButton, .kind = Kind::kButton, .text = "&Cancel", .box = {120, 145, 0, 0}},
}};
// Equate n must stand at index n - 1, as equate 9 does at index 8; this checks both ends of the
// hint range. Putting a control in front of the hints without renumbering stops the build here.
static_assert(kControls[kFirstHintLine - 1].equate == kFirstHintLine &&
              kControls[kLastHintLine - 1].equate == kLastHintLine);

// Both keys go through a button: Enter presses OK while it is enabled, Escape presses Cancel.
constexpr Definition kWindow{.id = kId, .title = "Search Parameters", .box = {10, 10, 183, 168},
                             .controls = kControls, .defaultButton = kOkButton,
                             .escapeButton = kCancelButton};

}  // namespace

const Definition& Window() { return kWindow; }

}  // namespace fleetscan::windows::search_parameters
