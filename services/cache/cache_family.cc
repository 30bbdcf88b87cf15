#include "services/cache/cache_family.h"

namespace zelmora::cache {

bridge::Family cache_family() { return bridge::Family{"cache", {}}; }

}  // namespace zelmora::cache
