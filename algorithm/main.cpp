#include "include/Handshake.h"

os::Process lm_alg_main_ = 0;

extern "C" void lm_alg_main() {
  constexpr uint32_t kStopLine = 143;  // with the source name, how the host's tools know this stop
  LmAlgInit();
  os::stop(os::current_process(), "..\\main.cpp", kStopLine);
}
