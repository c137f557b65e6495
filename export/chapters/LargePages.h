#pragma once
// Large pages for the big buffers of a chapter's samples.
#include <cstddef>
#include <cstdint>
#include <sys/mman.h>

namespace pathwend {

// Asks the kernel for large pages for the memory of a big buffer: its first touch then costs a
// fault per 2 MB instead of one per 4 KB page. Only a hint; nothing changes where it is refused.
inline void AdviseLargePages(const void* data, size_t bytes) {
    constexpr uintptr_t Large = uintptr_t{2} << 20;
    const auto at = reinterpret_cast<uintptr_t>(data);
    const uintptr_t begin = (at + Large - 1) & ~(Large - 1);
    const uintptr_t end = (at + bytes) & ~(Large - 1);
    if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

} // namespace pathwend
