// For tests: calls one command of a family as the bridge would and waits for its answer.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>

#include "host/contract/command.h"

namespace zelmora::services {

// Runs family's command `call.name` and returns its reply; a test failure and the error
// "no answer" when none comes within limit.
inline bridge::Reply answer_of(const bridge::Family& family, const bridge::Call& call,
                               std::chrono::seconds limit = std::chrono::seconds(10)) {
  auto promise = std::make_shared<std::promise<bridge::Reply>>();
  auto future = promise->get_future();
  family.commands.at(call.name)(call,
                                [promise](bridge::Reply r) { promise->set_value(std::move(r)); });
  if (future.wait_for(limit) != std::future_status::ready) {
    ADD_FAILURE() << call.name << " did not answer";
    return bridge::Reply::error("no answer");
  }
  return future.get();
}

}  // namespace zelmora::services
