#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "windows/catalog.h"
#include "windows/definition.h"
#include "windows/list_format.h"

namespace fleetscan::windows {
namespace {

const Definition& Get(std::string_view id) {
  const Definition* definition = FindDefinition(kModuleId, id);
  EXPECT_NE(definition, nullptr) << id;
  return *definition;
}

struct Expected {
  std::string_view id;
  std::string_view title;
  BindKind kind;
  std::size_t variables;
};

TEST(Definitions, EachWindowHasItsTitleKindAndNumberOfVariables) {
  const Expected table[] = {
      {"$APPWIN", "Fleetscan for Windows Demo", BindKind::kFrame, 0},
      {"VESKO$SKREL", "Fleetscan", BindKind::kWindow, 2},
      {"VESKO$SPWIN", "Search Parameters", BindKind::kWindow, 4},
      {"CREATOR$CREWIN", "Creating DemoFile", BindKind::kWindow, 2},
      {"INFO$INFWIN", "Info", BindKind::kWindow, 1},
  };
  ASSERT_EQ(AllDefinitions().size(), std::size(table));
  for (const Expected& e : table) {
    const Definition& d = Get(e.id);
    EXPECT_EQ(d.title, e.title) << e.id;
    EXPECT_EQ(d.bindKind, e.kind) << e.id;
    EXPECT_EQ(VariableCount(d), e.variables) << e.id;
  }
}

TEST(Definitions, AreFoundOnlyInTheirModule) {
  EXPECT_EQ(FindDefinition("other$module", "VESKO$SPWIN"), nullptr);
  EXPECT_EQ(FindDefinition(kModuleId, "VESKO$NONE"), nullptr);
  EXPECT_EQ(FindDefinition(kModuleId, "vesko$spwin"), nullptr);
}

TEST(Definitions, ControlsAreNumberedInOrderWithoutGaps) {
  for (const Definition& d : AllDefinitions()) {
    for (std::size_t i = 0; i < d.controls.size(); ++i) {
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
    if (c.variable.type == Variable::Type::kNone) continue;
    bound.push_back(c.equate);
    EXPECT_EQ(c.variable.type, Variable::Type::kZText);
    EXPECT_EQ(c.variable.size, 31u);
  }
  EXPECT_EQ(bound, (std::vector<Equate>{1, 4, 5, 8}));
}

TEST(Definitions, BoundVariablesHaveTheirDeclaredTypes) {
  using T = Variable::Type;
  struct Case { std::string_view id; Equate equate; T type; std::size_t size; };
  const Case table[] = {
      {"VESKO$SKREL", 1, T::kQueue, 0},      {"VESKO$SKREL", 7, T::kLong, 4},
      {"CREATOR$CREWIN", 2, T::kLong, 4},    {"CREATOR$CREWIN", 5, T::kFixedText, 30},
      {"INFO$INFWIN", 1, T::kFixedText, 300},
  };
  for (const Case& c : table) {
    const Control* control = FindControl(Get(c.id), c.equate);
    ASSERT_NE(control, nullptr) << c.id << " " << c.equate;
    EXPECT_EQ(control->variable.type, c.type) << c.id << " " << c.equate;
    EXPECT_EQ(control->variable.size, c.size) << c.id << " " << c.equate;
  }
}

TEST(Definitions, TextsKeepTheirBlanks) {
  EXPECT_EQ(FindControl(Get("VESKO$SKREL"), 5)->text, " Next &Item ");
  EXPECT_EQ(FindControl(Get("VESKO$SKREL"), 6)->text, "  E&xit  ");
  EXPECT_EQ(FindControl(Get("VESKO$SPWIN"), 2)->text, "&Record Contains");
  EXPECT_EQ(FindControl(Get("$APPWIN"), -1)->message, "Create (new) Test File");
}

TEST(Definitions, EveryLabelNamesAnEntryFieldOfItsWindow) {
  for (const Definition& d : AllDefinitions()) {
    for (const Control& c : d.controls) {
      if (c.kind == Kind::kEntryLabel) {
        ASSERT_NE(c.names, 0) << d.id << " " << c.equate;
      }
      if (c.names == 0) continue;
      const Control* field = FindControl(d, c.names);
      ASSERT_NE(field, nullptr) << d.id << " " << c.equate;
      EXPECT_EQ(field->kind, Kind::kEntry) << d.id << " " << c.equate;
    }
  }
}

TEST(Definitions, ListFormatsAndCustomControlsAreUsable) {
  for (const Definition& d : AllDefinitions()) {
    for (const Control& c : d.controls) {
      if (c.kind == Kind::kList) {
        EXPECT_TRUE(ParseListFormat(c.format)) << d.id;
      }
      if (c.kind == Kind::kCustom) {
        EXPECT_EQ(c.className, "Gauge") << d.id;
      }
    }
  }
}

}  // namespace

}  // namespace fleetscan::windows

namespace fleetscan::windows {
namespace {

TEST(Pictures, NameTheirWidth) {
  EXPECT_EQ(PictureWidth("s20"), 20);
  EXPECT_EQ(PictureWidth("s30"), 30);
  EXPECT_EQ(PictureWidth("n_9"), 9);
  EXPECT_EQ(PictureWidth("s"), 0);
  EXPECT_EQ(PictureWidth("x20"), 0);
  EXPECT_EQ(PictureWidth("s20z"), 0);
}

TEST(Pictures, EveryEntryFieldHasAKnownPicture) {
  for (const Definition& d : AllDefinitions()) {
    for (const Control& c : d.controls) {
      if (c.kind == Kind::kEntry) {
        EXPECT_GT(PictureWidth(c.picture), 0) << d.id << " " << c.equate;
      }
    }
  }
}

}  // namespace

}  // namespace fleetscan::windows
