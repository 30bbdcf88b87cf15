/*
 * Turns stored order, invoice, payment and kitchen ticket rows into JSON answers. Orders and
 * tickets are written straight into a string through JsonWriter, while invoices and payments are
 * built as trees and, for the order detail, dumped into that string. The single order, the detail
 * and the list share write_order_head, which leaves its object open so that each caller can add
 * members and must then close it. Trees that need an order get it by parsing the written text
 * back. OrderListAnswers keeps the last list text per outlet and window, guarded by a mutex.
 */
#include "server/src/api/order_wire.h"

#include <algorithm>

#include "server/src/domain/money.h"
#include "server/src/domain/order_rules.h"
#include "server/src/wire/json_writer.h"

namespace zelmora::api {

namespace {

using domain::from_paise;
using wire::JsonWriter;

// An optional cell: its value, or null.
template <typename T>
void put_or_null(JsonWriter& w, std::string_view key, const std::optional<T>& v) {
  // The key is written before the test, so the member stays in the answer as null instead of
  // disappearing when the cell is empty.
  w.key(key);
  if (v) {
    w.value(*v);
  } else {
    w.null();
  }
}

// Stored JSON text that our own writes produced; anything unreadable reads as [].
void put_stored_list(JsonWriter& w, std::string_view key, std::string_view stored) {
  w.key(key);
  if (stored == "[]" || stored.empty()) {
    w.raw("[]");
    return;
  }
  // With exceptions off, a failed parse yields a discarded value that is not an array, so broken
  // text and a stored object such as {"a":1} both become []. Dumping the parsed tree, not the
  // stored text, keeps the surrounding document well formed.
  json parsed = json::parse(stored, nullptr, false);
  w.raw(parsed.is_array() ? parsed.dump() : "[]");
}

// Writes one order line. The status is handed in because it follows from the order and not from
// the line's row.
void write_line(JsonWriter& w, const store::OrderLineRow& l, std::string_view line_state) {
  w.begin_object();
  w.field("id", l.id);
  w.field("order_id", l.order_id);
  w.field("menu_item_id", l.menu_item_id);
  put_or_null(w, "variant_id", l.variant_id);
  w.field("item_name", l.item_name);
  w.field("variant_name", l.variant_name);
  w.field("quantity", l.quantity);
  w.field("unit_price", from_paise(l.unit_price));
  w.field("total_price", from_paise(l.total_price));
  w.field("notes", l.notes);
  put_stored_list(w, "addons", l.addons_json);
  w.field("status", line_state);
  w.end_object();
}

// The order's members up to and including its "items"; the caller closes the object (after
// adding members of its own).
void write_order_head(JsonWriter& w, const store::OrderRow& o) {
  // These four amounts each go out under two names below; converting them once keeps the two
  // members equal.
  double discount = from_paise(o.discount);
  double charge = from_paise(o.charge);
  double tax = from_paise(o.tax);
  double total = from_paise(o.total);
  w.begin_object();
  w.field("id", o.id);
  w.field("business_id", o.business_id);
  w.field("location_id", o.location_id);
  w.field("order_number", o.order_number);
  // Two outcomes only: an order of type "delivery" also answers "POS Counter".
  w.field("channel_name", o.order_type == "dine_in" ? "POS Dine-In" : "POS Counter");
  w.field("order_type", o.order_type);
  put_or_null(w, "table_id", o.table_id);
  w.key("table_number");
  if (o.table_label.empty()) {
    w.null();
  } else {
    w.value(o.table_label);
  }
  w.field("customer_name", o.customer_name);
  w.field("customer_phone", o.customer_phone);
  w.field("customer_email", o.customer_email);
  w.field("guest_count", o.guest_count);
  w.field("status", o.status);
  w.field("payment_status", o.payment_status);
  w.field("subtotal", from_paise(o.subtotal));
  w.field("discount_amount", discount);
  w.field("discount_total", discount);
  w.field("charge_amount", charge);
  w.field("charge_total", charge);
  w.field("cgst_amount", from_paise(o.cgst));
  w.field("sgst_amount", from_paise(o.sgst));
  w.field("tax_amount", tax);
  w.field("tax_total", tax);
  w.field("total_amount", total);
  w.field("grand_total", total);
  w.field("notes", o.notes);
  w.field("delivery_address", o.delivery_address);
  put_or_null(w, "customer_id", o.customer_id);
  put_or_null(w, "kot_number", o.kot_number);
  put_or_null(w, "invoice_number", o.invoice_number);
  w.field("amount_paid", from_paise(o.paid));
  // Floored at zero: a total of 50000 paise with 60000 paid gives 0 due, not -10000. The
  // subtraction is done in paise, before the conversion to a double.
  w.field("amount_due", from_paise(std::max<std::int64_t>(0, o.total - o.paid)));
  w.key("next_statuses").begin_array();
  for (auto s : domain::next_statuses(o.status, o.payment_status)) w.value(s);
  w.end_array();
  w.field("business_date", o.business_date);
  w.field("received_at", o.received_at);
  w.field("created_at", o.created_at);
  w.field("updated_at", o.updated_at);
  put_or_null(w, "staff_id", o.staff_id);
  w.field("staff_name", o.staff_name);
  w.key("items").begin_array();
  // Worked out once from the order's status, so all lines of an order show the same state.
  std::string_view line_state = domain::line_status(o.status);
  for (const auto& l : o.items) write_line(w, l, line_state);
  w.end_array();
}

// A kitchen ticket; its "table_number" is the row's table label, or with `order_label` given
// the order's own ("" writes null).
void write_ticket(JsonWriter& w, const store::TicketRow& t,
                  const std::string* order_label = nullptr) {
  w.begin_object();
  w.field("id", t.id);
  w.field("ticket_number", t.ticket_number);
  w.field("order_id", t.order_id);
  w.field("order_number", t.order_number);
  // A null pointer and an empty label are different cases: without a label the row's own text is
  // written even when it is "", with one an empty text becomes null.
  if (!order_label) {
    w.field("table_number", t.table_label);
  } else if (order_label->empty()) {
    w.key("table_number").null();
  } else {
    w.field("table_number", *order_label);
  }
  w.field("order_type", t.order_type);
  w.field("station_name", t.station_name);
  w.field("status", t.status);
  put_stored_list(w, "items", t.items_json);
  w.field("created_at", t.created_at);
  w.end_object();
}

}  // namespace

// Closes the object that write_order_head leaves open; nothing is added in between.
std::string order_text(const store::OrderRow& o) {
  std::string text;
  JsonWriter w(text);
  write_order_head(w, o);
  w.end_object();
  return text;
}

// Going through the text means a member added to write_order_head appears here too, at the cost of
// a write and a parse. The parse throws on malformed JSON, so the writer's calls must stay
// balanced.
json order_json(const store::OrderRow& o) { return json::parse(order_text(o)); }

std::string order_detail_text(const store::OrderDetail& d) {
  json invoices = json::array(), payments = json::array();
  for (const auto& v : d.invoices) invoices.push_back(order_invoice_json(v));
  for (const auto& p : d.payments) payments.push_back(payment_json(p));
  // The outer object is opened by hand before the writer starts and closed by hand after its last
  // call. The writer itself only sees the inner order object, which must be ended before the final
  // brace is added.
  std::string text = "{\"order\":";
  JsonWriter w(text);
  write_order_head(w, d.order);
  w.key("invoices").raw(invoices.dump());
  w.key("payments").raw(payments.dump());
  w.key("kitchen_tickets").begin_array();
  // The order's own label is passed so that the tickets agree with the order's "table_number",
  // null included.
  for (const auto& t : d.tickets) write_ticket(w, t, &d.order.table_label);
  w.end_array();
  w.key("delivery");
  if (d.order.delivery_address.empty()) {
    w.null();
  } else {
    w.begin_object().field("delivery_address", d.order.delivery_address).end_object();
  }
  w.end_object();
  text += '}';
  return text;
}

std::string order_list_text(const store::OrderList& list) {
  std::string text;
  // Room for about 1500 bytes an order plus the two brackets: 200 orders reserve 300,002 bytes. It
  // is an estimate and no limit, as the string grows past it when needed.
  text.reserve(list.orders.size() * 1500 + 2);
  JsonWriter w(text);
  w.begin_array();
  for (const auto& o : list.orders) {
    write_order_head(w, o);
    w.end_object();
  }
  w.end_array();
  return text;
}

// Builds the invoice as a tree, used both in the order detail and in the payment answer. The
// "hsn_sac_code" is the same constant for each invoice and does not come from the row.
json order_invoice_json(const store::OrderInvoiceRow& v) {
  return {{"id", v.id},
          {"order_id", v.order_id},
          {"location_id", v.location_id},
          {"invoice_number", v.invoice_number},
          {"invoice_date", v.invoice_date},
          {"subtotal", from_paise(v.subtotal)},
          {"discount_amount", from_paise(v.discount)},
          {"charge_amount", from_paise(v.charge)},
          {"cgst_amount", from_paise(v.cgst)},
          {"sgst_amount", from_paise(v.sgst)},
          {"tax_amount", from_paise(v.tax)},
          {"grand_total", from_paise(v.total)},
          {"status", v.status},
          {"hsn_sac_code", "996331"},
          {"created_at", v.created_at}};
}

json payment_json(const store::PaymentRow& p) {
  json out = {{"id", p.id},
              {"order_id", p.order_id},
              {"invoice_id", nullptr},
              {"method", p.method},
              {"amount", from_paise(p.amount)},
              {"status", p.status},
              {"transaction_reference", p.transaction_reference},
              {"created_at", p.created_at},
              {"staff_name", p.staff_name}};
  // Until the payments cover the bill there is no invoice (stored as 0).
  if (p.invoice_id > 0) out["invoice_id"] = p.invoice_id;
  // The members from here on are left out when they don't apply, unlike "invoice_id", which is
  // present as null.
  if (p.loyalty_points_redeemed > 0) {
    out["loyalty_points_redeemed"] = p.loyalty_points_redeemed;
    out["loyalty_amount"] = from_paise(p.loyalty_amount);
  }
  if (!p.card_last4.empty()) out["card_last4"] = p.card_last4;
  // This tests whether a value is present, not whether it is above zero, so a tendered amount of 0
  // is still written.
  if (p.cash_tendered) out["cash_tendered"] = from_paise(*p.cash_tendered);
  if (p.change) out["change_amount"] = from_paise(*p.change);
  if (p.order_number) out["order_number"] = *p.order_number;
  return out;
}

// The explicit json(nullptr) gives both arms of the conditional the same type.
json payment_answer(const store::PaymentRecorded& r) {
  return json{{"payment", payment_json(r.payment)},
              {"invoice", r.invoice ? order_invoice_json(*r.invoice) : json(nullptr)},
              {"order_id", r.order.id},
              {"order", order_json(r.order)}};
}

std::string ticket_text(const store::TicketRow& t) {
  std::string text;
  JsonWriter w(text);
  write_ticket(w, t);
  return text;
}

std::string ticket_list_text(const std::vector<store::TicketRow>& tickets) {
  std::string text;
  JsonWriter w(text);
  w.begin_array();
  for (const auto& t : tickets) write_ticket(w, t);
  w.end_array();
  return text;
}

// Answers from the cached text when `list` is the very snapshot it was written from. Comparing
// pointers is enough, because the entry shares ownership of its snapshot: that address can't be
// reused by a newer list while the entry exists.
std::shared_ptr<const std::string> OrderListAnswers::text_of(
    const domain::Tenant& t, int days, std::shared_ptr<const store::OrderList> list) {
  auto key = std::make_tuple(t.business_id, t.location_id, days);
  {
    // The inner block releases the mutex before the text is written; the second lock below would
    // deadlock without it.
    std::lock_guard lock(mu_);
    auto it = entries_.find(key);
    if (it != entries_.end() && it->second.from == list) return it->second.text;
  }
  // Written outside the lock: two readers of a new snapshot may both write it, and either text
  // is the same answer.
  auto text = std::make_shared<const std::string>(order_list_text(*list));
  // `list` may be moved only now, after the text was written from it. If a slow reader of an older
  // snapshot replaces a newer entry, the next pointer comparison fails and the text is written
  // again, so the answer stays right.
  std::lock_guard lock(mu_);
  entries_[key] = {std::move(list), text};
  return text;
}

}  // namespace zelmora::api
