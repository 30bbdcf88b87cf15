/*
 * Puts a persistent store behind named bridge commands. A handler checks its arguments first, then
 * makes one store call and turns the Result into a reply, so bad arguments never reach the store
 * and each call is answered exactly once. key_arg sends its own error reply, while set_options
 * hands its error back for the caller to send. The handlers share one store, opened when the
 * family is built.
 */
#include "services/cache/cache_family.h"

#include <string>
#include <utility>

namespace zelmora::cache {
namespace {

using bridge::Call;
using bridge::Reply;
using bridge::Respond;

// Reads the required string argument key; on failure answers and returns null.
const std::string* key_arg(const Call& call, const Respond& respond) {
  auto it = call.args.find("key");
  if (it == call.args.end()) {
    respond(Reply::error(call.missing_key("key")));
    return nullptr;
  }
  if (!it->is_string()) {
    respond(Reply::error(call.invalid_key("key", "a string")));
    return nullptr;
  }
  // Points into call.args instead of copying, so the pointer must not outlive the call.
  return &it->get_ref<const std::string&>();
}

// Absent or null options, and absent or null fields, keep the SetOptions defaults; a field of the
// wrong type fails the whole call. With {"ttl": 60, "compress": null}, ttl becomes 60.0 and
// compress stays at its default.
Result<SetOptions> set_options(const Call& call) {
  using R = Result<SetOptions>;
  SetOptions options;
  auto it = call.args.find("options");
  if (it == call.args.end() || it->is_null()) return R::ok(options);
  if (!it->is_object()) return R::fail(call.invalid_key("options", "an object"));
  const Json& o = *it;
  if (auto f = o.find("ttl"); f != o.end() && !f->is_null()) {
    if (!f->is_number()) return R::fail(call.invalid_key("options", "ttl to be a number"));
    options.ttl = f->get<double>();
  }
  if (auto f = o.find("compress"); f != o.end() && !f->is_null()) {
    if (!f->is_boolean()) return R::fail(call.invalid_key("options", "compress to be a boolean"));
    options.compress = f->get<bool>();
  }
  if (auto f = o.find("compressionMethod"); f != o.end() && !f->is_null()) {
    // A Json number or object compares unequal to a string, so other types reach the error below
    // without a check of their own.
    if (*f == "zlib") {
      options.method = Method::kZlib;
    } else if (*f == "lzma2") {
      options.method = Method::kXz;
    } else {
      return R::fail(call.invalid_key("options", "compressionMethod to be \"zlib\" or \"lzma2\""));
    }
  }
  return R::ok(options);
}

template <class T>
void answer(const Result<T>& result, const Respond& respond, Json value) {
  respond(result ? Reply::value(std::move(value)) : Reply::error(result.error()));
}

}  // namespace

bridge::Family cache_family(StoreOptions options) {
  auto opened = CacheStore::open(std::move(options));
  bridge::Family family{"cache", {}};
  const char* names[] = {"set", "get", "has", "remove", "clear", "stats"};
  // The names stay registered after a failed open, and each handler holds its own copy of the
  // message because opened ends with this function.
  if (!opened) {
    for (const char* name : names)
      family.commands[name] = [error = opened.error()](const Call&, Respond respond) {
        respond(Reply::error(error));
      };
    return family;
  }
  std::shared_ptr<CacheStore> store = *opened;

  family.commands["set"] = [store](const Call& call, Respond respond) {
    const std::string* key = key_arg(call, respond);
    if (!key) return;
    auto value = call.args.find("value");
    // Only an absent value is an error; an explicit null is passed on to the store.
    if (value == call.args.end()) return respond(Reply::error(call.missing_key("value")));
    auto options = set_options(call);
    if (!options) return respond(Reply::error(options.error()));
    answer(store->set(*key, *value, *options), respond, nullptr);
  };
  family.commands["get"] = [store](const Call& call, Respond respond) {
    const std::string* key = key_arg(call, respond);
    if (!key) return;
    auto value = store->get(*key);
    // The move empties the Json inside value, but answer only tests value for success or reads its
    // error.
    answer(value, respond, value ? std::move(*value) : Json());
  };
  family.commands["has"] = [store](const Call& call, Respond respond) {
    const std::string* key = key_arg(call, respond);
    if (!key) return;
    auto found = store->has(*key);
    answer(found, respond, found ? Json{{"value", *found}} : Json());
  };
  family.commands["remove"] = [store](const Call& call, Respond respond) {
    const std::string* key = key_arg(call, respond);
    if (!key) return;
    answer(store->remove(*key), respond, nullptr);
  };
  family.commands["clear"] = [store](const Call&, Respond respond) {
    answer(store->clear(), respond, nullptr);
  };
  family.commands["stats"] = [store](const Call&, Respond respond) {
    auto stats = store->stats();
    answer(stats, respond,
           stats ? Json{{"totalSize", stats->total}, {"activeSize", stats->active}} : Json());
  };
  return family;
}

}  // namespace zelmora::cache
