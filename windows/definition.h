// The form of a declared window: its title, place and size, and its controls
// in definition order. Places and sizes are in dialog units. Plain data, no
// window toolkit: the runtime turns a definition into a real window.
#ifndef FLEETSCAN_WINDOWS_DEFINITION_H_
#define FLEETSCAN_WINDOWS_DEFINITION_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

namespace fleetscan::windows {

// A control within its window: signed, unique per window; the frame's
// toolbar buttons are negative.
using Equate = std::int16_t;

// How a definition is bound: as a procedure's window or as the frame.
enum class BindKind { kWindow = 1, kFrame = 3 };

// The kinds of variable a data control shows, and a procedure hands over.
enum class VariableType { kNone, kLong, kZText, kFixedText, kQueue };

// x and y of the top left corner, then width and height. A width and height
// of 0 mean the default size: the one that fits the text or picture.
struct Box {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  constexpr bool HasDefaultSize() const { return width == 0 && height == 0; }
};

struct Font {
  std::string_view family;
  int points;
  int weight;  // 400 normal, 700 bold
};
inline constexpr Font kTimes8{"Times New Roman", 8, 400};
inline constexpr Font kTimes10Bold{"Times New Roman", 10, 700};

// How a control of a window that can be resized follows the window's size,
// along one axis: which of the window's edges its own edges keep their
// distance to.
enum class Follow {
  kStart,   // the left or top edge: it stays where it is (the default)
  kEnd,     // the right or bottom edge: it moves with it
  kBoth,    // both: it grows and shrinks with the window
  kMiddle,  // the middle: it moves by half the change, keeping its size
};

enum class Kind {
  kStaticText,     // text on the window; takes no focus
  kEntryLabel,     // static text that names the entry field beside it
  kEntry,          // one-line field over a bound variable
  kButton,         // push button: pressing it raises the accepted event
  kList,           // multi-column list over a bound queue
  kMultiLineText,  // long bound text, wrapped, read-only
  kRectangle,      // lines drawn around another control
  kCustom,         // a control of a custom-control library
};

// The variable a data control expects. Size: capacity of a NUL-terminated
// text in bytes, width of a fixed-length text in characters, 0 otherwise.
struct Variable {
  VariableType type = VariableType::kNone;
  std::size_t size = 0;
};

struct Control {
  Equate equate = 0;
  Kind kind = Kind::kStaticText;
  std::string_view text;      // "&" marks the access letter
  Box box;
  const Font* font = nullptr;  // nullptr: the window's font
  std::string_view picture;   // entry fields: "s20", "s30", "n_9"
  Variable variable;          // controls that take a bound variable
  bool readOnly = false;      // entry fields that only show their variable
  Equate names = 0;           // labels: the field they name
  std::string_view format;    // list boxes: "[20L~Code~]..."
  std::string_view library;   // custom controls
  std::string_view className;
  std::uint16_t icon = 0;     // buttons: stock icon number, 0 none
  std::string_view message;   // toolbar buttons: shown in the status bar
  std::uint32_t lineRgb = 0;  // rectangles: line colour 0xRRGGBB
  // For assistive technology: a name where the text does not serve (gauges,
  // lists, fields whose labels repeat), what the control does where its
  // message only repeats its name, and the field a hint describes.
  std::string_view accessibleName;
  std::string_view accessibleDescription;
  Equate describes = 0;
  // Windows that can be resized: how the control follows the window.
  Follow followX = Follow::kStart;
  Follow followY = Follow::kStart;
};

struct Definition {
  std::string_view id;  // procedure, "$", label
  std::string_view title;
  BindKind bindKind = BindKind::kWindow;
  Box box;
  bool minimizeBox = false;
  // Whether the user can resize (and maximise) the window. It opens at its
  // declared size, which is also the smallest it can get.
  bool resizable = false;
  std::string_view icon;  // the window's icon resource, empty for none
  std::span<const Control> controls;
  // The frame's toolbar strip and the buttons on it (places relative to the
  // strip), and whether it has a status bar for the buttons' messages.
  Box toolbar;
  std::span<const Control> toolbarButtons;
  bool statusBar = false;
  // The keys of a dialog: Enter presses the default button (while it is
  // enabled), Escape the escape button, or closes the window where
  // `escapeCloses`. 0: none.
  Equate defaultButton = 0;
  Equate escapeButton = 0;
  bool escapeCloses = false;
};

// The windows a program has: the module they belong to and their
// definitions. The program hands its catalog to the runtime at start-up;
// the runtime looks every binding up in it.
struct Catalog {
  std::string_view moduleId;
  std::span<const std::reference_wrapper<const Definition>> definitions;

  // The definition of `windowId` in module `module`, or nullptr.
  const Definition* Find(std::string_view module, std::string_view windowId) const;
};

// The number of positions an entry picture names: 20 for "s20", 9 for
// "n_9"; 0 for an unknown picture.
int PictureWidth(std::string_view picture);

// The control of that equate, toolbar buttons included, or nullptr.
const Control* FindControl(const Definition& definition, Equate equate);

}  // namespace fleetscan::windows

#endif  // FLEETSCAN_WINDOWS_DEFINITION_H_
