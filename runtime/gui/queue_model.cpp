/*
 * Presents a queue as a read-only table to Qt's views. Cell texts are read from the queue when a
 * view asks, but the row count is a copy that only Refresh updates, so Refresh has to follow a
 * change of the queue before the views can show it.
 */
#include "runtime/gui/queue_model.h"

#include "runtime/gui/latin1.h"
#include "runtime/core/texts.h"

namespace fleetscan::rt {
namespace {

Qt::Alignment AlignmentOf(windows::ListColumn::Align align) {
  switch (align) {
    case windows::ListColumn::Align::kCenter: return Qt::AlignHCenter | Qt::AlignVCenter;
    case windows::ListColumn::Align::kRight: return Qt::AlignRight | Qt::AlignVCenter;
    case windows::ListColumn::Align::kLeft: break;
  }
  return Qt::AlignLeft | Qt::AlignVCenter;
}

}  // namespace

QueueModel::QueueModel(const QueueView& queue, std::vector<windows::ListColumn> columns,
                       QObject* parent)
    : QAbstractTableModel(parent), queue_(queue), columns_(std::move(columns)) {}

void QueueModel::Refresh() {
  const int count = static_cast<int>(queue_.Count());
  // Going from 5 rows to 3 removes rows 3 and 4, then reports 0 to 2 as changed; going from 3 to 5
  // reports 0 to 2, then inserts 3 and 4. The rows that stay are all reported, as nothing here
  // tells which of them differ. The count changes between the begin and end calls, as Qt requires.
  if (count < rows_) {
    beginRemoveRows({}, count, rows_ - 1);
    rows_ = count;
    endRemoveRows();
  }
  // With no rows left the last index would be invalid, so nothing is reported.
  if (rows_ > 0) emit dataChanged(index(0, 0), index(rows_ - 1, columnCount() - 1));
  if (count > rows_) {
    beginInsertRows({}, rows_, count - 1);
    rows_ = count;
    endInsertRows();
  }
}

// Rows of a table have no children, so a valid parent answers 0.
int QueueModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int QueueModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QString QueueModel::FieldText(int row, std::size_t column) const {
  return FromLatin1(TrimTrailingBlanks(queue_.Field(static_cast<std::uint32_t>(row), column)));
}

QVariant QueueModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const auto column = static_cast<std::size_t>(index.column());
  if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
    return FieldText(index.row(), column);
  }
  // The column needs no range check: the table model's index() gives valid indexes only within
  // columnCount().
  if (role == Qt::TextAlignmentRole) return QVariant::fromValue(AlignmentOf(columns_[column].align));
  if (role == Qt::ToolTipRole) {
    // The whole row, so that what a column cuts short can be read.
    QStringList fields;
    for (std::size_t c = 0; c < columns_.size(); ++c) {
      fields << FieldText(index.row(), c);
    }
    return fields.join(QStringLiteral("  "));
  }
  return {};
}

QVariant QueueModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
  const windows::ListColumn& column = columns_[static_cast<std::size_t>(section)];
  if (role == Qt::DisplayRole) return FromLatin1(column.header);
  if (role == Qt::TextAlignmentRole) return QVariant::fromValue(AlignmentOf(column.align));
  return {};
}

}  // namespace fleetscan::rt
