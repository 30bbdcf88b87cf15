/*
 * Turns the exit and restart commands into calls of the host's two functions, each copied into its
 * command, and answers the page before making the call.
 */
#include "services/process/process_family.h"

#include <limits>

namespace zelmora::process {

bridge::Family process_family(ProcessControl control) {
  bridge::Family family{"process", {}};
  family.commands["exit"] = [exit = control.exit](const bridge::Call& call,
                                                  bridge::Respond respond) {
    int code = 0;
    // Without a code, or with null, the exit code stays 0; a fraction such as 1.5 is refused and
    // the program keeps running.
    if (auto it = call.args.find("code"); it != call.args.end() && !it->is_null()) {
      if (!it->is_number_integer() || *it < std::numeric_limits<int>::min() ||
          *it > std::numeric_limits<int>::max())
        return respond(bridge::Reply::error(call.invalid_key("code", "an integer")));
      code = it->get<int>();
    }
    // The answer must come first, since exit may end the run before a later one could be sent.
    respond(bridge::Reply::value(nullptr));
    exit(code);
  };
  family.commands["restart"] = [restart = control.restart](const bridge::Call&,
                                                           bridge::Respond respond) {
    respond(bridge::Reply::value(nullptr));
    restart();
  };
  return family;
}

}  // namespace zelmora::process
