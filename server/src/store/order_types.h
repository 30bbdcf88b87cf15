#pragma once
// The rows the order, payment and kitchen stores return. Amounts are paise; text columns come as
// stored. The API writes their wire form (api/order_wire.h).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zelmora::store {

struct OrderLineRow {
  std::int64_t id = 0, order_id = 0, menu_item_id = 0, quantity = 0;
  std::optional<std::int64_t> variant_id;
  std::string item_name, variant_name, notes;
  std::int64_t unit_price = 0, total_price = 0;
  std::string addons_json;  // the stored list of the line's add-ons, as our own writes made it
};

struct OrderRow {
  std::int64_t id = 0, business_id = 0, location_id = 0, guest_count = 0;
  std::string order_number, order_type, customer_name, customer_phone, customer_email, status,
      payment_status, notes, delivery_address, business_date, received_at, created_at, updated_at,
      staff_name;
  std::string table_label;  // the table as the client shows it; "" when the order has none
  std::optional<std::int64_t> table_id, customer_id, staff_id;
  std::optional<std::string> kot_number, invoice_number;
  std::int64_t subtotal = 0, discount = 0, charge = 0, cgst = 0, sgst = 0, tax = 0, total = 0,
               paid = 0;
  std::vector<OrderLineRow> items;  // in the order they were taken
};

// The outlet's orders of a window, newest first. A store hands out one shared snapshot to every
// reader while the window's rows stay unchanged: the same pointer means the same rows.
struct OrderList {
  std::vector<OrderRow> orders;
};

// An invoice as an order's detail and a payment's answer show it.
struct OrderInvoiceRow {
  std::int64_t id = 0, order_id = 0, location_id = 0;
  std::string invoice_number, invoice_date, status, created_at;
  std::int64_t subtotal = 0, discount = 0, charge = 0, cgst = 0, sgst = 0, tax = 0, total = 0;
};

struct PaymentRow {
  std::int64_t id = 0, order_id = 0;
  std::int64_t invoice_id = 0;  // 0 until the payments cover the bill
  std::string method, status, transaction_reference, created_at, staff_name, card_last4;
  std::int64_t amount = 0, loyalty_points_redeemed = 0, loyalty_amount = 0;
  std::optional<std::int64_t> cash_tendered, change;
  std::optional<std::string> order_number;  // only where a list names it
};

struct TicketRow {
  std::int64_t id = 0, order_id = 0;
  std::string ticket_number, order_number, order_type, station_name, status, created_at;
  std::string table_label;  // the order's table number, "" for none
  std::string items_json;   // the stored list of the ticket's lines
};

struct OrderDetail {
  OrderRow order;
  std::vector<OrderInvoiceRow> invoices;  // newest first
  std::vector<PaymentRow> payments;       // newest first
  std::vector<TicketRow> tickets;         // oldest first
};

// A recorded payment: the invoice it issued when it settled the bill, and the order after it.
struct PaymentRecorded {
  PaymentRow payment;
  std::optional<OrderInvoiceRow> invoice;
  OrderRow order;
};

}  // namespace zelmora::store
