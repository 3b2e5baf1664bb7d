#include "app/core/base/platform.h"

namespace velmora {

namespace {

std::unique_ptr<PlatformFacilities>& registered() {
  static std::unique_ptr<PlatformFacilities> facilities;
  return facilities;
}

}  // namespace

void registerPlatformFacilities(std::unique_ptr<PlatformFacilities> facilities) {
  registered() = std::move(facilities);
}

PlatformFacilities* platformFacilities() {
  return registered().get();
}

}  // namespace velmora
