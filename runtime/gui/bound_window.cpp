#include "runtime/gui/bound_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QStatusBar>
#include <QStatusTipEvent>

#include "runtime/gui/elided_label.h"
#include "runtime/gui/programming_error.h"

#include <utility>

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
}

void BoundWindow::Anchor(QWidget* widget, const QRect& place, windows::Follow x, windows::Follow y) {
  anchored_.push_back({widget, place, x, y});
}

namespace {

// Where an edge at `start` with `length` goes along an axis that has grown
// by `change`: the new start and length.
std::pair<int, int> Follow(windows::Follow follow, int start, int length, int change) {
  switch (follow) {
    case windows::Follow::kEnd: return {start + change, length};
    case windows::Follow::kBoth: return {start, length + change};
    case windows::Follow::kMiddle: return {start + change / 2, length};
    case windows::Follow::kStart: break;
  }
  return {start, length};
}

}  // namespace

void BoundWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (declaredSize_.isEmpty()) return;
  const QSize change = size() - declaredSize_;
  for (const Anchored& a : anchored_) {
    const auto [x, width] = Follow(a.x, a.place.x(), a.place.width(), change.width());
    const auto [y, height] = Follow(a.y, a.place.y(), a.place.height(), change.height());
    a.widget->setGeometry(x, y, width, height);
  }
}

void BoundWindow::SetStatusBar(QStatusBar* bar) {
  statusBar_ = bar;
  // A toolbar button's message shows while the focus is on it, when it came
  // there from another control of this window: a focus given back as the
  // window becomes active again leaves the resting text (the last search)
  // in view.
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
    const auto hasMessage = [this](const QWidget* widget) {
      return widget != nullptr && widget->window() == this && !widget->statusTip().isEmpty();
    };
    if (hasMessage(now) && old != nullptr && old->window() == this) {
      ShowButtonMessage(now->statusTip());
    } else if (hasMessage(old)) {
      ShowButtonMessage({});
    }
  });
  // A normal widget of the bar: a button's message covers it while shown.
  // A long folder's name is cut in the middle rather than at its end.
  restingStatus_ = new ElidedLabel(bar);
  restingStatus_->setTextFormat(Qt::PlainText);
  bar->addWidget(restingStatus_, 1);
}

void BoundWindow::ShowButtonMessage(const QString& message) {
  statusBar_->showMessage(message);
  // Hidden and shown here, not by the bar: the bar leaves it up when a
  // message comes before the window is shown.
  restingStatus_->setVisible(message.isEmpty());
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

void BoundWindow::keyPressEvent(QKeyEvent* event) {
  const auto press = [this](Equate equate) {
    auto* button = qobject_cast<QPushButton*>(Control(equate));
    if (button == nullptr || !button->isEnabled() || !button->isVisible()) return false;
    button->click();
    return true;
  };
  const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
  switch (plain ? event->key() : 0) {
    case Qt::Key_Enter:
    case Qt::Key_Return:
      if (definition_.defaultButton != 0 && press(definition_.defaultButton)) return;
      break;
    case Qt::Key_Escape:
      if (definition_.escapeButton != 0 && press(definition_.escapeButton)) return;
      if (definition_.escapeCloses) {
        close();
        return;
      }
      break;
    default: break;
  }
  QWidget::keyPressEvent(event);
}

bool BoundWindow::event(QEvent* event) {
  if (event->type() == QEvent::StatusTip && statusBar_ != nullptr) {
    ShowButtonMessage(static_cast<QStatusTipEvent*>(event)->tip());
    return true;
  }
  return QWidget::event(event);
}

}  // namespace fleetscan::rt
