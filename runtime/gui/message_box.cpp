// ShowMessage and AskQuestion: modal message boxes, with one button or two.
#include <QEventLoop>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>

#include "runtime/gui/latin1.h"
#include "runtime/gui/runtime.h"
#include "runtime/gui/runtime_state.h"
#include "runtime/gui/stock_icons.h"
#include "runtime/gui/testing.h"

namespace fleetscan::rt {
namespace {

constexpr const char* kCaptionProperty = "fleetscanCaption";

// The width a box needs for its whole title in its title bar. The window
// manager draws the title in a font and beside buttons of its own, which a
// program cannot ask for: room for the title in a bold version of the
// box's font, and for an icon and three buttons as wide as the bar is high.
int TitleWidth(const QMessageBox& box) {
  QFont font = box.font();
  font.setBold(true);
  const QFontMetrics metrics(font);
  constexpr int kBarPieces = 4;  // the icon, minimise, maximise, close
  return metrics.horizontalAdvance(box.windowTitle()) + kBarPieces * 2 * metrics.height();
}

// Shows the box and returns once the user, or the test's hook, has closed it.
// The box is wide enough for its title, which a short message would cut.
void ShowUntilClosed(QMessageBox& box) {
  // A message box sizes itself from its layout, which it makes anew as it
  // gains an icon or buttons: an empty row of that width below the rest,
  // added last, holds it open.
  if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
    grid->addItem(new QSpacerItem(TitleWidth(box), 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0,
                  1, grid->columnCount());
  }
  QEventLoop untilClosed;
  QObject::connect(&box, &QMessageBox::finished, &untilClosed, &QEventLoop::quit);
  box.show();
  if (State().messageHook) State().messageHook(box);
  if (box.isVisible()) untilClosed.exec();
}

}  // namespace

std::string testing::MessageCaption(const QMessageBox& box) {
  return box.property(kCaptionProperty).toString().toStdString();
}

namespace {

// Long work settles before a box is shown; the box belongs to the window
// the procedure works in, if one is open.
QWidget* BoxParent() {
  RuntimeState& state = State();
  state.pacer.Settle();
  return state.openOrder.empty() ? nullptr : &state.Current();
}

// Every box of the program: its text as given, and modal to the program.
void AsTheProgramsBox(QMessageBox& box) {
  box.setTextFormat(Qt::PlainText);
  box.setWindowModality(Qt::ApplicationModal);
}

}  // namespace

void SetProgramName(std::string_view name) { State().programName = name; }

std::string_view ProgramName() { return State().programName; }

void ShowMessage(std::string_view message, std::string_view caption, std::string_view iconText) {
  RuntimeState& state = State();
  // An empty caption shows the program's name.
  const QString title = FromLatin1(caption.empty() ? std::string_view(state.programName) : caption);
  QMessageBox box(QMessageBox::NoIcon, title, FromLatin1(message), QMessageBox::Ok, BoxParent());
  box.setProperty(kCaptionProperty, FromLatin1(caption));
  AsTheProgramsBox(box);
  if (const auto stock = StockIconOf(iconText)) {
    if (const QMessageBox::Icon icon = MessageBoxIconFor(*stock); icon != QMessageBox::NoIcon) {
      box.setIcon(icon);
    } else if (const QIcon pixmap = StockIcon(*stock); !pixmap.isNull()) {
      const int side = box.style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, &box);
      box.setIconPixmap(pixmap.pixmap(side, side));
    }
  }
  ShowUntilClosed(box);
}

bool AskQuestion(std::string_view question, std::string_view yes, std::string_view no) {
  QMessageBox box(QMessageBox::Question, FromLatin1(State().programName), FromLatin1(question),
                  QMessageBox::NoButton, BoxParent());
  AsTheProgramsBox(box);
  QPushButton* yesButton = box.addButton(FromLatin1(yes), QMessageBox::AcceptRole);
  QPushButton* noButton = box.addButton(FromLatin1(no), QMessageBox::RejectRole);
  // Enter takes what the user has just asked for; Escape or the close box
  // leaves things as they are.
  box.setDefaultButton(yesButton);
  box.setEscapeButton(noButton);
  ShowUntilClosed(box);
  return box.clickedButton() == yesButton;
}

}  // namespace fleetscan::rt
