// The handshake with the host, and the wait for the request to destroy the algorithm.
#include <utility>

#include "include/Handshake.h"
#include "include/KSAlgorithm.h"

namespace {

void ExchangePointers(KSAlgorithm& algorithm) {
  auto* const request = static_cast<ProgApiSignal*>(os::receive(LM_ALG_API_SIG));
  dbgprintf("LmAlgInit():  Received ptr to ProgAPI\n");
  algorithm.ProgApiPtrSet(request->api);

  auto* const reply = static_cast<AlgorithmSignal*>(os::alloc(sizeof(AlgorithmSignal), LM_ALG_API_SIG));
  reply->algorithm = &algorithm;
  os::send(reply, os::sender(request));
  dbgprintf("LmAlgInit():  Sent ptr to KSAlgorithm.\n");
  os::free_buf(request);
}

}  // namespace

void LmAlgInit() {
  KSAlgorithm* algorithm = AlgoCreate();
  if (algorithm != nullptr) {
    ExchangePointers(*algorithm);
  } else {
    dbgprintf("LmAlgInit():  Unable to create algorithm.\n");
  }

  for (;;) {
    os::Signal* const signal = os::receive(os::kAnySignal);
    if (signal->number == LM_ALG_DESTRUCT_SIG) {
      KSAlgorithm::AlgorithmDestruct(std::exchange(algorithm, nullptr));
      os::send(os::alloc(sizeof(os::Signal), LM_ALG_DESTRUCT_SIG), os::sender(signal));
    } else {
      dbgprintf("LmAlgInit(): Received unknown signal\n");
    }
    os::free_buf(signal);
  }
}
