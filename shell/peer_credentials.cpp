/*
 * Compares the peer's user id, as the kernel reports it, with this process's effective one.
 */
#include "shell/peer_credentials.h"

#include <sys/socket.h>
#include <unistd.h>

namespace fleetscan::shell {

bool PeerIsSameUser(int fd) {
  if (fd < 0) return false;
  ucred peer{};
  socklen_t size = sizeof peer;
  // On failure peer.uid could stay 0, which would match root.
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || size != sizeof peer) return false;
  return peer.uid == geteuid();
}

}  // namespace fleetscan::shell
