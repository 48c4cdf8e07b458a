#include "runtime/gui/bound_window.h"

#include <QCloseEvent>
#include <QLabel>
#include <QStatusBar>
#include <QStatusTipEvent>

#include "runtime/gui/programming_error.h"

namespace fleetscan::rt {

BoundWindow::BoundWindow(const windows::Definition& definition, const DialogUnits& units)
    : definition_(definition), units_(units) {}

QWidget* BoundWindow::Control(Equate control) const {
  const auto found = controls_.find(control);
  return found == controls_.end() ? nullptr : found->second;
}

void BoundWindow::Redisplay(Equate control) {
  if (control == 0) {
    for (auto& [equate, binding] : bindings_) binding->Show();
    return;
  }
  if (Control(control) == nullptr) {
    ProgrammingError("window \"" + std::string(definition_.id) + "\" has no control " +
                     std::to_string(control));
  }
  if (const auto found = bindings_.find(control); found != bindings_.end()) found->second->Show();
}

void BoundWindow::AddControl(Equate equate, QWidget* widget) {
  controls_[equate] = widget;
  // Toolbar buttons show their message in the status bar while focused too.
  if (statusBar_ != nullptr && !widget->statusTip().isEmpty()) widget->installEventFilter(this);
}

void BoundWindow::SetStatusBar(QStatusBar* bar) {
  statusBar_ = bar;
  // A normal widget of the bar: a button's message covers it while shown.
  restingStatus_ = new QLabel(bar);
  restingStatus_->setTextFormat(Qt::PlainText);
  bar->addWidget(restingStatus_, 1);
}

void BoundWindow::SetRestingStatus(const QString& text) {
  if (restingStatus_ != nullptr) restingStatus_->setText(text);
}

void BoundWindow::AddBinding(Equate equate, std::unique_ptr<Binding> binding) {
  bindings_[equate] = std::move(binding);
}

void BoundWindow::closeEvent(QCloseEvent* event) {
  event->ignore();
  emit CloseRequested();
}

bool BoundWindow::event(QEvent* event) {
  if (event->type() == QEvent::StatusTip && statusBar_ != nullptr) {
    statusBar_->showMessage(static_cast<QStatusTipEvent*>(event)->tip());
    return true;
  }
  return QWidget::event(event);
}

bool BoundWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusIn) {
    statusBar_->showMessage(static_cast<QWidget*>(watched)->statusTip());
  } else if (event->type() == QEvent::FocusOut) {
    statusBar_->clearMessage();
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace fleetscan::rt
