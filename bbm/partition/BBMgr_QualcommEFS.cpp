#include "bbm/partition/BBMgr_QualcommEFS.h"

#include "bbm/Scheme.h"

BBMgr_QualcommEFS::~BBMgr_QualcommEFS() { dbgprintf("BBMgr_QualcommEFS: dtor\n"); }

BB_SCHEME(BBMgr_QualcommEFS, .id = 0x09, .name = "Qualcomm MSM6100 EFS style",
          .construct = ConstructScheme<BBMgr_QualcommEFS>)
