/*
 * Holds the part read and the marks as percentages, clamped on entry, and turns them into pixels
 * only when painting, so a resized strip needs no recalculation. Changes only request a repaint,
 * which Qt merges with others pending.
 */
#include "runtime/gui/file_strip.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace fleetscan::rt {

FileStrip::FileStrip(QWidget* parent) : QWidget(parent) {}

void FileStrip::SetRead(double percent) {
  read_ = std::clamp(percent, 0.0, 100.0);
  update();
}

void FileStrip::AddMark(double percent) {
  // Marks stay in order of arrival, duplicates included, and each counts in Summary.
  marks_.push_back(std::clamp(percent, 0.0, 100.0));
  update();
}

QString FileStrip::Summary() const {
  const QString marked = marks_.size() == 1 ? tr("1 record marked") : tr("%1 records marked").arg(marks_.size());
  // Rounded down, so 99.7 reads as 99 and 100 appears only once everything is read.
  return tr("%1, %2% of the file read").arg(marked).arg(std::floor(read_));
}

void FileStrip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QPalette& colours = palette();
  // A one-pixel outline reaches one pixel past its rectangle's right and bottom, hence the smaller
  // rectangle.
  const QRect inside = rect().adjusted(0, 0, -1, -1);
  painter.fillRect(inside, colours.color(QPalette::Active, QPalette::Base));
  const int width = inside.width();
  const int readTo = static_cast<int>(std::lround(width * read_ / 100.0));
  // The part read in a light tint of the selection colour, the ticks in
  // the text colour: both readable on either.
  QColor read = colours.color(QPalette::Active, QPalette::Highlight);
  read.setAlpha(90);
  painter.fillRect(QRect(inside.left(), inside.top(), readTo, inside.height()), read);
  painter.setPen(colours.color(QPalette::Active, QPalette::Text));
  for (const double mark : marks_) {
    const int x = inside.left() + static_cast<int>(std::lround(width * mark / 100.0));
    painter.drawLine(x, inside.top(), x, inside.bottom());
  }
  painter.setPen(colours.color(QPalette::Active, QPalette::Mid));
  painter.drawRect(inside);
}

}  // namespace fleetscan::rt
