// The "http" command family: HTTP requests sent from the native side, with the response body
// streamed to the page in chunks and cancellation of both.
#pragma once

#include "host/contract/command.h"

namespace zelmora::http {

bridge::Family http_family();

}  // namespace zelmora::http
