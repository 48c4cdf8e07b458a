// A strip that stands for a file from its start (left) to its end (right):
// a tick where each record marked lies, and the part read so far shaded.
// Positions are percentages of the file, 0 to 100, as a gauge takes them.
// Read by assistive technology as a chart whose value says how many ticks
// there are and how much of the file has been read.
#ifndef FLEETSCAN_RUNTIME_GUI_FILE_STRIP_H_
#define FLEETSCAN_RUNTIME_GUI_FILE_STRIP_H_

#include <QString>
#include <QWidget>
#include <vector>

namespace fleetscan::rt {

class FileStrip : public QWidget {
  Q_OBJECT
 public:
  explicit FileStrip(QWidget* parent = nullptr);

  // Values outside 0 to 100 are held at the nearer end.
  void SetRead(double percent);
  void AddMark(double percent);

  double Read() const { return read_; }
  const std::vector<double>& Marks() const { return marks_; }
  // What the strip shows, in words.
  QString Summary() const;

 protected:
  // Drawn as enabled even while the window is held disabled during a scan,
  // which is when the shading moves.
  void paintEvent(QPaintEvent* event) override;

 private:
  double read_ = 0.0;
  std::vector<double> marks_;
};

}  // namespace fleetscan::rt

#endif  // FLEETSCAN_RUNTIME_GUI_FILE_STRIP_H_
