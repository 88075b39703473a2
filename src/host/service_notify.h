// The readiness message of a notify service: a service manager that started hophost learns
// that its sockets listen, so that a viewer started after it finds it.
#pragma once

namespace hop {

// Sends "READY=1" to the datagram socket named by $NOTIFY_SOCKET (a path, or "@name" for an
// abstract one); nothing when the variable is unset. Errors are ignored: the service manager
// then reports the missing message itself.
void NotifyServiceReady();

}  // namespace hop
