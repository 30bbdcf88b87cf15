#include "services/updater/updater_family.h"

namespace zelmora::updater {

bridge::Family updater_family() { return bridge::Family{"updater", {}}; }

}  // namespace zelmora::updater
