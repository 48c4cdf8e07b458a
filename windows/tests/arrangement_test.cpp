#include "windows/arrangement.h"

#include <gtest/gtest.h>

#include "windows/catalog.h"

namespace fleetscan::windows {
namespace {

const Definition& Get(std::string_view id) { return *ProgramWindows().Find(kModuleId, id); }

TEST(Arrangement, FocusFollowsTheRowsOnScreen) {
  struct Case { std::string_view id; std::vector<Equate> order; };
  const Case table[] = {
      {"$APPWIN", {-1, -2, -3}},
      // "&Cancel" sits one unit higher than "&OK" but in the same row.
      {"VESKO$SPWIN", {1, 4, 5, 8, 13, 14}},
      // The count field lies between the two buttons of the bottom row.
      {"VESKO$SKREL", {1, 5, 7, 6}},
      {"CREATOR$CREWIN", {2, 5, 8, 9}},
      {"INFO$INFWIN", {1, 3}},
  };
  for (const Case& c : table) EXPECT_EQ(TabOrder(Get(c.id)), c.order) << c.id;
}

TEST(Arrangement, RoomReachesTheNextControlOnTheLineOrTheMargin) {
  struct Case { std::string_view id; Equate equate; int room; };
  const Case table[] = {
      {"VESKO$SPWIN", 2, 75},     // up to its field at x 80
      {"VESKO$SPWIN", 6, 75},     // its field starts a unit higher
      {"VESKO$SPWIN", 13, 98},    // up to "&Cancel"
      {"VESKO$SKREL", 6, 47},     // up to the right margin
      {"VESKO$SKREL", 3, 107},    // beside the buttons' row, not the field below
      {"CREATOR$CREWIN", 1, 86},
  };
  for (const Case& c : table) {
    EXPECT_EQ(RoomToTheRight(Get(c.id), *FindControl(Get(c.id), c.equate)), c.room)
        << c.id << " " << c.equate;
  }
}

}  // namespace

}  // namespace fleetscan::windows
