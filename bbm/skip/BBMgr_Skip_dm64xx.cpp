// Plain skipping under another name.
#include "bbm/Scheme.h"
#include "bbm/skip/BBMgr_Skip.h"

BB_SCHEME(BBMgr_Skip_dm64xx, .id = 0x80, .name = "Skip dm64xx", .construct = ConstructScheme<BBMgr_Skip>)
