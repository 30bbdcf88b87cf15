// Time-dependent rules through the real listener and application, in-process on loopback over a
// temporary SQLite file, with a fake clock in place of the system's.
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "server/src/app/app.h"
#include "server/src/crypto/secrets.h"
#include "server/src/store/demo_seed.h"
#include "server/src/store/migrations.h"
#include "server/src/store/stores.h"
#include "server/tests/fake_clock.h"
#include "server/tests/harness.h"

namespace zelmora::testing {
namespace {

constexpr std::int64_t kMinute = 60'000;
constexpr std::int64_t kTokenLifetime = 7 * 24 * 60 * kMinute;
// 2027-03-31T18:29:00Z: 23:59 on 31 March in India, the last minute of financial year 2026-27.
constexpr std::int64_t kLastMinuteOfYear = 1806517740000;

class ClockTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(crypto::init_crypto());
    tmp_ = new std::string(make_temp_dir());
    auto db = store::open_database("sqlite:" + *tmp_ + "/clock.db");
    ASSERT_TRUE(db.ok()) << db.error().message;
    db_ = db->release();
    ASSERT_TRUE(store::migrate(*db_).ok());
    clock_ = new FakeClock(kLastMinuteOfYear - 10 * kMinute);
    auto hash = crypto::hash_password("clock-secret-1");
    ASSERT_TRUE(hash.ok());
    store::AuthStore auth(*db_, *clock_);
    auto ws = auth.create_workspace({"clock", "Clock bistro", "clock@example.com", *hash});
    ASSERT_TRUE(ws.ok()) << ws.error().message;
    ASSERT_TRUE(store::DemoSeed(*db_, *clock_).run(ws->business_id).ok());
    stores_ = new store::Stores(*db_, *clock_);
    http::Config config;
    config.log_requests = false;
    app_ = new app::App(*stores_, *clock_, config);
    listener_ = new http::Listener("127.0.0.1", 0, config.max_body,
                                   [](const http::Request& r) { return app_->handle(r); });
    auto port = listener_->open();
    ASSERT_TRUE(port.ok()) << port.error().message;
    port_ = *port;
    thread_ = new std::thread([] { listener_->run(); });
  }

  static void TearDownTestSuite() {
    listener_->stop();
    thread_->join();
  }

  // A paid takeaway order at the clock's time; the number of its invoice.
  static std::string paid_order_invoice(const Session& s) {
    auto menu = s.get("/v2/menu");
    json item;
    for (const auto& c : menu.body["data"]["categories"]) {
      if (!c["items"].empty()) item = c["items"][0]["id"];
    }
    auto order = s.post("/v2/orders", {{"order_type", "takeaway"},
                                       {"items", {{{"menu_item_id", item}, {"unit_price", 100}}}}});
    EXPECT_EQ(order.status, 201) << order.text;
    auto paid = s.post("/v2/payments", {{"order_id", order.body["data"]["id"]},
                                        {"amount", order.body["data"]["total_amount"]},
                                        {"method", "cash"}});
    EXPECT_EQ(paid.status, 201) << paid.text;
    return paid.body["data"]["invoice"]["invoice_number"];
  }

  static inline std::string* tmp_;
  static inline store::Database* db_;
  static inline FakeClock* clock_;
  static inline store::Stores* stores_;
  static inline app::App* app_;
  static inline http::Listener* listener_;
  static inline std::thread* thread_;
  static inline unsigned short port_ = 0;
};

// Invoices are numbered per outlet and financial year; the year turns at midnight in India.
TEST_F(ClockTest, InvoiceNumbersRestartWhenTheFinancialYearTurns) {
  clock_->set(kLastMinuteOfYear);
  Session s = login(port_, "clock@example.com", "clock-secret-1");
  EXPECT_EQ(paid_order_invoice(s), "INV-2627-000001");
  clock_->advance(59'999);  // 23:59:59.999 IST
  EXPECT_EQ(paid_order_invoice(s), "INV-2627-000002");
  clock_->advance(1);  // 1 April 00:00 IST
  EXPECT_EQ(paid_order_invoice(s), "INV-2728-000001");
  EXPECT_EQ(paid_order_invoice(s), "INV-2728-000002");
}

// An order belongs to its outlet's business day (India, turning at 04:00) of the time it was
// taken: the till's time when it sends one, else the receipt time.
TEST_F(ClockTest, OrdersBelongToTheBusinessDayOfTheirTakenTime) {
  clock_->set(kLastMinuteOfYear + 31 * kMinute);  // 00:30 IST on 1 April
  Session s = login(port_, "clock@example.com", "clock-secret-1");
  auto day_of = [&](const json& extra) {
    json body = {{"order_type", "takeaway"},
                 {"items", {{{"menu_item_id", 6}, {"unit_price", 280}}}}};
    body.update(extra);
    auto r = s.post("/v2/orders", body);
    EXPECT_EQ(r.status, 201) << r.text;
    return r.body["data"]["business_date"].get<std::string>();
  };
  EXPECT_EQ(day_of(json::object()), "2027-03-31");
  clock_->set(kLastMinuteOfYear + 241 * kMinute);  // 04:00 IST
  EXPECT_EQ(day_of(json::object()), "2027-04-01");
  EXPECT_EQ(day_of({{"created_at", "2027-04-01T03:59:00+05:30"}}), "2027-03-31");
  EXPECT_EQ(day_of({{"created_at", "2027-03-31T22:30:00Z"}}), "2027-04-01");
}

TEST_F(ClockTest, ASessionEndsWhenItsTokenExpires) {
  clock_->set(kLastMinuteOfYear + 90 * kMinute);
  std::int64_t issued = clock_->now_ms();
  Session s = login(port_, "clock@example.com", "clock-secret-1");
  clock_->set(issued + kTokenLifetime - 1);
  EXPECT_EQ(s.get("/v2/orders").status, 200);
  clock_->set(issued + kTokenLifetime);
  auto late = s.get("/v2/orders");
  EXPECT_EQ(late.status, 401) << late.text;
  // A fresh login at that time is accepted again.
  EXPECT_EQ(login(port_, "clock@example.com", "clock-secret-1").get("/v2/orders").status, 200);
}

}  // namespace
}  // namespace zelmora::testing
