/*
 * check() walks one parsed JSON return section by section, while the private helpers test single
 * members and append to the shared problems_ list instead of stopping at the first fault. each()
 * drives the nesting: it visits a list, builds the path of an element, such as b2b[0].inv[2], and
 * hands both to a lambda, which may call each() again one level down. The list is cleared at the
 * start of check(), so one checker can take several files in turn, but not from several threads at
 * once.
 */
#pragma once
// A checker of GSTR-1 return files in the shape the GST portal's offline tool imports (GSTN's
// GSTR-1 save format v4.0 with the HSN table split into hsn_b2b and hsn_b2c, offline tool file
// GST3.2.1): the sections b2b, b2cl, b2cs, cdnr, hsn, doc_issue and supeco, their members, kinds
// and patterns. Answers every problem found, each naming where it is; none for a valid file.
#include <algorithm>
#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace zelmora::testing {

class Gstr1Checker {
 public:
  std::vector<std::string> check(const nlohmann::json& f) {
    problems_.clear();
    if (!f.is_object()) return {"file: must be an object"};
    text(f, "gstin", "gstin", kGstin);
    text(f, "fp", "fp", R"(^(0[1-9]|1[0-2])20\d\d$)");
    text(f, "version", "version", R"(^GST\d+(\.\d+)*$)");
    // A new section needs its name here as well as a block below, or it is reported as unknown.
    // The value of hash is accepted without being looked at.
    static const std::vector<std::string> kKnown = {"gstin", "fp",        "version", "hash",
                                                    "b2b",   "b2cl",      "b2cs",    "cdnr",
                                                    "hsn",   "doc_issue", "supeco"};
    for (const auto& [k, v] : f.items()) {
      if (std::find(kKnown.begin(), kKnown.end(), k) == kKnown.end()) bad(k, "unknown section");
    }
    if (f.contains("b2b"))
      each(f["b2b"], "b2b", [&](const auto& p, const std::string& at) {
        text(p, "ctin", at, kGstin);
        each(p["inv"], at + ".inv", [&](const auto& inv, const std::string& in) {
          document(inv, in, "inum", "idt");
          text(inv, "pos", in, kState);
          text(inv, "rchrg", in, "^[YN]$");
          text(inv, "inv_typ", in, "^(R|SEWP|SEWOP|DE)$");
          items(inv, in, true);
        });
      });
    if (f.contains("b2cl"))
      each(f["b2cl"], "b2cl", [&](const auto& p, const std::string& at) {
        text(p, "pos", at, kState);
        each(p["inv"], at + ".inv", [&](const auto& inv, const std::string& in) {
          document(inv, in, "inum", "idt");
          items(inv, in, false);
        });
      });
    if (f.contains("b2cs"))
      each(f["b2cs"], "b2cs", [&](const auto& r, const std::string& at) {
        text(r, "sply_ty", at, "^(INTRA|INTER)$");
        text(r, "pos", at, kState);
        text(r, "typ", at, "^(OE|E)$");
        rate(r, at);
        for (const char* k : {"txval", "iamt", "csamt"}) amount(r, k, at);
        // Only an INTRA row has to carry camt and samt; an INTER row without them passes.
        if (r.value("sply_ty", "") == "INTRA") {
          amount(r, "camt", at);
          amount(r, "samt", at);
        }
      });
    if (f.contains("cdnr"))
      each(f["cdnr"], "cdnr", [&](const auto& p, const std::string& at) {
        text(p, "ctin", at, kGstin);
        each(p["nt"], at + ".nt", [&](const auto& nt, const std::string& in) {
          document(nt, in, "nt_num", "nt_dt");
          text(nt, "ntty", in, "^[CD]$");
          text(nt, "pos", in, kState);
          items(nt, in, true);
        });
      });
    if (f.contains("hsn")) {
      const auto& h = f["hsn"];
      if (!h.is_object() || (!h.contains("hsn_b2b") && !h.contains("hsn_b2c"))) {
        bad("hsn", "must hold hsn_b2b or hsn_b2c");
      }
      for (const char* part : {"hsn_b2b", "hsn_b2c"}) {
        // A value that is not an object was already reported above, so both turns are skipped; of
        // an object, either part may be absent.
        if (!h.is_object() || !h.contains(part)) continue;
        each(h[part], std::string("hsn.") + part, [&](const auto& r, const std::string& at) {
          whole(r, "num", at);
          text(r, "hsn_sc", at, R"(^\d{4,8}$)");
          text(r, "uqc", at, "^[A-Z]{2,3}$");
          rate(r, at);
          for (const char* k : {"qty", "txval", "iamt", "camt", "samt", "csamt"}) amount(r, k, at);
        });
      }
    }
    if (f.contains("doc_issue")) {
      each(f["doc_issue"]["doc_det"], "doc_issue.doc_det",
           [&](const auto& d, const std::string& at) {
             whole(d, "doc_num", at);
             // An absent doc_num reads as 0 here, so it is reported twice: by whole() and as out
             // of range.
             if (d.value("doc_num", 0) < 1 || d.value("doc_num", 0) > 12)
               bad(at, "doc_num 1 to 12");
             each(d["docs"], at + ".docs", [&](const auto& r, const std::string& in) {
               whole(r, "num", in);
               text(r, "from", in, kDocNumber);
               text(r, "to", in, kDocNumber);
               for (const char* k : {"totnum", "cancel", "net_issue"}) whole(r, k, in);
               // With totnum 10 and cancel 2, net_issue has to be 8. The default of -1 makes a row
               // without any of the three counts fail here too, since 0 less 0 is 0.
               if (r.value("net_issue", -1) != r.value("totnum", 0) - r.value("cancel", 0)) {
                 bad(in, "net_issue must be totnum less cancel");
               }
             });
           });
    }
    if (f.contains("supeco")) {
      for (const char* part : {"clttx", "paytx"}) {
        if (!f["supeco"].contains(part)) continue;
        each(f["supeco"][part], std::string("supeco.") + part,
             [&](const auto& r, const std::string& at) {
               text(r, "etin", at, kGstin);
               for (const char* k : {"suppval", "igst", "cgst", "sgst", "cess"}) amount(r, k, at);
             });
      }
    }
    return problems_;
  }

 private:
  // Tests the shape only: 27AABCS1234D1ZV matches, the same in lower case does not, and the last
  // character is not computed from the others.
  static constexpr const char* kGstin = R"(^\d{2}[A-Z]{5}\d{4}[A-Z][1-9A-Z]Z[0-9A-Z]$)";
  // Takes 01 to 38 and 97; 00 and 39 fail.
  static constexpr const char* kState = R"(^(0[1-9]|[12]\d|3[0-8]|97)$)";
  static constexpr const char* kDocNumber = R"(^[A-Za-z0-9/-]{1,16}$)";

  void bad(const std::string& at, const std::string& what) {
    problems_.push_back(at + ": " + what);
  }

  void text(const nlohmann::json& o, const char* key, const std::string& at, const char* pattern) {
    if (!o.contains(key) || !o[key].is_string()) return bad(at + "." + key, "must be text");
    // regex_match has to cover the whole string, and the pattern goes into the message so that a
    // mismatch explains itself.
    if (!std::regex_match(o[key].get<std::string>(), std::regex(pattern))) {
      bad(at + "." + key, "\"" + o[key].get<std::string>() + "\" does not match " + pattern);
    }
  }
  void whole(const nlohmann::json& o, const char* key, const std::string& at) {
    if (!o.contains(key) || !o[key].is_number_integer())
      bad(at + "." + key, "must be a whole number");
  }
  // A number of rupees with at most two decimals.
  void amount(const nlohmann::json& o, const char* key, const std::string& at) {
    if (!o.contains(key) || !o[key].is_number()) return bad(at + "." + key, "must be a number");
    double cents = o[key].get<double>() * 100;
    // In binary floating point 1.15 times 100 is 114.99999999999999, so a small tolerance replaces
    // equality. 280.001 gives 28000.1, which is 0.1 off and is reported.
    if (std::abs(cents - std::round(cents)) > 1e-6) bad(at + "." + key, "has more than 2 decimals");
  }
  void rate(const nlohmann::json& o, const std::string& at) {
    static const std::vector<double> kRates = {0, 0.1, 0.25, 1, 1.5, 3, 5, 6, 7.5, 12, 18, 28, 40};
    if (!o.contains("rt") || !o["rt"].is_number()) return bad(at + ".rt", "must be a number");
    // Exact comparison works because 0.1 in the file and 0.1 in the list parse to the same double;
    // an integer 18 is converted to 18.0 first.
    if (std::find(kRates.begin(), kRates.end(), o["rt"].get<double>()) == kRates.end()) {
      bad(at + ".rt", "is not a GST rate");
    }
  }
  void document(const nlohmann::json& o, const std::string& at, const char* num, const char* date) {
    text(o, num, at, kDocNumber);
    text(o, date, at, R"(^(0[1-9]|[12]\d|3[01])-(0[1-9]|1[0-2])-20\d\d$)");
    amount(o, "val", at);
  }
  // `local_taxes` is false for b2cl, where iamt is demanded of each item.
  void items(const nlohmann::json& o, const std::string& at, bool local_taxes) {
    each(o["itms"], at + ".itms", [&](const auto& it, const std::string& in) {
      whole(it, "num", in);
      const auto& d = it["itm_det"];
      // This return leaves the lambda, not items(), so the items that follow are still checked.
      if (!d.is_object()) return bad(in + ".itm_det", "must be an object");
      rate(d, in + ".itm_det");
      amount(d, "txval", in + ".itm_det");
      if (d.contains("camt") || d.contains("samt") || !local_taxes) {
        amount(d, "iamt", in + ".itm_det");
      }
      if (local_taxes && d.contains("camt")) amount(d, "samt", in + ".itm_det");
    });
  }
  template <typename F>
  void each(const nlohmann::json& list, const std::string& at, F f) {
    // check() skips an absent section, but one that is present has to hold at least one element.
    if (!list.is_array() || list.empty()) return bad(at, "must be a non-empty list");
    for (std::size_t i = 0; i < list.size(); ++i) {
      std::string here = at + "[" + std::to_string(i) + "]";
      // The callbacks look members up by key, so anything but an object is reported and passed
      // over while the rest of the list is still checked.
      if (!list[i].is_object()) {
        bad(here, "must be an object");
        continue;
      }
      f(list[i], here);
    }
  }

  std::vector<std::string> problems_;
};

}  // namespace zelmora::testing
