#include "services/http/http_family.h"

namespace zelmora::http {

bridge::Family http_family() { return bridge::Family{"http", {}}; }

}  // namespace zelmora::http
