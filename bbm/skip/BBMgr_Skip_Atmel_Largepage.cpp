// Plain skipping under another name.
#include "bbm/Scheme.h"
#include "bbm/skip/BBMgr_Skip.h"

BB_SCHEME(BBMgr_Skip_Atmel_Largepage, .id = 0xB5, .name = "Skip with Atmel BBM Largepage",
          .construct = ConstructScheme<BBMgr_Skip>)
