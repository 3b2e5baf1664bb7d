#pragma once
// Classifying, searching, sorting and counting address objects for the objects view.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/models/config_model.h"

namespace velmora {

enum class ObjectCategory { group, network, host, geoip, threatFeed };

// The display category: group, automatic (GeoIP or threat feed), network or host.
ObjectCategory objectCategoryOf(const ObjectModel& object);

// True when the trimmed text has a "/" that is neither first nor last and is followed
// by an integer (any size: "10.0.0.0/99" counts).
bool isCidr(std::string_view text);

// "network" when every non-blank value is CIDR, "host" when some is not, `fallback`
// when there is none.
std::string inferObjectType(const std::vector<std::string>& values, const std::string& fallback);
std::string inferObjectType(const ImmutableList<std::string>& values, const std::string& fallback);

// The objects of `category` (all when none) that match the query, sorted by name
// (case-insensitive), then by id. The query is searched in names, descriptions, the
// values of plain objects and, for groups, the names of their members, recursively.
ImmutableList<ObjectModel> filterAndSortObjects(const ImmutableList<ObjectModel>& objects,
                                                std::string_view query,
                                                std::optional<ObjectCategory> category);

// How many objects fall into each category; categories without objects are absent.
std::map<ObjectCategory, int> countByCategory(const ImmutableList<ObjectModel>& objects);

}  // namespace velmora
