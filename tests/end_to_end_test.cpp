// The whole program in one process, driven by clicks and typing the way the
// user does it: build a demo data file, find its last record, read the info,
// close the frame.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "runtime/datafile/datafile.h"
#include "shell/frame.h"
#include "shell/startup.h"
#include "runtime/gui/testing.h"
#include "tests/support/window_driver.h"

namespace fleetscan {

namespace {

using testsupport::ClickAsUser;
using testsupport::ScriptedUser;
using testsupport::TypeAsUser;

// The rows of a list, its columns joined by "|" with their blanks cut.
QStringList Rows(std::string_view windowId, rt::Equate equate) {
  QStringList rows;
  auto* list = qobject_cast<QAbstractItemView*>(&testsupport::RequireControl(windowId, equate));
  // A control that is not a list gives no rows, so the comparison in the test fails instead of the
  // program crashing.
  if (!list) return rows;
  const QAbstractItemModel* model = list->model();
  for (int row = 0; row < model->rowCount(); ++row) {
    QStringList columns;
    for (int column = 0; column < model->columnCount(); ++column)
      columns << model->index(row, column).data().toString().trimmed();
    // A row of four columns reads "A|B|C|D", the form in which the test joins the record's fields.
    rows << columns.join('|');
  }
  return rows;
}

TEST(EndToEnd, CreateFindTheLastRecordReadTheInfoAndClose) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString before = QDir::currentPath();
  // The data file is opened by its bare name, so the current folder decides where it lies. It has
  // to stay the scratch folder until the file has been read back at the end.
  ASSERT_TRUE(QDir::setCurrent(folder.path()));
  const QString lastText = "ZEBRA QUARTZ 42";

  QStringList messages;
  rt::testing::SetMessageHook([&](QMessageBox& box) {
    messages << box.text();
    // value(0) gives null for a box without buttons, where indexing would run past the end.
    QAbstractButton* button = box.buttons().value(0);
    ASSERT_NE(button, nullptr);
    ClickAsUser(*button);
  });
  QStringList found;
  QString foundCount, info;
  // One step answers one wait of the program, so the order is that of the windows opening and
  // closing.
  const std::vector<std::function<void()>> steps{
      [] { ClickAsUser("$APPWIN", -1); },  // "&Create"
      [&] {
        TypeAsUser("CREATOR$CREWIN", 2, "500");
        TypeAsUser("CREATOR$CREWIN", 5, lastText);
        ClickAsUser("CREATOR$CREWIN", 8);  // "&Build"
      },
      [] { ClickAsUser("CREATOR$CREWIN", 9); },  // "&Exit"
      [] { ClickAsUser("$APPWIN", -2); },        // "&Fleetscan"
      [&] {
        // Typed in small letters though stored in capitals: the search has to find it regardless
        // of case.
        TypeAsUser("VESKO$SPWIN", 1, lastText.toLower());
        ClickAsUser("VESKO$SPWIN", 13);  // "&OK"
      },
      [&] {
        // The list and its count are read before the click that closes their window.
        found = Rows("VESKO$SKREL", 1);
        foundCount = testsupport::Require<QLineEdit>("VESKO$SKREL", 7).text().trimmed();
        ClickAsUser("VESKO$SKREL", 6);  // "  E&xit  "
      },
      [] { ClickAsUser("$APPWIN", -3); },  // "Info"
      [&] {
        info = testsupport::RequireControl("INFO$INFWIN", 1).property("plainText").toString();
        ClickAsUser("INFO$INFWIN", 3);  // "OK"
      },
  };
  // Message boxes are left to the hook above, which notes their text and presses the first button.
  ScriptedUser user(ScriptedUser::MessageBoxes::kLeftToTheTest);
  for (const auto& step : steps) user.Do(step);
  // Closes the frame once the steps have run out. It repeats, so a run gone astray is asked to
  // close at each later wait too.
  user.AtEveryFurtherWait([] { testsupport::CloseAsUser("$APPWIN"); });

  shell::InitialiseModule();
  // Returns only when the frame has closed, so the whole script has to be queued beforehand.
  const int result = shell::WINMAIN({{folder.filePath("fleetscan-demo.lock"), folder.filePath("fleetscan-demo.socket")},
                                     false});
  shell::ProgramHalt();
  // The hook refers to `messages`, a local of this test, and must not outlive it.
  rt::testing::SetMessageHook({});

  EXPECT_EQ(result, 0);
  // Named for its desktop file, which carries the icon on Wayland.
  EXPECT_EQ(QGuiApplication::desktopFileName(), "io.github.fleetscan.FleetscanDemo");
  EXPECT_FALSE(QApplication::windowIcon().isNull());
  // Eight steps and one wait for closing the frame make 9; a window too many or too few changes
  // the count.
  EXPECT_EQ(user.Waits(), static_cast<int>(steps.size()) + 1) << "a step did not lead where it should";
  EXPECT_EQ(messages, QStringList{"You now created a random DemoFile with 500 records"});
  EXPECT_TRUE(QFileInfo(folder.filePath("DEMOFILE.DAT")).size() > 500 * 69);
  // Only the last record holds the text: the made-up fields have no Z.
  rt::DemoFile file("DEMOFILE.DAT");
  rt::OpenFile(file, rt::kReadWriteDenyWrite);
  ASSERT_EQ(rt::LastError(file), 0) << rt::LastErrorText(file);
  ASSERT_EQ(rt::RecordCount(file), 500u);
  rt::GetRecordByNumber(file, 500);
  // Fields have a fixed width and are padded with blanks, so the length comes from sizeof on the
  // array, not from a terminator, and the padding is trimmed.
  const auto field = [](const auto& text) { return QString::fromLatin1(text, sizeof text).trimmed(); };
  const rt::DemRecord& last = file.DEM;
  const QString lastRow = QStringList{field(last.CODE), field(last.NAME), field(last.NUMBER), field(last.PURCH)}.join('|');
  EXPECT_EQ(found, QStringList{lastRow});
  EXPECT_EQ(field(last.PURCH), lastText);
  EXPECT_EQ(foundCount, "1");
  EXPECT_TRUE(info.startsWith("This simple demo shows how easy it is to integrate the Fleetscan")) << info.toStdString();
  rt::CloseFile(file);
  // Goes back before `folder` is destroyed, so the process is not left in a deleted folder.
  QDir::setCurrent(before);
}

}  // namespace

}  // namespace fleetscan
