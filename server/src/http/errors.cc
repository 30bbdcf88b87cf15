/*
 * Turns a domain error kind into the HTTP status of its answer through one switch without shared
 * state.
 */
#include "server/src/http/errors.h"

namespace zelmora::http {

int status_of(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::kInvalid:
      return 400;
    case ErrorKind::kUnauthorized:
      return 401;
    case ErrorKind::kForbidden:
      return 403;
    case ErrorKind::kNotFound:
      return 404;
    case ErrorKind::kConflict:
      return 409;
    case ErrorKind::kTooLarge:
      return 413;
    case ErrorKind::kUnsupported:
      return 415;
    case ErrorKind::kRateLimited:
      return 429;
    case ErrorKind::kUnavailable:
      return 503;
    // Leaves the switch for the 500 below, which also answers a value outside the enumerators.
    case ErrorKind::kInternal:
      break;
  }
  return 500;
}

}  // namespace zelmora::http
