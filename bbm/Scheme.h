// The frame of a scheme's source file. Each ends with one BB_SCHEME, and has a line in
// embedded/Schemes.def, which gives the order of registration:
//
//   BB_SCHEME(BBMgr_Skip, .id = 0x01, .name = "Skip Bad Blocks", .construct = ConstructScheme<BBMgr_Skip>)
#pragma once

#include <cstdint>

#include "bbm/BadBlockMgr.h"

struct SchemeInfo {
  const char* file_name;
  uint32_t id;       // the value of "Bad block handling type" that selects it
  const char* name;  // as the user sees it
  BadBlockMgr::ConstructFunction construct;

  // Stores the field that `query` names in *out; false for an unknown query.
  bool QueryBBScheme(BadBlockMgr::BB_SUPPORT_QUERY_E query, void** out) const;
  // Asks a registry entry for all four fields; false at the first one that it refuses.
  bool ReadFrom(BadBlockMgr::QueryFunction query);
};

// Builds a scheme in the object pool. A `kMarkOffset` other than 0 is the spare word of its bad-block mark.
template <class Scheme, uint32_t kMarkOffset = 0>
BadBlockMgr* ConstructScheme(const BadBlockMgr::BB_SCHEME_PARAMS* params) {
  return new (BadBlockMgr::ALIGNED_BUF_POOL) Scheme(*params, kMarkOffset);
}

// Declares the query function of the scheme in `source`.cpp.
#define BB_SCHEME_QUERY(source) bool QueryBBScheme_##source(BadBlockMgr::BB_SUPPORT_QUERY_E query, void** out)

#define BB_SCHEME(source, ...)                                                          \
  BB_SCHEME_QUERY(source) {                                                             \
    static constexpr SchemeInfo kInfo{.file_name = "..\\" #source ".cpp", __VA_ARGS__}; \
    return kInfo.QueryBBScheme(query, out);                                             \
  }
