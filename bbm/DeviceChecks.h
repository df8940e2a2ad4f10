// What several schemes ask of device and job. Each check raises ERR_GENERAL at its caller's place.
#pragma once

#include <cstdint>

#include "include/Host.h"

inline void RequireImageFitsDevice(uint32_t image_blocks, uint32_t dev_blocks,
                                   Where where = Where::current()) {
  if (image_blocks > dev_blocks) Raise(ERR_GENERAL, "Image blks exceed device blks", where);
}

// `spare_size` is in words or in bytes, as the scheme counts.
inline void RequireLargePages(uint32_t spare_size, Where where = Where::current()) {
  constexpr uint32_t kLargeSpare = 64;
  if (spare_size == kLargeSpare) return;
  Raise(ERR_GENERAL, "Only Large page devices supportted by this BBM now", where);
}

// `content` takes `needed` of the `available` bytes, or entries.
inline void RequireRoom(uint64_t available, uint64_t needed, const char* content,
                        Where where = Where::current()) {
  if (needed <= available) return;
  Raise(ERR_GENERAL, Format("The device's pages have no room for %s", content), where);
}

// The value of a setting that the job must have.
inline uint32_t SpecialFeature(const char* name, Where where = Where::current()) {
  const std::optional<uint32_t> value = Setting(name);
  if (!value) Raise(ERR_GENERAL, Format("Missed Special Feature '%s'", name), where);
  return *value;
}
