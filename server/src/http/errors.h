#pragma once
// The one mapping of error kinds to HTTP statuses.
#include "server/src/domain/result.h"

namespace zelmora::http {

int status_of(ErrorKind kind);

}  // namespace zelmora::http
