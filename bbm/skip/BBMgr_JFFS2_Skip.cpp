// Plain skipping under another name.
#include "bbm/Scheme.h"
#include "bbm/skip/BBMgr_Skip.h"

BB_SCHEME(BBMgr_JFFS2_Skip, .id = 0x7D, .name = "JFFS2 Skip", .construct = ConstructScheme<BBMgr_Skip>)
