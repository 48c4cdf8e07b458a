// The rows of a queue as a table for a list box: one row per entry, one
// column per field of the list's format. The model reads the queue only when
// told to refresh, as a list box shows its queue when redisplayed. A row's
// tooltip is the whole row, each field without its padding.
#ifndef FLEETSCAN_RUNTIME_GUI_QUEUE_MODEL_H_
#define FLEETSCAN_RUNTIME_GUI_QUEUE_MODEL_H_

#include <QAbstractTableModel>
#include <vector>

#include "runtime/core/queue.h"
#include "windows/list_format.h"

namespace fleetscan::rt {

class QueueModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  QueueModel(const QueueView& queue, std::vector<windows::ListColumn> columns, QObject* parent);

  // Takes in the queue's current entries; a selected row stays selected.
  void Refresh();

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  // A field of a row as shown, without its padding.
  QString FieldText(int row, std::size_t column) const;

  const QueueView& queue_;
  std::vector<windows::ListColumn> columns_;
  int rows_ = 0;  // the entries taken in at the last refresh
};

}  // namespace fleetscan::rt

#endif  // FLEETSCAN_RUNTIME_GUI_QUEUE_MODEL_H_
