// ShowMessage: a modal message box with one button.
#include <QEventLoop>
#include <QMessageBox>
#include <QStyle>

#include "runtime/gui/latin1.h"
#include "runtime/gui/runtime.h"
#include "runtime/gui/runtime_state.h"
#include "runtime/gui/stock_icons.h"
#include "runtime/gui/testing.h"

namespace fleetscan::rt {
namespace {

constexpr const char* kCaptionProperty = "fleetscanCaption";

}  // namespace

std::string testing::MessageCaption(const QMessageBox& box) {
  return box.property(kCaptionProperty).toString().toStdString();
}

void SetProgramName(std::string_view name) { State().programName = name; }

std::string_view ProgramName() { return State().programName; }

void ShowMessage(std::string_view message, std::string_view caption, std::string_view iconText) {
  RuntimeState& state = State();
  state.pacer.Settle();
  QWidget* parent = state.openOrder.empty() ? nullptr : &state.Current();
  // An empty caption shows the program's name.
  const QString title = FromLatin1(caption.empty() ? std::string_view(state.programName) : caption);
  QMessageBox box(QMessageBox::NoIcon, title, FromLatin1(message), QMessageBox::Ok, parent);
  box.setProperty(kCaptionProperty, FromLatin1(caption));
  box.setTextFormat(Qt::PlainText);
  box.setWindowModality(Qt::ApplicationModal);
  if (const auto stock = StockIconOf(iconText)) {
    if (const QMessageBox::Icon icon = MessageBoxIconFor(*stock); icon != QMessageBox::NoIcon) {
      box.setIcon(icon);
    } else if (const QIcon pixmap = StockIcon(*stock); !pixmap.isNull()) {
      const int side = box.style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, &box);
      box.setIconPixmap(pixmap.pixmap(side, side));
    }
  }
  QEventLoop untilClosed;
  QObject::connect(&box, &QMessageBox::finished, &untilClosed, &QEventLoop::quit);
  box.show();
  if (state.messageHook) state.messageHook(box);
  if (box.isVisible()) untilClosed.exec();
}

}  // namespace fleetscan::rt
