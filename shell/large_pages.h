#pragma once
// The program's heap on the kernel's large pages while it starts.
//
// Starting the program touches a few megabytes of fresh heap, and every 4 KiB page of it
// costs a page fault: on a virtual machine that is a tenth of the time to the first frame.
// Where the kernel gives large pages (2 MiB) to regions that ask for them, the heap grows
// in large steps and asks for them, so those faults become a few.

#include <cstddef>
#include <string>
#include <string_view>

namespace velmora::shell {

// Whether the kernel's large-page setting ("always [madvise] never", the selected one in
// brackets) gives large pages to a region that asks for them.
bool largePagesOnRequest(std::string_view enabledSetting);

// That setting as the kernel has it now; empty where it has none.
std::string kernelLargePageSetting();

// Grows the heap by a step of kHeapStep, asks for large pages in it and moves the heap's top
// to the first large page; nothing where the kernel has none to give. Call first thing in
// main, before the toolkit starts.
//
// The allocator then keeps blocks up to kLargeBlock in the heap (it moves its limit there by
// itself after the first large block is freed; set by hand, it no longer moves) and gives
// memory back to the system only when more than twice that is free at the heap's top.
void growHeapOnLargePages();

inline constexpr std::size_t kHeapStep = std::size_t{8} << 20;
inline constexpr std::size_t kLargeBlock = std::size_t{32} << 20;

}  // namespace velmora::shell
