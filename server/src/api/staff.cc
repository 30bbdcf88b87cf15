// /v2/staff, /v2/auth/permissions, PIN sign-in on a device session (/v2/auth/pin, /pin/staff,
// /lock), a manager's approval by PIN (/v2/auth/approve) and /v2/audit/manager.
#include <algorithm>

#include "server/src/api/fields.h"
#include "server/src/api/routes.h"
#include "server/src/crypto/secrets.h"
#include "server/src/domain/permissions.h"
#include "server/src/domain/validation.h"

namespace zelmora::api {

namespace {

constexpr std::int64_t kMinuteMs = 60'000;
// Wrong PINs in a row that lock a member (or a device's approvals), and for how long.
constexpr std::int64_t kMaxPinFailures = 5;
// 5 × 60,000 = 300,000 ms. The span serves twice: as a member's lock after too many wrong sign-in
// PINs, and as the window over which failed approvals of a device session are counted.
constexpr std::int64_t kPinLockMs = 5 * kMinuteMs;
constexpr std::int64_t kApprovalLifetimeMs = 10 * kMinuteMs;
constexpr std::size_t kMaxOutlets = 1000;

// The wait is spelled out in the text, so this string and kPinLockMs have to change together.
const char* kTooManyPins = "Too many wrong PINs \u2014 try again in 5 minutes";

// Target of read_fields. A key missing from the body leaves the default here, so read_staff asks
// given() before it passes a value on; otherwise an update that only sends a phone would also
// blank the name and set active.
struct StaffFields {
  std::string name, role, phone, email, password, pin;
  bool active = true;
};
// The members that the field reader can check by itself. The outlet list, password and PIN need
// checks of their own, which read_staff does by hand.
const Field<StaffFields> kStaffFields[] = {
    {text("name", 100).not_empty(), &StaffFields::name},
    {text("role", 32), &StaffFields::role},
    {text("phone", 32), &StaffFields::phone},
    {text("email", 254), &StaffFields::email},
    {flag("active"), &StaffFields::active},
};

// "0042" passes; "123", "1234567" and "12a4" do not. The explicit '0' to '9' range keeps the test
// independent of the locale.
bool is_pin(const std::string& pin) {
  return pin.size() >= 4 && pin.size() <= 6 &&
         std::all_of(pin.begin(), pin.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The PIN of a body: digits as text, never a number (which would lose leading zeros).
Result<std::string> read_pin(const json& body) {
  // The type test has to come before get<std::string>(), which throws on a JSON number.
  if (!given(body, "pin") || !body["pin"].is_string() || !is_pin(body["pin"].get<std::string>())) {
    return Error::invalid("PIN must be 4 to 6 digits");
  }
  return body["pin"].get<std::string>();
}

json staff_json(const store::StaffRow& s) {
  // A role code that the domain table does not know still gets a label: the code itself. The row
  // tells whether a PIN exists, and no hash goes out.
  auto info = domain::role_info(s.role);
  return {{"id", s.id},
          {"name", s.name},
          {"phone", s.phone},
          {"email", s.email},
          {"role", s.role},
          {"role_label", info ? std::string(info->label) : s.role},
          {"outlet_ids", s.outlet_ids},
          {"active", s.active},
          {"has_pin", s.has_pin},
          {"created_at", s.created_at}};
}

// {"staff": {…}, "permissions": […]} of a member, as the login and the PIN sign-in answer.
json acting_json(std::int64_t id, const std::string& name, const std::string& role) {
  auto info = domain::role_info(role);
  json permissions = json::array();
  for (auto a : domain::role_actions(role)) permissions.push_back(a);
  return {{"staff",
           {{"id", id},
            {"name", name},
            {"role", role},
            {"role_label", info ? std::string(info->label) : role}}},
          {"permissions", permissions}};
}

// Answer for a request that got no pass from the hash gate. The dispatcher in app.cc sends this
// kind as a 503 with Retry-After, so a client can simply repeat the request.
Error busy() { return Error{ErrorKind::kUnavailable, "The server is busy; please try again"}; }

// The members of a body (absent ones stay unset), with the password and PIN hashed.
Result<store::StaffInput> read_staff(const json& body, Services& s, bool create) {
  StaffFields f;
  ZM_CHECK(read_fields(body, kStaffFields, f));
  store::StaffInput in;
  if (given(body, "name")) in.name = f.name;
  // On a create a missing name leaves f.name empty and is caught here; on an update a missing name
  // just means no change.
  if (create && f.name.empty()) return field_error({}, "name", "is required");
  // A create runs this even without a role in the body, so on success in.role is set. The POST
  // handler relies on that when it dereferences in.role.
  if (given(body, "role") || create) {
    if (!domain::role_info(f.role)) return Error::invalid("Unknown role");
    in.role = f.role;
  }
  if (given(body, "phone")) in.phone = f.phone;
  if (given(body, "email")) {
    std::string email = domain::lower(f.email);
    if (!email.empty() && !domain::is_valid_email(email)) {
      return field_error({}, "email", "is not an e-mail address");
    }
    in.email = email;
  }
  if (given(body, "active")) in.active = f.active;
  if (given(body, "outlet_ids")) {
    const json& list = body["outlet_ids"];
    if (!list.is_array() || list.size() > kMaxOutlets) {
      return field_error({}, "outlet_ids", "must be a list of outlet ids");
    }
    std::vector<std::int64_t> ids;
    for (const auto& v : list) {
      // Refuses 3.0 and "3" as well as zero and negatives. An unsigned value beyond the signed
      // range, such as 9223372036854775808, turns negative in the conversion and fails the same
      // test.
      if (!v.is_number_integer() || v.get<std::int64_t>() <= 0) {
        return field_error({}, "outlet_ids", "must be a list of outlet ids");
      }
      ids.push_back(v.get<std::int64_t>());
    }
    in.outlet_ids = std::move(ids);
  }
  // The password's length is judged before the PIN is hashed, so a body with a bad password is
  // turned away before any hashing is paid for.
  bool has_password = given(body, "password");
  if (has_password &&
      (!body["password"].is_string() || body["password"].get<std::string>().size() < 8 ||
       body["password"].get<std::string>().size() > 1024)) {
    return field_error({}, "password", "must be 8 to 1024 characters");
  }
  if (given(body, "pin")) {
    ZM_TRY(pin, read_pin(body));
    // The pass ends with this block, before the password asks for its own, so one request holds at
    // most one pass at a time.
    HashGate::Pass pass = s.hash_gate.enter();
    if (!pass) return busy();
    ZM_TRY(hash, crypto::hash_pin(pin));
    in.pin_hash = hash;
  }
  if (has_password) {
    HashGate::Pass pass = s.hash_gate.enter();
    if (!pass) return busy();
    ZM_TRY(hash, crypto::hash_password(body["password"].get<std::string>()));
    in.password_hash = hash;
  }
  return in;
}

// Refuses a PIN that an active colleague at any of the member's outlets already uses (an owner
// works at every outlet). Hashes are salted, so each colleague's is checked in turn.
Status check_pin_free(Services& s, const http::Context& ctx, const std::string& pin,
                      const std::string& role, const std::vector<std::int64_t>& outlets,
                      std::int64_t except) {
  // For an owner the given outlets are ignored and an empty list is sent, which asks for the PINs
  // of all outlets. `except` leaves out the member being edited; a create passes 0, as there is no
  // id yet.
  ZM_TRY(hashes, s.stores.staff.pins_at(
                     ctx.tenant, role == "owner" ? std::vector<std::int64_t>{} : outlets, except));
  // One pass covers the whole loop, which runs one slow verification per colleague until a match
  // turns up.
  HashGate::Pass pass = s.hash_gate.enter();
  if (!pass) return busy();
  for (const auto& h : hashes) {
    if (crypto::verify_password(h, pin)) {
      return Error::invalid("That PIN is already used at this outlet");
    }
  }
  return ok_status();
}

}  // namespace

void add_staff_routes(http::Router& r, Services s) {
  // The answer depends on the role table and the configuration alone, not on who asks.
  r.add("GET", "/v2/auth/permissions", [s](http::Context&) -> Result<http::Reply> {
    json roles = json::array();
    for (const auto& role : domain::all_roles()) {
      json actions = json::array();
      for (auto a : domain::role_actions(role.code)) actions.push_back(a);
      roles.push_back({{"name", role.code}, {"label", role.label}, {"actions", actions}});
    }
    return http::Reply{200,
                       {{"roles", roles},
                        {"discount_threshold_percent", s.config.discount_threshold_percent},
                        {"idle_lock_minutes", s.config.idle_lock_minutes}}};
  });

  r.add("GET", "/v2/auth/pin/staff", [s](http::Context& ctx) -> Result<http::Reply> {
    ZM_TRY(members, s.stores.staff.pin_members(ctx.tenant));
    json out = json::array();
    // The rows also carry the PIN hash and lock time; only what a sign-in screen shows is copied
    // out.
    for (const auto& m : members) {
      auto info = domain::role_info(m.role);
      out.push_back({{"id", m.id}, {"name", m.name}, {"role_label", info ? info->label : m.role}});
    }
    return http::Reply{200, out};
  });

  // Signs a member in on a device session that is already authenticated. The cheap refusals (shape
  // of the PIN, unknown member, running lock) all come before the hash is computed.
  r.add("POST", "/v2/auth/pin", [s](http::Context& ctx) mutable -> Result<http::Reply> {
    ZM_TRY(id, read_field(ctx.body, api::id("staff_id").required()));
    // required() makes a missing id an error above, so the optional holds a value here.
    std::int64_t staff_id = std::get<std::int64_t>(*id);
    ZM_TRY(pin, read_pin(ctx.body));
    ZM_TRY(members, s.stores.staff.pin_members(ctx.tenant));
    auto it = std::find_if(members.begin(), members.end(),
                           [&](const store::PinMember& m) { return m.id == staff_id; });
    if (it == members.end()) return Error::not_found("No staff member with a PIN at this outlet");
    // While the lock runs even the right PIN is refused, and the attempt is neither hashed nor
    // counted.
    if (it->locked_until_ms > s.clock.now_ms()) return Error{ErrorKind::kRateLimited, kTooManyPins};
    bool good = false;
    {
      // The block gives the pass back before the store calls below. A busy gate returns from here,
      // so it does not count as a wrong PIN.
      HashGate::Pass pass = s.hash_gate.enter();
      if (!pass) return busy();
      good = crypto::verify_password(it->pin_hash, pin);
    }
    if (!good) {
      // The store counts the failure and tells whether it set the lock, so the attempt that
      // reaches the limit is already answered with the waiting text instead of "Wrong PIN".
      ZM_TRY(locked,
             s.stores.staff.add_pin_failure(ctx.tenant, staff_id, kMaxPinFailures, kPinLockMs));
      if (locked) return Error{ErrorKind::kRateLimited, kTooManyPins};
      return Error::unauthorized("Wrong PIN");
    }
    // The limit is for failures in a row, so a success resets the count. If this write fails, the
    // session keeps its former member.
    ZM_CHECK(s.stores.staff.clear_pin_failures(ctx.tenant, staff_id));
    ZM_CHECK(s.stores.auth.set_acting_staff(ctx.session_key, staff_id));
    return http::Reply{200, acting_json(it->id, it->name, it->role)};
  });

  // Marks the session itself, not the member. On later requests authenticate() in app.cc reports
  // the lock and check_permission() refuses routes not marked for use while locked.
  r.add("POST", "/v2/auth/lock", [s](http::Context& ctx) -> Result<http::Reply> {
    ZM_CHECK(s.stores.auth.lock_session(ctx.session_key));
    return http::Reply{200, {{"locked", true}}};
  });

  // Trades a manager's PIN for a token tied to one action, without changing who is signed in on
  // the device. An unknown action or a malformed PIN is refused before the failure count is
  // touched.
  r.add("POST", "/v2/auth/approve", [s](http::Context& ctx) mutable -> Result<http::Reply> {
    ZM_TRY(action, read_field(ctx.body, text("action", 64).required()));
    std::string wanted = std::get<std::string>(*action);
    if (!domain::action_info(wanted)) return field_error({}, "action", "is not an action");
    ZM_TRY(pin, read_pin(ctx.body));
    // Wrong approval PINs are counted per device session: the PIN names nobody in advance.
    const std::string key = "approve:" + ctx.session_key;
    ZM_TRY(failures, s.stores.auth.login_failures({key}, kPinLockMs));
    // A key without failures reads as 0. With five stored inside the window, the next attempt is
    // refused before any PIN is compared, even a right one.
    if (failures[key] >= kMaxPinFailures) return Error{ErrorKind::kRateLimited, kTooManyPins};
    ZM_TRY(members, s.stores.staff.pin_members(ctx.tenant, {"owner", "manager"}));
    // Every eligible member is checked: a PIN that two of them share (possible once a member
    // moves to another outlet, since salted hashes cannot be compared with each other) names
    // nobody, rather than whichever came first.
    const store::PinMember* approver = nullptr;
    bool shared = false;
    {
      HashGate::Pass pass = s.hash_gate.enter();
      if (!pass) return busy();
      // Read once, so all members are judged against the same moment.
      std::int64_t now = s.clock.now_ms();
      for (const auto& m : members) {
        // A member who is locked, or whose role lacks the action, is passed over. Their correct
        // PIN therefore ends as "Wrong PIN" below and counts as a failure.
        if (m.locked_until_ms > now || !domain::role_allows(m.role, wanted)) continue;
        if (crypto::verify_password(m.pin_hash, pin)) {
          // The first match finds approver null, so shared stays false and approver is set. A
          // second match finds it set, turns shared true and ends the loop, since further matches
          // change nothing.
          shared = approver != nullptr;
          approver = &m;
          if (shared) break;
        }
      }
    }
    // Tested before the missing approver and without adding a failure: the PIN was right, it just
    // does not tell who approved.
    if (shared) {
      return Error::conflict(
          "That PIN belongs to more than one manager here; one of them must change it");
    }
    if (!approver) {
      ZM_CHECK(s.stores.auth.add_login_failure({key}, kPinLockMs));
      return Error::unauthorized("Wrong PIN");
    }
    // The client gets the token itself and the store only its SHA-256, so the token cannot be read
    // back later from the stored approval.
    std::string token = crypto::random_token();
    ZM_TRY(expires, s.stores.audit.add_approval(ctx.tenant, crypto::sha256_hex(token), approver->id,
                                                wanted, kApprovalLifetimeMs));
    return http::Reply{
        200,
        {{"approval_token", token},
         {"approved_by",
          {{"id", approver->id}, {"name", approver->name}, {"role", approver->role}}},
         {"expires_at", expires}}};
  });

  // The two handlers below keep a reference to the store after this function returns, so the store
  // has to outlive the router.
  store::StaffStore& staff = s.stores.staff;
  r.add("GET", "/v2/staff",
        [&staff](http::Context& ctx) { return reply(listed(staff.list(ctx.tenant), staff_json)); });
  r.add("GET", "/v2/staff/{id}", [&staff](http::Context& ctx) {
    return reply(answered(staff.get(ctx.tenant, ctx.ids[0]), staff_json));
  });
  r.add("POST", "/v2/staff", [s](http::Context& ctx) mutable -> Result<http::Reply> {
    ZM_TRY(in, read_staff(ctx.body, s, true));
    // pin_hash is set only when read_pin accepted the body's PIN, so reading it again as a string
    // cannot fail. Without an outlet list the new member is checked against the outlet of the
    // request.
    if (in.pin_hash) {
      ZM_CHECK(check_pin_free(s, ctx, ctx.body["pin"], *in.role,
                              in.outlet_ids.value_or(std::vector{ctx.tenant.location_id}), 0));
    }
    return reply(answered(s.stores.staff.create(ctx.tenant, acting_staff(ctx), in), staff_json),
                 201);
  });
  r.add("PUT", "/v2/staff/{id}", [s](http::Context& ctx) mutable -> Result<http::Reply> {
    ZM_TRY(in, read_staff(ctx.body, s, false));
    std::int64_t id = ctx.ids[0];
    if (in.pin_hash) {
      // A body may change the PIN alone; role and outlets then come from the stored row. The
      // member's own id is excluded, so sending the current PIN again is no clash.
      ZM_TRY(before, s.stores.staff.get(ctx.tenant, id));
      ZM_CHECK(check_pin_free(s, ctx, ctx.body["pin"], in.role.value_or(before.role),
                              in.outlet_ids.value_or(before.outlet_ids), id));
    }
    return reply(
        answered(s.stores.staff.update(ctx.tenant, acting_staff(ctx), id, in), staff_json));
  });

  r.add("GET", "/v2/audit/manager", [s](http::Context& ctx) -> Result<http::Reply> {
    const std::string& q = ctx.request.query;
    return reply(s.stores.audit.manager_trail(
        ctx.tenant, {query_value(q, "type"), query_value(q, "from"), query_value(q, "to")}));
  });
}

}  // namespace zelmora::api
