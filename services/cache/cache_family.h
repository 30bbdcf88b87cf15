// The "cache" command family: a persistent key-value store in one JSON file.
#pragma once

#include "host/bridge/command.h"

namespace zelmora::cache {

bridge::Family cache_family();

}  // namespace zelmora::cache
