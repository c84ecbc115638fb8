/*
 * Turns SIGTERM, SIGINT and SIGHUP into bytes on a socket pair: the handler writes one byte to the
 * second end, while the event loop watches the first end and takes one byte per request.
 */
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>

#include "platform/termination.h"

namespace tessellog::platform {
namespace {

int request_socket[2] = {-1, -1};

// Only what a signal handler may do: write one byte.
void OnTerminationSignal(int) {
  const char byte = 1;
  [[maybe_unused]] const ssize_t ignored = ::write(request_socket[1], &byte, 1);
}

}  // namespace

FileHandle WatchTerminationRequests() {
  // The pair must exist before sigaction installs the handler, which writes to request_socket[1].
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, request_socket) != 0) return kNoFile;
  struct sigaction action = {};
  action.sa_handler = OnTerminationSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal_number, &action, nullptr);
  return request_socket[0];
}

void TakeTerminationRequest(FileHandle requests) {
  char byte;
  [[maybe_unused]] const ssize_t ignored = ::read(requests, &byte, 1);
}

}  // namespace tessellog::platform
