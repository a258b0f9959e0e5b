#include "package/ArchiveSectionGuard.h"

namespace {
// One flag per kind for the whole process (see the header for why this stays global).
std::atomic<bool> g_sectionOpen[2];
}  // namespace

bool ArchiveSectionGuard::Acquire()
{
    if (held_) return true;
    bool expected = false;
    held_ = g_sectionOpen[kind_].compare_exchange_strong(expected, true);
    return held_;
}

void ArchiveSectionGuard::Release()
{
    if (!held_) return;
    g_sectionOpen[kind_].store(false);
    held_ = false;
}
