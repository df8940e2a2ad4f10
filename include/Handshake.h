// How the module starts, and the signals that it exchanges with the host.
#pragma once

#include "platform/Kernel.h"

class KSAlgorithm;
class ProgAPI;

// Host to module: a ProgApiSignal. The answer is an AlgorithmSignal.
inline constexpr os::SignalNumber LM_ALG_API_SIG = 3;
// Host to module: destroy the algorithm. Answered with the same number, every time.
inline constexpr os::SignalNumber LM_ALG_DESTRUCT_SIG = 4;

struct ProgApiSignal : os::Signal {
  ProgAPI* api;
};

struct AlgorithmSignal : os::Signal {
  KSAlgorithm* algorithm;
};

static_assert(sizeof(void*) != 4 || (sizeof(ProgApiSignal) == 8 && sizeof(AlgorithmSignal) == 8));

// The module's main process, which the loader starts. It builds all module state afresh, starts
// lm_alg_main, and ends the module when that process ends.
extern "C" void lm_main();

// The process that the host talks to; its name is "lm_alg_main".
extern "C" void lm_alg_main();
extern os::Process lm_alg_main_;

// Creates the algorithm, does the handshake and then serves signals for ever. Without an algorithm
// LM_ALG_API_SIG is never answered.
void LmAlgInit();
