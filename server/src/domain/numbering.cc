/*
 * Builds the printed numbers of invoices, orders, tickets and tables from a prefix and a
 * zero-padded sequence. Only invoice_number checks its result, through is_valid_invoice_number,
 * and can fail.
 */
#include "server/src/domain/numbering.h"

#include <cctype>
#include <cstdio>

namespace zelmora::domain {

namespace {
// The width is a minimum, so larger numbers grow instead of losing digits.
std::string padded(const char* prefix, std::int64_t n, int width) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%s%0*lld", prefix, width, static_cast<long long>(n));
  return buf;
}
}  // namespace

std::string financial_year(std::time_t when) {
  constexpr std::time_t kIstOffset = 5 * 3600 + 30 * 60;  // India keeps no daylight saving
  // Shifting first lets gmtime_r yield Indian calendar fields whatever the server's time zone.
  std::time_t local = when + kIstOffset;
  std::tm tm{};
  gmtime_r(&local, &tm);
  int year = tm.tm_year + 1900;
  // February 2026 has tm_mon 1, so the year starts in 2025 and gives "2526".
  int start = tm.tm_mon >= 3 ? year : year - 1;  // tm_mon 3 is April
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d%02d", start % 100, (start + 1) % 100);
  return buf;
}

bool is_valid_invoice_number(const std::string& s) {
  if (s.empty() || s.size() > 16) return false;
  for (unsigned char c : s) {
    if (!std::isalnum(c) && c != '-' && c != '/') return false;
  }
  return true;
}

Result<std::string> invoice_number(const std::string& fy, std::int64_t sequence) {
  if (sequence < 1) return Error::internal("Invoice sequence must start at 1");
  std::string n = padded(("INV-" + fy + "-").c_str(), sequence, 6);
  // "INV-2526-" takes 9 of the 16 characters, so 9999999 is the last sequence that fits.
  if (!is_valid_invoice_number(n)) {
    return Error::conflict("Invoice numbers for this outlet and financial year are exhausted");
  }
  return n;
}

std::string order_number(std::int64_t id) { return padded("ORD-", id, 6); }
std::string ticket_number(std::int64_t sequence) { return padded("KOT-", sequence, 4); }
std::string table_label(std::int64_t id) { return padded("T-", id, 2); }

}  // namespace zelmora::domain
