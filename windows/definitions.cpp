// The five declared windows. Texts stand exactly as the windows show them,
// blanks included; "&" marks the access letter.
#include <algorithm>
#include <array>
#include <charconv>

#include "windows/catalog.h"
#include "windows/definition.h"

// g++ 12 warns about members left to their default initializers even in
// designated initializers, which is what these tables rely on.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace fleetscan::windows {
namespace {

using K = Kind;
using V = Variable::Type;

// Fits the 16-bit icon field of a control, where 0 means no icon; the Info toolbar button uses it.
constexpr std::uint16_t kStockExclamation = 32515;

// "$APPWIN": the frame has no controls of its own, only its toolbar.
constexpr std::array<Control, 3> kFrameToolbar{{
    {.equate = -1, .kind = K::kButton, .text = "&Create", .box = {9, 6, 41, 14},
     .message = "Create (new) Test File"},
    {.equate = -2, .kind = K::kButton, .text = "&Fleetscan", .box = {59, 6, 41, 14},
     .message = "Do Speed Test"},
    {.equate = -3, .kind = K::kButton, .text = "Info", .box = {200, 5, 20, 19},
     .icon = kStockExclamation, .message = "Info"},
}};

// "VESKO$SKREL": the search results.
constexpr std::array<Control, 7> kResults{{
    {.equate = 1, .kind = K::kList, .box = {16, 11, 249, 80}, .font = &kTimes8,
     .variable = {V::kQueue, 0}, .format = "[20L~Code~][60L~Name~][60L~Number~][60L~Purch~]"},
    {.equate = 2, .kind = K::kCustom, .text = "Custom 1", .box = {20, 100, 240, 10},
     .library = "GAUGE.VBX", .className = "Gauge"},
    {.equate = 3, .kind = K::kStaticText, .text = "Records Found", .box = {121, 116, 0, 0},
     .font = &kTimes8, .names = 7},
    {.equate = 4, .kind = K::kRectangle, .box = {16, 98, 250, 14}, .lineRgb = 0x000000},
    {.equate = 5, .kind = K::kButton, .text = " Next &Item ", .box = {16, 120, 37, 14}},
    {.equate = 6, .kind = K::kButton, .text = "  E&xit  ", .box = {228, 120, 0, 0}},
    {.equate = 7, .kind = K::kEntry, .box = {120, 124, 37, 10}, .picture = "s20",
     .variable = {V::kLong, 4}, .readOnly = true},
}};

// "VESKO$SPWIN": the search parameters. The labels of rows 1 and 3 follow
// their fields in definition order; the fields themselves follow the rows.
constexpr std::array<Control, 14> kSearchParameters{{
    {.equate = 1, .kind = K::kEntry, .box = {80, 10, 0, 0}, .picture = "s20",
     .variable = {V::kZText, 31}},
    {.equate = 2, .kind = K::kEntryLabel, .text = "&Record Contains", .box = {5, 10, 0, 0},
     .names = 1},
    {.equate = 3, .kind = K::kEntryLabel, .text = "And &Record Contains", .box = {5, 30, 0, 0},
     .names = 4},
    {.equate = 4, .kind = K::kEntry, .box = {80, 30, 0, 0}, .picture = "s20",
     .variable = {V::kZText, 31}},
    {.equate = 5, .kind = K::kEntry, .box = {80, 50, 0, 0}, .picture = "s20",
     .variable = {V::kZText, 31}},
    {.equate = 6, .kind = K::kEntryLabel, .text = "And &Record Contains", .box = {5, 51, 72, 10},
     .names = 5},
    {.equate = 7, .kind = K::kEntryLabel, .text = "And &Record Contains", .box = {5, 70, 0, 0},
     .names = 8},
    {.equate = 8, .kind = K::kEntry, .box = {80, 70, 0, 0}, .picture = "s20",
     .variable = {V::kZText, 31}},
    {.equate = 9, .kind = K::kStaticText,
     .text = "For the first time try an 'E' so you can have a look at the contents of",
     .box = {5, 95, 170, 10}, .font = &kTimes8},
    {.equate = 10, .kind = K::kStaticText, .text = "your DemoFile.", .box = {5, 105, 0, 0},
     .font = &kTimes8},
    {.equate = 11, .kind = K::kStaticText,
     .text = "Then try the contents of the last record that you entered while creating",
     .box = {5, 115, 170, 9}, .font = &kTimes8},
    {.equate = 12, .kind = K::kStaticText,
     .text = "your DemoFile. This way you can check the speed of Fleetscan.",
     .box = {5, 125, 0, 0}, .font = &kTimes8},
    {.equate = 13, .kind = K::kButton, .text = "&OK", .box = {22, 146, 0, 0}},
    {.equate = 14, .kind = K::kButton, .text = "&Cancel", .box = {120, 145, 0, 0}},
}};

// "CREATOR$CREWIN": the demo data creator.
constexpr std::array<Control, 10> kCreator{{
    {.equate = 1, .kind = K::kEntryLabel, .text = "&Number of Records", .box = {8, 5, 0, 0},
     .names = 2},
    {.equate = 2, .kind = K::kEntry, .box = {94, 6, 0, 0}, .picture = "n_9",
     .variable = {V::kLong, 4}},
    {.equate = 3, .kind = K::kStaticText, .text = "Try 500 for starters", .box = {94, 20, 0, 0},
     .font = &kTimes8},
    {.equate = 4, .kind = K::kEntryLabel, .text = "&Contents of Last Record",
     .box = {6, 37, 0, 0}, .names = 5},
    {.equate = 5, .kind = K::kEntry, .box = {94, 38, 85, 12}, .picture = "s30",
     .variable = {V::kFixedText, 30}},
    {.equate = 6, .kind = K::kStaticText, .text = "For testing the speed of Fleetscan",
     .box = {94, 53, 80, 9}, .font = &kTimes8},
    {.equate = 7, .kind = K::kRectangle, .box = {5, 80, 177, 20}, .lineRgb = 0x808080},
    {.equate = 8, .kind = K::kButton, .text = "&Build", .box = {7, 119, 0, 0}},
    {.equate = 9, .kind = K::kButton, .text = "&Exit", .box = {152, 119, 0, 0}},
    {.equate = 10, .kind = K::kCustom, .text = "Custom 1", .box = {12, 85, 165, 10},
     .library = "GAUGE.VBX", .className = "Gauge"},
}};

// "INFO$INFWIN": the info text, the credit line and "OK".
constexpr std::array<Control, 3> kInfo{{
    {.equate = 1, .kind = K::kMultiLineText, .box = {10, 10, 200, 65},
     .variable = {V::kFixedText, 300}},
    {.equate = 2, .kind = K::kStaticText, .text = "A Fleetscan demonstration",
     .box = {10, 95, 0, 0}, .font = &kTimes10Bold},
    {.equate = 3, .kind = K::kButton, .text = "OK", .box = {175, 95, 35, 14}},
}};

// Ties each window id to its control table. The frame fills toolbarButtons and leaves controls
// empty; the other four do the reverse. The spans only view the tables above, which works because
// those have static storage. Keep the array size equal to the number of entries: a size too small
// fails to compile, while one too large silently adds a definition with an empty id. The control
// tables behave alike: a spare element becomes a static text with equate 0. Ids must be unique, as
// the search stops at the first match.
constexpr std::array<Definition, 5> kDefinitions{{
    {.id = "$APPWIN", .title = "Fleetscan for Windows Demo", .bindKind = BindKind::kFrame,
     .box = {6, 5, 238, 134}, .minimizeBox = true, .icon = "SKREL_ICO",
     .toolbar = {1, 1, 237, 29}, .toolbarButtons = kFrameToolbar, .statusBar = true},
    {.id = "VESKO$SKREL", .title = "Fleetscan", .box = {10, 10, 279, 142}, .minimizeBox = true,
     .controls = kResults},
    {.id = "VESKO$SPWIN", .title = "Search Parameters", .box = {10, 10, 183, 168},
     .controls = kSearchParameters},
    {.id = "CREATOR$CREWIN", .title = "Creating DemoFile", .box = {10, 33, 187, 141},
     .controls = kCreator},
    {.id = "INFO$INFWIN", .title = "Info", .box = {24, 13, 220, 117}, .controls = kInfo},
}};

}  // namespace

// Strips the prefix and reads the rest as a decimal number, so "s20" gives 20 and "n_9" gives 9. A
// picture with another prefix leaves `digits` empty, which from_chars reports as an error, and the
// result is 0.
int PictureWidth(std::string_view picture) {
  std::string_view digits;
  if (picture.starts_with("s")) digits = picture.substr(1);
  // No picture starts with both prefixes, so the order of the two tests does not matter.
  if (picture.starts_with("n_")) digits = picture.substr(2);
  int width = 0;
  // from_chars needs no terminating NUL, which a view does not promise, and it neither skips
  // blanks nor throws.
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), width);
  // `end` must reach the last character: "s20x" parses 20 but stops at the x and yields 0. A
  // number too large for int sets `error` and also yields 0.
  return error == std::errc() && end == digits.data() + digits.size() ? width : 0;
}

// Counts the controls that take a bound variable: 2 for "VESKO$SKREL" (the list and the read-only
// field), 4 for "VESKO$SPWIN", 2 for "CREATOR$CREWIN", 1 for "INFO$INFWIN". The frame gives 0, as
// it has no controls and its toolbar buttons are not looked at. The type decides, not the size,
// since a queue has size 0.
std::size_t VariableCount(const Definition& definition) {
  // count_if returns a signed count that cannot be negative, so the cast loses nothing.
  return static_cast<std::size_t>(
      std::count_if(definition.controls.begin(), definition.controls.end(),
                    [](const Control& c) { return c.variable.type != Variable::Type::kNone; }));
}

// Equate 2 of "VESKO$SKREL" finds the gauge; equate -2 of "$APPWIN" passes over the empty controls
// and finds the Fleetscan button.
const Control* FindControl(const Definition& definition, Equate equate) {
  // Window controls come first, so an equate present in both spans would give the window control;
  // the negative toolbar equates keep the two apart.
  for (const auto controls : {definition.controls, definition.toolbarButtons}) {
    const auto found = std::find_if(controls.begin(), controls.end(),
                                    [equate](const Control& c) { return c.equate == equate; });
    // Points into the array the span views, not into the loop's copy of the span, so it stays
    // valid after the return.
    if (found != controls.end()) return &*found;
  }
  return nullptr;
}

// Both names must match exactly, case included; callers have to expect nullptr.
const Definition* FindDefinition(std::string_view moduleId, std::string_view windowId) {
  if (moduleId != kModuleId) return nullptr;
  const auto found = std::find_if(kDefinitions.begin(), kDefinitions.end(),
                                  [windowId](const Definition& d) { return d.id == windowId; });
  // The address of an element of the static array: valid for the whole program and not the
  // caller's to free.
  return found == kDefinitions.end() ? nullptr : &*found;
}

// A view of the static table in its declared order, the frame first; nothing is copied.
std::span<const Definition> AllDefinitions() { return kDefinitions; }

}  // namespace fleetscan::windows
