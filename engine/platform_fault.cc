/*
 * Holds one process-wide armed fault, which InjectFault sets and Faulted uses up.
 */
#include "platform_fault.h"

namespace tessellog::platform {
namespace {

struct Fault {
  bool armed = false;
  FileOp op = FileOp::kOpen;
  int countdown = 0;
  int error_number = 0;
};
Fault fault;

}  // namespace

bool Faulted(FileOp op, int& error_number) {
  if (!fault.armed || fault.op != op) return false;
  // Only calls of the armed operation count down: with nth 3, two pass and the third fails,
  // disarming the fault.
  if (--fault.countdown > 0) return false;
  fault.armed = false;
  error_number = fault.error_number;
  return true;
}

void InjectFault(FileOp op, int nth, int error_number) {
  fault.armed = nth >= 1;
  fault.op = op;
  fault.countdown = nth;
  fault.error_number = error_number;
}

void ClearFault() {
  fault = Fault{};
}

bool FaultPending() {
  return fault.armed;
}

}  // namespace tessellog::platform
