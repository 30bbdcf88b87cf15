// An outlet's database as a server of schema version 3 left it, with its orders written the old
// way, upgraded by the real server binary on start: the orders taken before get their business
// day, ticket and invoice numbers and the amount paid, and the orders list, detail and payments
// work on them. Once over SQLite and once over PostgreSQL, whose date arithmetic differs.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "server/tests/harness.h"

namespace zelmora::testing {
namespace {

// "YYYY-MM-DD" of a UTC day.
std::string day_text(std::chrono::sys_days day) {
  // The conversion to a calendar date has no time zone in it, so the result is the UTC day. Ten
  // characters and the terminator fit the 16-byte buffer for a four-digit year.
  std::chrono::year_month_day ymd{day};
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
  return buf;
}

// Strips trailing newlines and spaces only, so that a single value printed by a database client
// compares equal to a plain string. Leading blanks stay, and an empty string comes back empty.
std::string trimmed(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

// The parameter names the store kind. What a case writes to disk by itself goes under its own
// temporary directory, so the SQLite runs start from no database at all.
class UpgradeTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override { tmp_ = make_temp_dir(); }
  void TearDown() override { run_command({"rm", "-rf", tmp_}); }

  // Runs SQL with the database's own command-line client; its output in `out`.
  int sql(const std::string& url, const std::string& statements, std::string* out = nullptr) {
    // The seven characters dropped are "sqlite:", since sqlite3 takes a bare file path; psql below
    // takes the whole URL.
    if (url.rfind("sqlite:", 0) == 0) {
      // Stopping at the first failed statement, here and with ON_ERROR_STOP below, is what lets a
      // caller trust a zero result for a script of many statements.
      return run_command({"sqlite3", "-bail", url.substr(7), statements}, out);
    }
    return run_command({"psql", "-q", "-tA", "-v", "ON_ERROR_STOP=1", url, "-c", statements}, out);
  }

  // A password hash the server accepts for "upgrade-secret-1", made by the server itself.
  std::string password_hash() {
    const std::string donor = "sqlite:" + tmp_ + "/donor.db", pw = tmp_ + "/pw";
    // The temporary stream is destroyed at the end of this statement, so the password is flushed
    // and the file closed before the server reads it.
    std::ofstream(pw) << "upgrade-secret-1\n";
    EXPECT_EQ(run_command({server_binary(), "init", "--db", donor, "--workspace", "donor",
                           "--business-name", "Donor", "--admin-email", "donor@example.com",
                           "--admin-password-file", pw}),
              0);
    std::string hash;
    // No WHERE clause: this relies on the donor database holding a single user, the administrator
    // just made by init.
    EXPECT_EQ(sql(donor, "SELECT password_hash FROM users", &hash), 0);
    return trimmed(hash);
  }

  std::string tmp_;
};

TEST_P(UpgradeTest, OrdersTakenBeforeGetTheirBusinessDayNumbersAndAmountPaid) {
  // Declared before the server so that it is destroyed after it: the cluster outlives the process
  // connected to it. It stays null for SQLite.
  std::unique_ptr<PostgresCluster> pg;
  std::string url = "sqlite:" + tmp_ + "/old.db";
  if (GetParam() == "postgres") {
    pg = std::make_unique<PostgresCluster>();
    ASSERT_TRUE(pg->ok()) << "could not start PostgreSQL";
    url = pg->create_database("zelmora_upgrade");
  }
  const std::string hash = password_hash();
  // Checked before use because the text is spliced into an INSERT below; an error message or an
  // empty result would otherwise surface only later, as a failed login.
  ASSERT_EQ(hash.rfind("$argon2", 0), 0u) << hash;
  // Stopping at version 3 gives the old schema, into which the rows are then written by hand,
  // since a current server would fill in the very values under test.
  ASSERT_EQ(run_command({server_binary(), "migrate", "--db", url, "--up-to-version", "3"}), 0);
  std::string versions;
  ASSERT_EQ(sql(url, "SELECT MAX(version) FROM schema_migrations", &versions), 0);
  ASSERT_EQ(trimmed(versions), "3");

  // Two days ago (UTC), at three times around the outlet's day in India (cut-off 04:00 IST):
  // 18:29Z is 23:59 IST, 20:00Z is 01:30 IST next morning (still the same business day), and
  // 22:30Z is 04:00 IST, the first minute of the next business day.
  const auto day = std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now()) -
                   std::chrono::days(2);
  const std::string d = day_text(day), next = day_text(day + std::chrono::days(1));
  // Builds two statements: the order, then its one item, which finds the order's id by its number.
  // Order numbers must therefore be unique in the script. The fixed business and location ids of 1
  // hold because the database is fresh.
  auto order = [&](const std::string& number, const std::string& status, const std::string& payment,
                   int subtotal, const std::string& at) {
    // For a subtotal of 50000 paise each half is 1250, the tax 2500 and the total 52500. The
    // subtotals used are multiples of 40, so the integer division loses nothing.
    const int half_tax = subtotal / 40;  // 2.5 % each
    const std::string n = std::to_string(subtotal), h = std::to_string(half_tax),
                      tax = std::to_string(2 * half_tax),
                      total = std::to_string(subtotal + 2 * half_tax);
    return "INSERT INTO orders (business_id, location_id, order_number, order_type, table_id, "
           "customer_name, customer_phone, customer_email, guest_count, status, subtotal_paise, "
           "discount_paise, charge_paise, cgst_paise, sgst_paise, tax_paise, total_paise, "
           "payment_status, notes, delivery_address, cancel_reason, created_at, updated_at) "
           "VALUES (1, 1, '" +
           number + "', 'takeaway', NULL, 'Old Guest', '', '', 2, '" + status + "', " + n +
           ", 0, 0, " + h + ", " + h + ", " + tax + ", " + total + ", '" + payment +
           "', '', '', '', '" + at + "', '" + at +
           "');"
           "INSERT INTO order_items (order_id, business_id, menu_item_id, variant_id, item_name, "
           "variant_name, quantity, unit_price_paise, total_price_paise, notes, addons_json, "
           "status) SELECT id, 1, 1, NULL, 'Dal Makhani', '', 1, " +
           n + ", " + n + ", '', '[]', 'pending' FROM orders WHERE order_number = '" + number +
           "';";
  };
  // Copies id and time from the order, so the order must be inserted first; an unknown number
  // would insert no row and raise no error.
  auto ticket = [](const std::string& number, const std::string& kot, const std::string& status) {
    return "INSERT INTO kitchen_tickets (business_id, location_id, order_id, ticket_number, "
           "station_name, status, items_json, created_at) SELECT 1, 1, id, '" +
           kot + "', 'Main Kitchen', '" + status +
           "', '[]', created_at FROM orders WHERE order_number = '" + number + "';";
  };
  // The sequence matters: business, location and user come first, then orders, then the tickets
  // that select from them, then the invoice, and last the payment, which joins order and invoice.
  const std::string old_rows =
      "INSERT INTO businesses (slug, name, legal_name, email, phone, created_at) VALUES ('old', "
      "'Old Dhaba', 'Old Dhaba', 'old@example.com', '', '2026-01-01T00:00:00.000Z');"
      "INSERT INTO locations (business_id, name, code, address_line1, city, state, country, "
      "postal_code, currency, tax_jurisdiction) VALUES (1, 'Main Outlet', 'MAIN', '', '', '', "
      "'India', '', 'INR', 'IN_GST');"
      "INSERT INTO users (business_id, email, password_hash, first_name, last_name, role, "
      "created_at) VALUES (1, 'old@example.com', '" +
      hash + "', 'Admin', '', 'Administrator / Owner', '2026-01-01T00:00:00.000Z');" +
      order("ORD-000001", "completed", "paid", 100000, d + "T20:00:00.000Z") +
      order("ORD-000002", "placed", "unpaid", 50000, d + "T22:30:00.000Z") +
      order("ORD-000003", "cancelled", "unpaid", 20000, d + "T18:29:00.000Z") +
      ticket("ORD-000001", "KOT-000001", "completed") + ticket("ORD-000002", "KOT-000002", "new") +
      // A reprinted ticket: the order keeps its first number.
      ticket("ORD-000003", "KOT-000004", "cancelled") +
      ticket("ORD-000003", "KOT-000003", "cancelled") +
      "INSERT INTO invoices (business_id, location_id, order_id, invoice_number, invoice_date, "
      "subtotal_paise, discount_paise, charge_paise, cgst_paise, sgst_paise, tax_paise, "
      "total_paise, status, created_at) SELECT 1, 1, id, 'INV/OLD/0001', created_at, 100000, 0, "
      "0, 2500, 2500, 5000, 105000, 'paid', created_at FROM orders WHERE order_number = "
      "'ORD-000001';"
      "INSERT INTO payments (business_id, location_id, order_id, invoice_id, method, "
      "amount_paise, status, transaction_reference, card_last4, cash_tendered_paise, "
      "change_paise, created_at) SELECT 1, 1, o.id, i.id, 'cash', 105000, 'completed', '', '', "
      "NULL, NULL, o.created_at FROM orders o JOIN invoices i ON i.order_id = o.id WHERE "
      "o.order_number = 'ORD-000001';";
  ASSERT_EQ(sql(url, old_rows), 0);

  // The server upgrades the database as it starts.
  ServerProcess server(url);
  // Logging in with the password behind the copied hash also shows that the old user still works
  // after the upgrade.
  Session s = login(server.port(), "old@example.com", "upgrade-secret-1");
  auto listed = s.get("/v2/orders");
  ASSERT_EQ(listed.status, 200) << listed.text;
  json by_number = json::object();
  // Keyed by number so that the checks don't depend on the order in which the list returns them.
  for (const auto& o : listed.body["data"]) by_number[o["order_number"].get<std::string>()] = o;
  // Fatal, because looking up an absent number below would yield a null value with no fields to
  // compare.
  ASSERT_EQ(by_number.size(), 3u) << listed.text;

  struct Expected {
    const char* number;
    std::string business_date, taken;
    const char* kot;
    // Held as JSON so that one column can expect either a string or null, for an order without an
    // invoice.
    json invoice;
    double amount_due;
  };
  // Amounts due are in rupees: 52500 paise unpaid gives 525, and the cancelled order's 20000 + 2 *
  // 500 gives 210. ORD-000001 has its full 105000 paid, leaving 0. KOT-000003 was inserted after
  // KOT-000004 with the same time, so insertion order cannot be what picks it.
  const Expected expected[] = {
      {"ORD-000001", d, d + "T20:00:00.000Z", "KOT-000001", "INV/OLD/0001", 0},
      {"ORD-000002", next, d + "T22:30:00.000Z", "KOT-000002", nullptr, 525},
      {"ORD-000003", d, d + "T18:29:00.000Z", "KOT-000003", nullptr, 210},
  };
  for (const auto& e : expected) {
    const json& o = by_number[e.number];
    EXPECT_EQ(o["business_date"], e.business_date) << e.number;
    EXPECT_EQ(o["received_at"], e.taken) << e.number;
    EXPECT_EQ(o["kot_number"], e.kot) << e.number;
    EXPECT_EQ(o["invoice_number"], e.invoice) << e.number;
    EXPECT_DOUBLE_EQ(o["amount_due"].get<double>(), e.amount_due) << e.number;
  }

  // The old orders read and take payments as new ones do.
  const json paid = by_number["ORD-000001"];
  auto detail = s.get("/v2/orders/" + paid["id"].dump());
  ASSERT_EQ(detail.status, 200) << detail.text;
  EXPECT_EQ(detail.body["data"]["order"]["payments"].size(), 1u) << detail.text;
  EXPECT_EQ(detail.body["data"]["order"]["kitchen_tickets"][0]["ticket_number"], "KOT-000001");
  const json open = by_number["ORD-000002"];
  // Pays exactly the 525 due, with more cash handed over than the amount, so the order should end
  // fully paid.
  auto pay = s.post(
      "/v2/payments",
      {{"order_id", open["id"]}, {"method", "cash"}, {"amount", 525}, {"cash_tendered", 600}});
  ASSERT_EQ(pay.status, 201) << pay.text;
  // Taken by value: the response is a temporary, and a reference into its body would dangle after
  // this statement.
  auto after = s.get("/v2/orders/" + open["id"].dump()).body["data"]["order"];
  EXPECT_EQ(after["payment_status"], "paid") << after.dump();
  EXPECT_DOUBLE_EQ(after["amount_due"].get<double>(), 0);
  EXPECT_NE(after["invoice_number"], nullptr);
  // The number given on payment must not repeat the one carried over from the old database.
  EXPECT_NE(after["invoice_number"], "INV/OLD/0001");
  // Nothing is due on this order, so even one more rupee is refused as a conflict.
  EXPECT_EQ(
      s.post("/v2/payments", {{"order_id", paid["id"]}, {"method", "cash"}, {"amount", 1}}).status,
      409);
}

// The parameter doubles as the test name's suffix, so it must be made of letters, digits or
// underscores. The test compares it with "postgres"; another value would run on SQLite.
INSTANTIATE_TEST_SUITE_P(Stores, UpgradeTest, ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace zelmora::testing
