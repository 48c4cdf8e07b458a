#include "runtime/gui/blocked_close.h"

#include <xcb/xcb.h>

#include <QApplication>
#include <QGuiApplication>
#include <QWidget>

#include <cstdlib>
#include <cstring>

#include "runtime/gui/bound_window.h"

namespace fleetscan::rt {

namespace {

// The atom of `name` on `connection`, or 0 when the display gives none.
std::uint32_t AtomOf(xcb_connection_t* connection, const char* name) {
  const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
  if (reply == nullptr) return 0;
  const std::uint32_t atom = reply->atom;
  std::free(reply);  // xcb's replies are malloc'd by it
  return atom;
}

}  // namespace

BlockedCloseFilter::BlockedCloseFilter(std::uint32_t protocolsAtom, std::uint32_t deleteWindowAtom)
    : protocolsAtom_(protocolsAtom), deleteWindowAtom_(deleteWindowAtom) {}

std::unique_ptr<BlockedCloseFilter> BlockedCloseFilter::ForThisDisplay() {
  auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  if (x11 == nullptr || x11->connection() == nullptr) return nullptr;
  const std::uint32_t protocols = AtomOf(x11->connection(), "WM_PROTOCOLS");
  const std::uint32_t deleteWindow = AtomOf(x11->connection(), "WM_DELETE_WINDOW");
  if (protocols == 0 || deleteWindow == 0) return nullptr;
  return std::make_unique<BlockedCloseFilter>(protocols, deleteWindow);
}

bool BlockedCloseFilter::nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) {
  if (eventType != "xcb_generic_event_t") return false;
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE) return false;
  const auto* client = static_cast<const xcb_client_message_event_t*>(message);
  if (client->format != 32 || client->type != protocolsAtom_ || client->data.data32[0] != deleteWindowAtom_) {
    return false;
  }
  QWidget* widget = QWidget::find(static_cast<WId>(client->window));
  auto* frame = widget != nullptr ? qobject_cast<BoundWindow*>(widget->window()) : nullptr;
  if (frame == nullptr || frame->Definition().bindKind != windows::BindKind::kFrame) return false;
  // Only while a procedure's window blocks the frame: a message box keeps
  // its own say, and an unblocked frame gets the close from Qt as ever.
  auto* modal = qobject_cast<BoundWindow*>(QApplication::activeModalWidget());
  if (modal == nullptr || modal == frame) return false;
  emit frame->CloseRequested();
  if (result != nullptr) *result = 0;
  return true;
}

}  // namespace fleetscan::rt
