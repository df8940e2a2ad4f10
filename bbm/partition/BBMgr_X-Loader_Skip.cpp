#include "bbm/Scheme.h"
#include "bbm/partition/BBMgr_GenericMPF.h"

namespace {

// The generic multiple-partition scheme under a name of its own.
class BBMgr_XLoader_Skip : public BBMgr_GenericMPF {
 public:
  using BBMgr_GenericMPF::BBMgr_GenericMPF;
};

}  // namespace

// Written out, because this file's name is no identifier.
BB_SCHEME_QUERY(BBMgr_XLoader_Skip) {
  static constexpr SchemeInfo kInfo{.file_name = "..\\BBMgr_X-Loader_Skip.cpp",
                                    .id = 0x72,
                                    .name = "X-Loader Skip",
                                    .construct = ConstructScheme<BBMgr_XLoader_Skip>};
  return kInfo.QueryBBScheme(query, out);
}
