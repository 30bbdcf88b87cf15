#pragma once
// The fixture of a server suite run on each store kind ("sqlite", "postgres") whose cases share
// one server over the two workspaces of init_two_workspaces (see two_tenant_server).
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "server/tests/harness.h"

namespace zelmora::testing {

class TwoTenantTest : public ::testing::TestWithParam<std::string> {
 protected:
  // `db_name`: the suite's own database, so that suites never see each other's rows.
  explicit TwoTenantTest(std::string db_name) : db_name_(std::move(db_name)) {}
  void SetUp() override { r_ = &two_tenant_server(GetParam(), db_name_); }
  static void TearDownTestSuite() { stop_two_tenant_servers(); }

  const Session& alpha() const { return r_->alpha; }
  const Session& beta() const { return r_->beta; }
  unsigned short port() const { return r_->server->port(); }

  TwoTenantServer* r_ = nullptr;

 private:
  std::string db_name_;
};

}  // namespace zelmora::testing
