#include "bbm/partition/BBMgr_QualcommEFS.h"

#include "bbm/Scheme.h"

BBMgr_QualcommEFS::~BBMgr_QualcommEFS() { dbgprintf("BBMgr_QualcommEFS: dtor\n"); }

void BBMgr_QualcommEFS::Initialize() { InitializeLayout(); }

BB_SCHEME(BBMgr_QualcommEFS, .id = 0x09, .name = "Qualcomm MSM6100 EFS style",
          .construct = ConstructScheme<BBMgr_QualcommEFS>)
