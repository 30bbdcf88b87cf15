// Time-dependent rules through the real listener and application, in-process on loopback over a
// temporary SQLite file, with a fake clock in place of the system's.
#include <gtest/gtest.h>

#include <map>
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
constexpr std::int64_t kHour = 60 * kMinute;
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
    listener_ = new http::Listener("127.0.0.1", 0, http::ListenerOptions{},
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

// Credit notes have their own series per outlet and financial year, and count in the month in
// India they are issued in, whatever the month of the invoice they reduce.
TEST_F(ClockTest, CreditNoteNumbersRestartWhenTheFinancialYearTurns) {
  clock_->set(kLastMinuteOfYear + 30'000);  // 23:59:30 IST on 31 March
  Session s = login(port_, "clock@example.com", "clock-secret-1");
  auto paid_order = [&] {
    auto order = s.post("/v2/orders", {{"order_type", "takeaway"},
                                       {"items", {{{"menu_item_id", 6}, {"unit_price", 100}}}}});
    EXPECT_EQ(order.status, 201) << order.text;
    auto paid = s.post("/v2/payments", {{"order_id", order.body["data"]["id"]},
                                        {"amount", order.body["data"]["total_amount"]}});
    EXPECT_EQ(paid.status, 201) << paid.text;
    return order.body["data"]["id"].dump();
  };
  auto refund = [&](const std::string& id) {
    auto r = s.post("/v2/orders/" + id + "/refund", {{"reason", "Year end"}});
    EXPECT_EQ(r.status, 201) << r.text;
    return r.body["data"]["credit_note"]["credit_note_number"].get<std::string>();
  };
  std::string march = paid_order(), march_too = paid_order();
  EXPECT_EQ(refund(march), "CN-2627-000001");
  clock_->set(kLastMinuteOfYear + 60'000);  // 1 April 00:00 IST
  EXPECT_EQ(refund(march_too), "CN-2728-000001");
  EXPECT_EQ(refund(paid_order()), "CN-2728-000002");
  // March holds its invoices and its own note; April the two notes, one for a March invoice.
  auto march_report = s.get("/v2/tax/gstr1-report?period_month=2027-03").body["data"];
  auto april_report = s.get("/v2/tax/gstr1-report?period_month=2027-04").body["data"];
  EXPECT_EQ(march_report["credit_note_count"], 1);
  EXPECT_EQ(april_report["credit_note_count"], 2);
  EXPECT_EQ(april_report["documents_issued"][1]["from"], "CN-2728-000001");
  EXPECT_EQ(april_report["documents_issued"][1]["to"], "CN-2728-000002");
  // April's sales of 100 each less the two notes of 100 each.
  std::int64_t april_invoices = april_report["documents_issued"][0]["total"];
  EXPECT_EQ(april_report["gstr1_report"]["total_b2c_sales"], april_invoices * 100 - 200);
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

// A licence's status and an expense's latest date follow the outlet's calendar day in India:
// both turn at midnight IST, not UTC. The licence is valid through its expiry date and counts as
// expiring from 30 days before it.
TEST_F(ClockTest, LicenceStatusAndExpenseDatesTurnAtTheOutletsMidnight) {
  clock_->set(kLastMinuteOfYear);  // 23:59 IST on 31 March 2027
  Session s = login(port_, "clock@example.com", "clock-secret-1");
  std::map<std::string, std::string> ids;
  for (const char* expiry : {"2027-03-31", "2027-04-01", "2027-04-30", "2027-05-01"}) {
    auto r = s.post("/v2/compliance/documents", {{"doc_type", "Municipal Trade License"},
                                                 {"doc_number", std::string("TL-") + expiry},
                                                 {"expiry_date", expiry}});
    ASSERT_EQ(r.status, 201) << r.text;
    ids[expiry] = r.body["data"]["id"].dump();
  }
  auto status_of = [&](const std::string& expiry) {
    const json d = s.get("/v2/compliance/documents/" + ids[expiry]).body["data"];
    return d["status"].get<std::string>() + " / " + d["status_text"].get<std::string>();
  };
  EXPECT_EQ(status_of("2027-03-31"), "expiring_soon / Expires today");
  EXPECT_EQ(status_of("2027-04-01"), "expiring_soon / Expires in 1 day");
  EXPECT_EQ(status_of("2027-04-30"), "expiring_soon / Expires in 30 days");
  EXPECT_EQ(status_of("2027-05-01"), "valid / Valid");
  auto expense_on = [&](const char* date) {
    return s.post("/v2/finance/expenses", {{"amount", 100}, {"expense_date", date}}).status;
  };
  EXPECT_EQ(expense_on("2027-04-01"), 400);
  EXPECT_EQ(expense_on("2027-03-31"), 201);

  clock_->advance(kMinute);  // 00:00 IST on 1 April
  EXPECT_EQ(status_of("2027-03-31"), "expired / Expired");
  EXPECT_EQ(status_of("2027-04-01"), "expiring_soon / Expires today");
  EXPECT_EQ(status_of("2027-05-01"), "expiring_soon / Expires in 30 days");
  EXPECT_EQ(expense_on("2027-04-01"), 201);
  EXPECT_EQ(expense_on("2027-04-02"), 400);
}

// Tokens live 12 hours after their last use and at most 72 hours after their login (the
// defaults); a token in use is renewed without the client noticing.
TEST_F(ClockTest, ATokenRenewedByUseOutlivesItsIdleWindowButEndsAtTheAbsoluteLimit) {
  clock_->set(kLastMinuteOfYear + 90 * kMinute);
  const std::int64_t issued = clock_->now_ms();
  Session used = login(port_, "clock@example.com", "clock-secret-1");
  Session unused = login(port_, "clock@example.com", "clock-secret-1");

  clock_->set(issued + 12 * kHour - 1);
  EXPECT_EQ(used.get("/v2/orders").status, 200);
  clock_->set(issued + 12 * kHour);
  EXPECT_EQ(unused.get("/v2/orders").status, 401) << "an unused token outlived its idle window";
  EXPECT_EQ(used.get("/v2/orders").status, 200) << "use did not renew the token";

  // Used every 11 hours, it lives up to the absolute limit and not a moment longer.
  for (std::int64_t at = 23; at < 72; at += 11) {
    clock_->set(issued + at * kHour);
    ASSERT_EQ(used.get("/v2/orders").status, 200) << at << " hours after login";
  }
  clock_->set(issued + 72 * kHour - 1);
  EXPECT_EQ(used.get("/v2/orders").status, 200);
  clock_->set(issued + 72 * kHour);
  auto late = used.get("/v2/orders");
  EXPECT_EQ(late.status, 401) << late.text;
  EXPECT_TRUE(late.body["message"].is_string());
  // A fresh login at that time is accepted again, and its answer tells the idle expiry.
  auto fresh =
      http_call(port_, "POST", "/v2/auth/login",
                json{{"email", "clock@example.com"}, {"password", "clock-secret-1"}}.dump(),
                {{"Content-Type", "application/json"}});
  ASSERT_EQ(fresh.status, 200);
  EXPECT_EQ(fresh.body["data"]["expires_at"], domain::iso_time(clock_->now_ms() + 12 * kHour));
  // That login forgot every session that had ended: only its own is left.
  std::int64_t sessions = -1;
  ASSERT_TRUE(db_->transact(false,
                            [&](store::Connection& c) -> Status {
                              ZM_TRY(rows, c.query("SELECT COUNT(*) AS n FROM sessions"));
                              sessions = rows.i(0, "n");
                              return ok_status();
                            })
                  .ok());
  EXPECT_EQ(sessions, 1);
}

// Failed logins are kept in the database per e-mail and address: a lock-out lasts its window, and
// a later failure forgets every counter whose window has ended.
TEST_F(ClockTest, ALockOutEndsWithItsWindowAndOldFailuresAreForgotten) {
  clock_->set(kLastMinuteOfYear + 10 * 24 * kHour);
  auto try_login = [](const std::string& email, const std::string& password) {
    return http_call(port_, "POST", "/v2/auth/login",
                     json{{"email", email}, {"password", password}}.dump(),
                     {{"Content-Type", "application/json"}})
        .status;
  };
  for (int i = 0; i < 10; ++i) ASSERT_EQ(try_login("clock@example.com", "wrong"), 401);
  for (const char* ghost : {"ghost1@example.com", "ghost2@example.com"}) {
    ASSERT_EQ(try_login(ghost, "wrong"), 401);
  }
  EXPECT_EQ(try_login("clock@example.com", "clock-secret-1"), 429);
  clock_->advance(15 * kMinute - 1);
  EXPECT_EQ(try_login("clock@example.com", "clock-secret-1"), 429);
  clock_->advance(1);
  EXPECT_EQ(try_login("clock@example.com", "clock-secret-1"), 200);

  // The e-mails' counters and the address's older one go; the new failure's two remain.
  ASSERT_EQ(try_login("ghost3@example.com", "wrong"), 401);
  std::vector<std::pair<std::string, std::int64_t>> kept;
  ASSERT_TRUE(db_->transact(false,
                            [&](store::Connection& c) -> Status {
                              ZM_TRY(rows, c.query("SELECT limit_key, failures FROM login_failures "
                                                   "ORDER BY limit_key"));
                              for (std::size_t i = 0; i < rows.size(); ++i) {
                                kept.emplace_back(rows.s(i, "limit_key"), rows.i(i, "failures"));
                              }
                              return ok_status();
                            })
                  .ok());
  EXPECT_EQ(kept, (std::vector<std::pair<std::string, std::int64_t>>{
                      {"address:127.0.0.1", 1}, {"email:ghost3@example.com|127.0.0.1", 1}}));
}

// Five wrong PINs in a row lock a member for five minutes of the server's clock, not longer.
TEST_F(ClockTest, AMemberLockedOutByWrongPinsSignsInAgainAfterFiveMinutes) {
  Session device = login(port_, "clock@example.com", "clock-secret-1");
  auto made = device.post("/v2/staff", {{"name", "Lata"}, {"role", "cashier"}, {"pin", "5151"}});
  ASSERT_EQ(made.status, 201) << made.text;
  json sign_in = {{"staff_id", made.body["data"]["id"]}, {"pin", "0000"}};
  for (int i = 1; i <= 5; ++i) {
    EXPECT_EQ(device.post("/v2/auth/pin", sign_in).status, i < 5 ? 401 : 429) << i;
  }
  sign_in["pin"] = "5151";
  clock_->advance(5 * kMinute - 1000);
  EXPECT_EQ(device.post("/v2/auth/pin", sign_in).status, 429) << "still locked";
  clock_->advance(1000);
  auto back = device.post("/v2/auth/pin", sign_in);
  EXPECT_EQ(back.status, 200) << back.text;
  EXPECT_EQ(back.body["data"]["staff"]["name"], "Lata");
}

}  // namespace
}  // namespace zelmora::testing
