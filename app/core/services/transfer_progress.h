#pragma once

#include <cstddef>
#include <optional>

namespace velmora {

// How much of an answer has arrived: the bytes received so far and, when the agent
// announced it, the answer's whole length.
struct TransferProgress {
  std::size_t received = 0;
  std::optional<std::size_t> total;
  bool operator==(const TransferProgress&) const = default;
};

}  // namespace velmora
