// Each picture is the window as built: its size in pixels is the declared
// size on the dialog unit measured for that window.
#include "tools/render-windows/render_windows.h"

#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <set>

#include "runtime/gui/bound_window.h"
#include "tests/support/sample_windows.h"
#include "windows/catalog.h"

namespace fleetscan::tools {
namespace {

using RenderWindowsTest = testsupport::SampleWindowTest;

TEST_F(RenderWindowsTest, EachPictureHasItsWindowsDeclaredSizeInMeasuredUnits) {
  QTemporaryDir out;
  ASSERT_TRUE(out.isValid());
  const std::vector<QString> files = RenderWindows(QDir(out.path()));
  const auto all = windows::ProgramWindows().definitions;
  ASSERT_EQ(files.size(), all.size());
  for (std::size_t i = 0; i < all.size(); ++i) {
    const windows::Definition& d = all[i];
    SCOPED_TRACE(std::string(d.id));
    // Named by the window's label, with no "$" for a shell to expand.
    const std::string_view label = d.id.substr(d.id.find('$') + 1);
    EXPECT_EQ(QFileInfo(files[i]).fileName(),
              QString::fromLatin1(label.data(), static_cast<qsizetype>(label.size())) + ".png");
    EXPECT_FALSE(files[i].contains('$')) << files[i].toStdString();
    const QImage picture(files[i]);
    ASSERT_FALSE(picture.isNull());
    testsupport::SampleWindow window(d.id, variables);
    const rt::DialogUnits& units = static_cast<rt::BoundWindow&>(window.widget()).Units();
    const double ratio = picture.devicePixelRatio();
    EXPECT_EQ(QSizeF(picture.size()) / ratio, QSizeF(units.X(d.box.width), units.Y(d.box.height)));
    // Drawn, not blank: texts and frames in several shades.
    std::set<QRgb> shades;
    for (int y = 0; y < picture.height(); ++y) {
      for (int x = 0; x < picture.width(); ++x) shades.insert(picture.pixel(x, y));
    }
    EXPECT_GT(shades.size(), 8u);
  }
}

}  // namespace
}  // namespace fleetscan::tools
