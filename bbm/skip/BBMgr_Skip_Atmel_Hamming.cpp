// Plain skipping under another name.
#include "bbm/Scheme.h"
#include "bbm/skip/BBMgr_Skip.h"

BB_SCHEME(BBMgr_Skip_Atmel_Hamming, .id = 0x82, .name = "Skip with Atmel Hamming",
          .construct = ConstructScheme<BBMgr_Skip>)
