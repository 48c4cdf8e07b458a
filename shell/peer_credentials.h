// Who is at the other end of a local socket.
#ifndef FLEETSCAN_SHELL_PEER_CREDENTIALS_H_
#define FLEETSCAN_SHELL_PEER_CREDENTIALS_H_

namespace fleetscan::shell {

// True when the process at the other end of the connected local socket `fd`
// runs as this process's own user (SO_PEERCRED); false when it does not or
// the system cannot tell.
bool PeerIsSameUser(int fd);

}  // namespace fleetscan::shell

#endif  // FLEETSCAN_SHELL_PEER_CREDENTIALS_H_
