// The "http" command family: HTTP requests sent from the native side.
#pragma once

#include "host/bridge/command.h"

namespace zelmora::http {

bridge::Family http_family();

}  // namespace zelmora::http
