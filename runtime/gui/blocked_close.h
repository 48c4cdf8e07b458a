// The window manager's close of the frame while a procedure's window is
// open. Qt drops a close request for a window that a modal one blocks, so
// the frame's close box would do nothing without a word; this filter hands
// it to the frame as its own close box would. X11 only, where the program
// runs on an X display. Internal to the runtime.
#ifndef FLEETSCAN_RUNTIME_GUI_BLOCKED_CLOSE_H_
#define FLEETSCAN_RUNTIME_GUI_BLOCKED_CLOSE_H_

#include <QAbstractNativeEventFilter>
#include <QByteArray>

#include <cstdint>
#include <memory>

namespace fleetscan::rt {

class BlockedCloseFilter final : public QAbstractNativeEventFilter {
 public:
  // The atoms the display gives WM_PROTOCOLS and WM_DELETE_WINDOW.
  BlockedCloseFilter(std::uint32_t protocolsAtom, std::uint32_t deleteWindowAtom);

  // One for the program's X display, or none where it runs on another
  // platform (Wayland, offscreen), whose closes this does not concern.
  static std::unique_ptr<BlockedCloseFilter> ForThisDisplay();

  // Takes a WM_DELETE_WINDOW message for a frame while a procedure's window
  // is the active modal one: the frame is asked to close (CloseRequested)
  // and Qt sees nothing more of it. Every other event goes on untouched.
  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

 private:
  std::uint32_t protocolsAtom_;
  std::uint32_t deleteWindowAtom_;
};

}  // namespace fleetscan::rt

#endif  // FLEETSCAN_RUNTIME_GUI_BLOCKED_CLOSE_H_
