#include "heap_reserve.h"

// Before the checks below: a C library header defines __GLIBC__.
#include <cstdint>
#include <cstdlib>

#if defined(__GLIBC__)
#include <QFile>

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace {

#if defined(__GLIBC__) && defined(MADV_HUGEPAGE)
// Enough for the home screen and a maximised window's image up to 2560 x 1600.
// Untouched address space costs no memory.
constexpr std::size_t reserveBytes = 24u << 20;
constexpr std::uintptr_t hugePage = 2u << 20;

bool hugePagesOnRequest()
{
    QFile mode(QStringLiteral("/sys/kernel/mm/transparent_hugepage/enabled"));
    if (!mode.open(QIODevice::ReadOnly))
        return false;
    const QByteArray setting = mode.readAll();
    return setting.contains("[madvise]") || setting.contains("[always]");
}
#endif

} // namespace

bool reserveHugePageHeap()
{
#if defined(__GLIBC__) && defined(MADV_HUGEPAGE)
    if (!hugePagesOnRequest())
        return false;
    // glibc would raise its mapping threshold to this size by itself after
    // the first large buffer is freed, and trims at twice the threshold; set
    // from the start, the window's first image already comes from the heap.
    mallopt(M_MMAP_THRESHOLD, reserveBytes + hugePage);
    mallopt(M_TRIM_THRESHOLD, 2 * (reserveBytes + hugePage));
    const auto before = reinterpret_cast<std::uintptr_t>(sbrk(0));
    // Grows the heap by the reserve and gives it back to the allocator, which
    // keeps it (below the trim threshold). Volatile, or the compiler drops
    // the pair.
    void *volatile block = std::malloc(reserveBytes);
    std::free(block);
    const auto after = reinterpret_cast<std::uintptr_t>(sbrk(0));
    // A heap that did not grow in place (a sanitizer's allocator, no room
    // after the program break) leaves nothing to mark.
    const std::uintptr_t from = (before + hugePage - 1) & ~(hugePage - 1);
    const std::uintptr_t to = after & ~(hugePage - 1);
    if (to <= from)
        return false;
    return madvise(reinterpret_cast<void *>(from), to - from, MADV_HUGEPAGE) == 0;
#else
    return false;
#endif
}
