/*
 * Checks the declared windows as data, without opening any. Most tests walk the whole program
 * catalog, so a window added there is covered without a change here; a few look up one window by
 * id to pin its exact values. Failure messages mostly carry the window id and equate, since one
 * loop covers many controls. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "windows/arrangement.h"
#include "windows/catalog.h"
#include "windows/definition.h"
#include "windows/list_format.h"

namespace fleetscan::windows {
namespace {

const Definition& Get(std::string_view id) {
  const Definition* definition = ProgramWindows().Find(kModuleId, id);
  EXPECT_NE(definition, nullptr) << id;
  return *definition;
}

// Every control, at its declared or default size, lies inside its window;
// toolbar buttons inside the toolbar, and the toolbar inside the frame.
TEST(Definitions, EveryControlLiesInsideItsWindow) {
  // Edges are inclusive: a box that ends exactly on the window's border still counts as inside.
  const auto inside = [](const Box& box, int width, int height, int boxWidth, int boxHeight) {
    return box.x >= 0 && box.y >= 0 && box.x + boxWidth <= width && box.y + boxHeight <= height;
  };
  for (const Definition& d : ProgramWindows().definitions) {
    for (const Control& c : d.controls) {
      // A default size is stored as 0 by 0, so the extent has to be worked out. For control 1 of
      // CREATOR$CREWIN, at x 8, the room is 86, which ends at the entry's x of 94.
      const int width = c.box.HasDefaultSize() ? RoomToTheRight(d, c) : c.box.width;
      const int height = c.box.HasDefaultSize() ? DefaultHeight(c.kind) : c.box.height;
      EXPECT_GT(width, 0) << d.id << " " << c.equate;
      EXPECT_TRUE(inside(c.box, d.box.width, d.box.height, width, height)) << d.id << " " << c.equate;
    }
    if (d.toolbarButtons.empty()) continue;
    EXPECT_TRUE(inside(d.toolbar, d.box.width, d.box.height, d.toolbar.width, d.toolbar.height)) << d.id;
    // Button places are relative to the strip, so they are measured against the toolbar's size and
    // not the frame's.
    for (const Control& b : d.toolbarButtons) {
      EXPECT_TRUE(inside(b.box, d.toolbar.width, d.toolbar.height, b.box.width, b.box.height)) << b.equate;
    }
  }
}

// Controls of declared size on the same window never overlap, except a
// rectangle around the control it frames.
TEST(Definitions, DeclaredControlsDoNotOverlapExceptTheirFrames) {
  const auto overlap = [](const Box& a, const Box& b) {
    // Strict comparisons let boxes touch: one that ends at x 20 and one that starts at x 20 do not
    // overlap.
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
  };
  for (const Definition& d : ProgramWindows().definitions) {
    for (const Control& a : d.controls) {
      for (const Control& b : d.controls) {
        // Comparing equates visits each pair once and never a control with itself. Default-sized
        // boxes are left out because their stored width and height are 0, not what they take up on
        // screen.
        if (a.equate >= b.equate || a.box.HasDefaultSize() || b.box.HasDefaultSize()) continue;
        // A frame's box takes in the control it surrounds: in CREATOR$CREWIN the gauge at 12, 85
        // lies within the rectangle at 5, 80.
        if (a.kind == Kind::kRectangle || b.kind == Kind::kRectangle) continue;
        EXPECT_FALSE(overlap(a.box, b.box)) << d.id << " " << a.equate << " and " << b.equate;
      }
    }
  }
}

// A window id is its procedure's name, "$" and the label; the frame's has
// no procedure. Ids are unique.
TEST(Definitions, IdsNameTheirProcedureAndAreUnique) {
  std::set<std::string_view> ids;
  for (const Definition& d : ProgramWindows().definitions) {
    // The insertion reports false when the id is already in the set, which is how a duplicate
    // shows.
    EXPECT_TRUE(ids.insert(d.id).second) << d.id;
    const std::size_t dollar = d.id.find('$');
    ASSERT_NE(dollar, std::string_view::npos) << d.id;
    // A "$" in first place means an empty procedure name, as in "$APPWIN"; in "CREATOR$CREWIN" it
    // stands at 7.
    EXPECT_EQ(dollar == 0, d.bindKind == BindKind::kFrame) << d.id;
    // Compares addresses: the lookup must return the catalog's own object, not an equal copy.
    EXPECT_EQ(ProgramWindows().Find(kModuleId, d.id), &d) << d.id;
  }
}

// Module and window id must both match, and the case of the letters counts.
TEST(Definitions, AreFoundOnlyInTheirModule) {
  EXPECT_EQ(ProgramWindows().Find("other$module", "VESKO$SPWIN"), nullptr);
  EXPECT_EQ(ProgramWindows().Find(kModuleId, "VESKO$NONE"), nullptr);
  EXPECT_EQ(ProgramWindows().Find(kModuleId, "vesko$spwin"), nullptr);
}

TEST(Definitions, ControlsAreNumberedInOrderWithoutGaps) {
  for (const Definition& d : ProgramWindows().definitions) {
    for (std::size_t i = 0; i < d.controls.size(); ++i) {
      // Equates start at 1 while the index starts at 0. A control inserted midway therefore shifts
      // the equates of those after it.
      EXPECT_EQ(d.controls[i].equate, static_cast<Equate>(i + 1)) << d.id;
    }
  }
  const Definition& frame = Get("$APPWIN");
  std::vector<Equate> toolbar;
  for (const Control& b : frame.toolbarButtons) toolbar.push_back(b.equate);
  EXPECT_EQ(toolbar, (std::vector<Equate>{-1, -2, -3}));
  EXPECT_TRUE(frame.controls.empty());
  EXPECT_TRUE(frame.statusBar);
}

TEST(Definitions, SearchParametersBindTheFieldsOfTheFourRowsInOrder) {
  std::vector<Equate> bound;
  for (const Control& c : Get("VESKO$SPWIN").controls) {
    if (c.variable.type == VariableType::kNone) continue;
    bound.push_back(c.equate);
    EXPECT_EQ(c.variable.type, VariableType::kZText);
    // Room for 30 characters and the terminating NUL.
    EXPECT_EQ(c.variable.size, 31u);
  }
  // The order matters as much as the set: variables are bound by position, so swapped fields would
  // show each other's strings.
  EXPECT_EQ(bound, (std::vector<Equate>{1, 4, 5, 8}));
}

// The blanks around a button's text are part of the declared text, so trimming them would fail
// here.
TEST(Definitions, TextsKeepTheirBlanks) {
  EXPECT_EQ(FindControl(Get("VESKO$SKREL"), 5)->text, " Next &Item ");
  EXPECT_EQ(FindControl(Get("VESKO$SKREL"), 6)->text, "  E&xit  ");
  EXPECT_EQ(FindControl(Get("VESKO$SPWIN"), 2)->text, "&Record Contains");
  EXPECT_EQ(FindControl(Get("$APPWIN"), -1)->message, "Create (new) Test File");
}

TEST(Definitions, EveryLabelNamesAnEntryFieldOfItsWindow) {
  for (const Definition& d : ProgramWindows().definitions) {
    for (const Control& c : d.controls) {
      if (c.kind == Kind::kEntryLabel) {
        ASSERT_NE(c.names, 0) << d.id << " " << c.equate;
      }
      // Other kinds may name a field too, as the static text "Records Found" does; for them 0
      // simply means none.
      if (c.names == 0) continue;
      const Control* field = FindControl(d, c.names);
      // Stops the test here on failure, because the next line dereferences the field.
      ASSERT_NE(field, nullptr) << d.id << " " << c.equate;
      EXPECT_EQ(field->kind, Kind::kEntry) << d.id << " " << c.equate;
    }
  }
}

TEST(Definitions, ListFormatsAndCustomControlsAreUsable) {
  for (const Definition& d : ProgramWindows().definitions) {
    for (const Control& c : d.controls) {
      if (c.kind == Kind::kList) {
        // Only tests that the text parses: the result is empty for a malformed format.
        EXPECT_TRUE(ParseListFormat(c.format)) << d.id;
      }
      if (c.kind == Kind::kCustom) {
        EXPECT_TRUE(c.className == "Gauge" || c.className == "FileStrip") << d.id << " " << c.equate;
      }
    }
  }
}

}  // namespace

}  // namespace fleetscan::windows

namespace fleetscan::windows {
namespace {

// The last three show what gives 0: no digits, an unknown letter, and trailing characters after
// the number.
TEST(Pictures, NameTheirWidth) {
  EXPECT_EQ(PictureWidth("s20"), 20);
  EXPECT_EQ(PictureWidth("s30"), 30);
  EXPECT_EQ(PictureWidth("n_9"), 9);
  EXPECT_EQ(PictureWidth("s"), 0);
  EXPECT_EQ(PictureWidth("x20"), 0);
  EXPECT_EQ(PictureWidth("s20z"), 0);
}

TEST(Pictures, EveryEntryFieldHasAKnownPicture) {
  for (const Definition& d : ProgramWindows().definitions) {
    for (const Control& c : d.controls) {
      if (c.kind == Kind::kEntry) {
        // An unknown or forgotten picture has width 0, so a positive width is enough to show it is
        // understood.
        EXPECT_GT(PictureWidth(c.picture), 0) << d.id << " " << c.equate;
      }
    }
  }
}

}  // namespace

}  // namespace fleetscan::windows
