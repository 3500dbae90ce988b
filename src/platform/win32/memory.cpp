// Windows: the per-thread store of small blocks behind a fiber-local slot, whose callback gives a thread's
// blocks back when it ends; large pages need a privilege that programs rarely hold, so buffers stay on
// ordinary pages.
#include <windows.h>

#include <atomic>
#include <cstdlib>

#include "platform/memory.h"

namespace qvo::platform {

namespace {

struct KeptBlocks {
  char* blocks[kKeptBlocks];
  unsigned count;
};

// FLS_OUT_OF_INDEXES while the library is not loaded (or the system had no slot to give).
std::atomic<DWORD> g_slot{FLS_OUT_OF_INDEXES};

// A thread ends (or the slot is given back at unload): its blocks are freed.
void WINAPI drain(void* data) {
  auto* kept = static_cast<KeptBlocks*>(data);
  if (kept == nullptr) return;
  for (unsigned i = 0; i < kept->count; ++i) std::free(kept->blocks[i]);
  std::free(kept);
}

// The thread's store, made when `make` and the thread has none. A store is made when a thread asks for a
// block, never when it releases one: after the callback has freed the store of an ending thread, the
// strings that its last destructors release are freed at once instead of making a store that nothing
// would free. Reading the slot leaves the thread's last error as it was: a caller may be between a failed
// call and its GetLastError.
KeptBlocks* threadStore(DWORD slot, bool make) {
  DWORD const lastError = ::GetLastError();
  auto* kept = static_cast<KeptBlocks*>(::FlsGetValue(slot));
  if (kept == nullptr && make) {
    kept = static_cast<KeptBlocks*>(std::calloc(1, sizeof(KeptBlocks)));
    if (kept != nullptr && !::FlsSetValue(slot, kept)) {
      std::free(kept);
      kept = nullptr;
    }
  }
  ::SetLastError(lastError);
  return kept;
}

}  // namespace

void keptBlocksStart() { g_slot.store(::FlsAlloc(drain), std::memory_order_release); }

void keptBlocksStop() {
  DWORD const slot = g_slot.exchange(FLS_OUT_OF_INDEXES, std::memory_order_acq_rel);
  if (slot != FLS_OUT_OF_INDEXES) ::FlsFree(slot);  // runs the callback for every thread's store
}

char* takeKeptBlock() noexcept {
  DWORD const slot = g_slot.load(std::memory_order_acquire);
  if (slot == FLS_OUT_OF_INDEXES) return nullptr;
  KeptBlocks* kept = threadStore(slot, true);
  return kept != nullptr && kept->count != 0 ? kept->blocks[--kept->count] : nullptr;
}

bool keepBlock(char* block) noexcept {
  DWORD const slot = g_slot.load(std::memory_order_acquire);
  if (slot == FLS_OUT_OF_INDEXES) return false;
  KeptBlocks* kept = threadStore(slot, false);
  if (kept == nullptr || kept->count >= kKeptBlocks) return false;
  kept->blocks[kept->count++] = block;
  return true;
}

void adviseHugePages(void*, std::size_t) {}

}  // namespace qvo::platform
