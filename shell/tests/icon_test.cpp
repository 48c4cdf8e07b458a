// The program's icon as it travels inside the program.
#include <QImage>
#include <gtest/gtest.h>

namespace fleetscan::shell {

TEST(Icon, Is32By32InSixteenColours) {
  const QImage icon(":/icons/fleetscan-demo.png");
  ASSERT_FALSE(icon.isNull());
  EXPECT_EQ(icon.size(), QSize(32, 32));
  EXPECT_EQ(icon.format(), QImage::Format_Indexed8);
  EXPECT_LE(icon.colorCount(), 16);
  EXPECT_TRUE(icon.hasAlphaChannel()) << "the corners show what lies behind";
}

}  // namespace fleetscan::shell
