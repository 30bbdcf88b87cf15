/*
 * Builds the family stores together and holds them as public members, so code given one Stores
 * reaches the whole set through names such as orders or staff. Each member is constructed from the
 * same database and clock, so they work on one database and read the time from one source.
 * StaffStore keeps both as references, so the database and the clock must outlive a Stores and
 * whatever uses it.
 */
#pragma once
// The family stores of one database, each over the same pool and clock. A new family is a new
// store beside these, never more methods on one of them.
#include "server/src/domain/clock.h"
#include "server/src/store/accounts_store.h"
#include "server/src/store/audit.h"
#include "server/src/store/auth_store.h"
#include "server/src/store/customer_store.h"
#include "server/src/store/database.h"
#include "server/src/store/floor_store.h"
#include "server/src/store/gst_store.h"
#include "server/src/store/insights_store.h"
#include "server/src/store/inventory_store.h"
#include "server/src/store/menu_admin_store.h"
#include "server/src/store/menu_store.h"
#include "server/src/store/order_store.h"
#include "server/src/store/outlet_setup_store.h"
#include "server/src/store/outlet_store.h"
#include "server/src/store/payment_store.h"
#include "server/src/store/recipe_store.h"
#include "server/src/store/shift_store.h"
#include "server/src/store/staff_store.h"

namespace zelmora::store {

struct Stores {
  // Members are built in the order they are declared below, whatever order is written here; keep
  // the two lists alike when adding a store.
  Stores(Database& db, const domain::Clock& clock)
      : auth(db, clock),
        menu(db, clock),
        menu_admin(db, clock),
        floor(db, clock),
        customers(db, clock),
        orders(db, clock),
        payments(db, clock),
        outlets(db, clock),
        inventory(db, clock),
        recipes(db, clock),
        outlet_setup(db, clock),
        accounts(db, clock),
        staff(db, clock),
        audit(db, clock),
        gst(db, clock),
        shifts(db, clock),
        insights(db, clock) {}
  AuthStore auth;
  MenuStore menu;
  MenuAdminStore menu_admin;
  FloorStore floor;
  CustomerStore customers;
  OrderStore orders;
  PaymentStore payments;
  OutletStore outlets;
  InventoryStore inventory;
  RecipeStore recipes;
  OutletSetupStore outlet_setup;
  AccountsStore accounts;
  StaffStore staff;
  AuditStore audit;
  GstStore gst;
  ShiftStore shifts;
  InsightsStore insights;
};

}  // namespace zelmora::store
