/*
 * Builds and parses the one-line request; both directions hold the token to the same test, so what
 * one makes the other accepts.
 */
#include "shell/activation_request.h"

#include <QtGlobal>
#include <algorithm>

namespace fleetscan::shell {
namespace {

constexpr char kCommand[] = "FLEETSCAN-DEMO ACTIVATE";

bool IsUsableToken(const QByteArray& token) {
  // Without blanks or control characters, a token cannot end the line early.
  return !token.isEmpty() && token.size() <= kMaxActivationToken &&
         std::all_of(token.begin(), token.end(), [](char c) { return c > ' ' && c < '\x7f'; });
}

}  // namespace

QByteArray MakeActivationRequest(const QByteArray& token) {
  QByteArray line(kCommand);
  // At the longest 23 + 1 + 200 + 1 = 225 bytes, within kMaxActivationRequest.
  if (IsUsableToken(token)) line += ' ' + token;
  return line + '\n';
}

std::optional<QByteArray> ParseActivationRequest(const QByteArray& line) {
  if (!line.endsWith('\n')) return std::nullopt;
  const QByteArray body = line.chopped(1);
  if (body == kCommand) return QByteArray();
  const QByteArray prefix = QByteArray(kCommand) + ' ';
  if (!body.startsWith(prefix)) return std::nullopt;
  QByteArray token = body.mid(prefix.size());
  // Also refuses a command followed by a space and nothing more.
  if (!IsUsableToken(token)) return std::nullopt;
  return token;
}

QByteArray DesktopActivationToken() {
  QByteArray token = qgetenv("XDG_ACTIVATION_TOKEN");
  return token.isEmpty() ? qgetenv("DESKTOP_STARTUP_ID") : token;
}

}  // namespace fleetscan::shell
