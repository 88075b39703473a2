// Going resident: register with the host terminal program over its socket; on success the
// started process ends at once and a detached child keeps the socket and the viewer's state
// and serves the host's entry calls until the host closes the connection.
#include "viewer/remote/resident.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include "common/host_socket.h"
#include "viewer/remote/host_interface.h"
#include "viewer/remote/host_socket_link.h"
#include "viewer/remote/remote_dialogue.h"

namespace hop {
namespace {

// The child leaves the terminal and the caller's pipes: no output can reach them any more.
void Detach() {
  setsid();
  signal(SIGPIPE, SIG_IGN);
  int null = open("/dev/null", O_RDWR);
  if (null >= 0) {
    for (int fd = 0; fd <= 2; ++fd) dup2(null, fd);
    if (null > 2) close(null);
  }
}

}  // namespace

bool TryGoResident(Viewer& v) {
  int fd = ConnectHostSocket(HostSocketPathFromEnvironment());
  if (fd < 0) return false;

  SocketHostLink link(fd);
  HostInterface iface(link, static_cast<uint16_t>(getpid() & 0xFFFF));
  RemoteDialogue dialogue(iface.SessionEndFlag);
  bool registered = iface.RegisterWithHost(
      [&] { StartRemoteSession(v, dialogue); },
      [&](const std::string& line) { HandleRemoteLine(v, dialogue, line); }, nullptr, nullptr);
  if (!registered) {
    close(fd);
    return false;
  }
  pid_t child = fork();
  if (child < 0) {
    // No process can stay resident: the host sees the connection close.
    close(fd);
    return false;
  }
  if (child > 0) {
    close(fd);
    return true;
  }
  Detach();
  v.out.set_host(&iface);
  ServeHostEntries(link, iface);
  v.out.set_host(nullptr);
  close(fd);
  return true;
}

}  // namespace hop
