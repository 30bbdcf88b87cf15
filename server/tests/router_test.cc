// The router's choice of route: the first route added that matches wins, whichever index bucket
// holds it, and a path that exists under another method is told apart from an unknown one.
#include "server/src/http/router.h"

#include <gtest/gtest.h>

namespace zelmora::http {
namespace {

struct Case {
  const char* method;
  const char* path;
  const char* route;  // the pattern chosen, or "" for none
  bool path_known;
  std::vector<std::int64_t> ids;
};

class RouterTest : public testing::TestWithParam<Case> {
 protected:
  static Router make() {
    Router r;
    auto none = [](Context&) -> Result<Reply> { return Reply{}; };
    r.add("GET", "/v2/orders", none);
    r.add("GET", "/v2/orders/{id}", none);
    r.add("GET", "/v2/orders/summary", none);  // a word never matches {id}
    r.add("POST", "/v2/orders/{id}/refund", none);
    r.add("GET", "/v2/{id}/open", none);  // an {id} in the first two segments
    r.add("GET", "/v2/menu/open", none);
    r.add("GET", "/healthz", none, false);
    return r;
  }
};

TEST_P(RouterTest, ChoosesTheFirstMatchingRoute) {
  static const Router router = make();
  const Case& c = GetParam();
  std::vector<std::int64_t> ids;
  bool known = true;
  const Route* r = router.match(c.method, c.path, ids, known);
  EXPECT_EQ(r ? r->pattern : std::string(), c.route);
  EXPECT_EQ(known, c.path_known);
  if (r) {
    EXPECT_EQ(ids, c.ids);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Paths, RouterTest,
    testing::Values(Case{"GET", "/healthz", "/healthz", true, {}},
                    Case{"GET", "/v2/orders", "/v2/orders", true, {}},
                    Case{"GET", "//v2//orders/", "/v2/orders", true, {}},
                    Case{"GET", "/v2/orders/42", "/v2/orders/{id}", true, {42}},
                    Case{"GET", "/v2/orders/summary", "/v2/orders/summary", true, {}},
                    Case{"POST", "/v2/orders/7/refund", "/v2/orders/{id}/refund", true, {7}},
                    Case{"GET", "/v2/orders/7/refund", "", true, {}},  // 405, not 404
                    Case{"GET", "/v2/orders/0", "", false, {}},
                    Case{"GET", "/v2/orders/0x10", "", false, {}},
                    Case{"GET", "/v2/9/open", "/v2/{id}/open", true, {9}},
                    Case{"GET", "/v2/menu/open", "/v2/menu/open", true, {}},
                    Case{"DELETE", "/v2/menu/open", "", true, {}},
                    Case{"GET", "/v2/nothing", "", false, {}}, Case{"GET", "/", "", false, {}}),
    [](const testing::TestParamInfo<Case>& info) { return "Case" + std::to_string(info.index); });

}  // namespace
}  // namespace zelmora::http
