// The module's main process. It runs every initialiser itself, so the module has no static constructors
// and each load starts from the same state.
#include <cstdint>

#include "bbm/BadBlockMgr.h"
#include "bbm/Scheme.h"
#include "embedded/heapcon.h"
#include "include/Handshake.h"
#include "include/LM_Phapi.h"
#include "platform/Heap.h"
#include "platform/Kernel.h"

#define SCHEME(source) BB_SCHEME_QUERY(source);
#include "embedded/Schemes.def"
#undef SCHEME

namespace {

constexpr uint32_t kAlgorithmStackBytes = 4000;
constexpr uint32_t kAlgorithmPriority = 13;

constexpr BadBlockMgr::QueryFunction kSchemes[] = {
#define SCHEME(source) QueryBBScheme_##source,
#include "embedded/Schemes.def"
#undef SCHEME
};

void RegisterSchemes() {
  BadBlockMgr::ClearBBSchemes();
  for (const BadBlockMgr::QueryFunction query : kSchemes) BadBlockMgr::AddBBScheme(query);
}

void WaitForAttachSignal() {
  os::SignalNumber number;
  do {
    os::Signal* const signal = os::receive(os::kAnySignal);
    number = signal->number;
    os::free_buf(signal);
  } while (number != os::kAttachSignal);
}

}  // namespace

void lm_main() {
  lm_alg_main_ = os::create_process("lm_alg_main", lm_alg_main, kAlgorithmStackBytes, kAlgorithmPriority);
  os::attach(lm_alg_main_);

  platform::HeapSetUp({__heap_array, __heap_size});
  LM_Phapi::StartUp();
  RegisterSchemes();

  os::start(lm_alg_main_);
  WaitForAttachSignal();
  os::kill_proc(os::get_bid(os::current_process()));
}
