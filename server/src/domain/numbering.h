#pragma once
// Document numbers: invoices are numbered per outlet and Indian financial year (April to March).
#include <cstdint>
#include <ctime>
#include <string>

#include "server/src/domain/result.h"

namespace zelmora::domain {

// "2526" for any moment from 1 April 2025 00:00 to 31 March 2026 23:59:59 India Standard Time
// (UTC+05:30), given in seconds since the Unix epoch.
std::string financial_year(std::time_t when);

// "INV-2526-000042": letters, digits and "-", at most 16 characters; an error past that.
Result<std::string> invoice_number(const std::string& fy, std::int64_t sequence);

std::string order_number(std::int64_t id);  // "ORD-000042"
// The outlet's kitchen ticket of that sequence: "KOT-0042", wider past 9999.
std::string ticket_number(std::int64_t sequence);
std::string table_label(std::int64_t id);  // "T-04", "T-123"

// True for at most 16 characters, each a letter, a digit, "-" or "/".
bool is_valid_invoice_number(const std::string& s);

}  // namespace zelmora::domain
