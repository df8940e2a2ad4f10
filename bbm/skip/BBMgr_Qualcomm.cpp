#include "bbm/skip/BBMgr_Qualcomm.h"

#include "bbm/Scheme.h"

BBMgr_Qualcomm::~BBMgr_Qualcomm() { dbgprintf("BBMgr_Qualcomm: dtor\n"); }

BB_SCHEME(BBMgr_Qualcomm, .id = 0x06, .name = "Qualcomm MSM6100 style",
          .construct = ConstructScheme<BBMgr_Qualcomm>)
