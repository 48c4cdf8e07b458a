// The four strings a scan is given: empty or missing ones after the first
// become the first.
#include "searchkit/search_strings.h"

#include <gtest/gtest.h>

#include <array>
#include <string_view>
#include <vector>

namespace fleetscan::searchkit {
namespace {

TEST(SearchStringsTest, EmptyOrMissingStringsTwoToFourBecomeStringOne) {
  using Four = std::array<std::string_view, kMaxStrings>;
  struct Case {
    std::vector<std::string_view> given;
    Four four;
  } const cases[] = {
      {{"zebra"}, {"zebra", "zebra", "zebra", "zebra"}},
      {{"zebra", "42"}, {"zebra", "42", "zebra", "zebra"}},
      {{"zebra", "", "42", ""}, {"zebra", "zebra", "42", "zebra"}},
      {{"a", "b", "c", "d"}, {"a", "b", "c", "d"}},
      {{"", "b"}, {"", "b", "", ""}},  // an empty first one stays, for the scan to refuse
      {{}, {"", "", "", ""}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WithEmptyStringsAsFirst(c.given), c.four) << c.given.size() << " given";
  }
}

}  // namespace
}  // namespace fleetscan::searchkit
