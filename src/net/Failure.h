#pragma once

#include <grpcpp/support/status.h>

#include "rtl/Exception.h"

namespace net {

// A failure of the family as the status a call ends with: its message, and
// its class named in the status's details, so that the client raises what
// the server raised.
grpc::Status failureStatus(grpc::StatusCode code, const rtl::Exception& failure);

// Whether the status carries a failure the server raised (failureStatus),
// rather than one of the transport's own.
bool isServerFailure(const grpc::Status& status);

// Whether the server refused the request because it was busy (at its limit of
// sessions, or out of a resource of the transport's), before running any of
// it: the same request may be sent again. A message over the size limit is
// no such refusal.
bool isBusy(const grpc::Status& status);

// Raises the failure of `status` (which is not OK): the class and message the
// server sent, and for a status of the transport's own rtl::EDatabaseError
// with a Spanish message saying what happened (the transport's English text
// is no message for a clerk).
[[noreturn]] void raiseFailure(const grpc::Status& status);

}  // namespace net
