// The "updater" command family: release feed check, download and install.
#pragma once

#include "host/contract/command.h"

namespace zelmora::updater {

bridge::Family updater_family();

}  // namespace zelmora::updater
