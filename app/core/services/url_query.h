#pragma once
// Building the query part of an agent request address.
//
// Every value that goes into a query is percent-encoded, whatever its origin (a
// configuration id, a host name the user typed), so that no value can add parameters,
// cut the query short or change the path of the request.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmora {

// Query parameters in the order in which they are sent.
using Query = std::vector<std::pair<std::string, std::string>>;

// Percent-encodes every byte except the unreserved characters A-Z a-z 0-9 - . _ ~
// (RFC 3986), so the result is safe as a query name or value.
std::string percentEncode(std::string_view text);

// "name=value&name=value" with names and values percent-encoded; "" for no parameters.
std::string buildQuery(const Query& query);

}  // namespace velmora
