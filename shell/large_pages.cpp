#include "shell/large_pages.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
#include <malloc.h>
#include <unistd.h>

#include <sys/mman.h>
#define VELMORA_HEAP_ON_LARGE_PAGES 1
#endif

namespace velmora::shell {

namespace {

constexpr const char* kEnabledSetting = "/sys/kernel/mm/transparent_hugepage/enabled";
constexpr const char* kLargePageSize = "/sys/kernel/mm/transparent_hugepage/hpage_pmd_size";

std::string firstLineOf(const char* path) {
  std::ifstream file(path);
  std::string line;
  std::getline(file, line);
  return line;
}

}  // namespace

std::string kernelLargePageSetting() {
  return firstLineOf(kEnabledSetting);
}

bool largePagesOnRequest(std::string_view enabledSetting) {
  return enabledSetting.find("[always]") != std::string_view::npos ||
         enabledSetting.find("[madvise]") != std::string_view::npos;
}

void growHeapOnLargePages() {
#ifdef VELMORA_HEAP_ON_LARGE_PAGES
  static bool grown = false;  // once: the program's main thread, before any other starts
  if (grown) return;
  grown = true;
  if (!largePagesOnRequest(kernelLargePageSetting())) return;
  const std::uintptr_t largePage = std::strtoull(firstLineOf(kLargePageSize).c_str(), nullptr, 10);
  if (largePage == 0 || largePage > kHeapStep / 2) return;

  mallopt(M_MMAP_THRESHOLD, static_cast<int>(kLargeBlock));
  mallopt(M_TRIM_THRESHOLD, static_cast<int>(2 * kLargeBlock));
  mallopt(M_TOP_PAD, static_cast<int>(kHeapStep));

  // A block just larger than the free space at the heap's top makes the allocator grow the
  // heap by a step now; freed, it becomes the top again. The allocator writes only near the
  // old end, below the first large page. (Held in a volatile, or the compiler leaves out an
  // allocation nothing reads.)
  const auto oldEnd = reinterpret_cast<std::uintptr_t>(sbrk(0));
  void* volatile growing = std::malloc(mallinfo2().keepcost + 64);
  if (growing == nullptr) return;
  // Where the heap's top begins once the block is freed: at its header, two words before it.
  const std::uintptr_t top = reinterpret_cast<std::uintptr_t>(growing) - 2 * sizeof(std::size_t);
  const auto newEnd = reinterpret_cast<std::uintptr_t>(sbrk(0));
  std::free(growing);
  const std::uintptr_t from = (oldEnd + largePage - 1) / largePage * largePage;
  const std::uintptr_t to = newEnd / largePage * largePage;
  if (to <= from || top >= from) return;
  madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);

  // The heap's top then starts at the first large page: the space below it, up to a large
  // page of address space, goes to a block that is never freed nor touched (so it costs no
  // memory). Without it the allocator would fill that space page by page first.
  static void* volatile below = std::malloc(from - top - 2 * sizeof(std::size_t));
  (void)below;
#endif
}

}  // namespace velmora::shell
