#pragma once
// What the agent writes to its log comes partly from outside (paths, ids, names in the
// configuration): every line is escaped, so that such text can neither end a line nor pass
// for another one.

#include <string>
#include <string_view>

namespace velmora::agent {

// `text` fit for one log line: control characters, the backslash and bytes that are not
// UTF-8 are written as \xHH (the backslash as \\).
std::string escapeForLog(std::string_view text);

}  // namespace velmora::agent
