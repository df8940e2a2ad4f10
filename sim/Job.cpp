/*
 * Settles how large the image file is and lets the image's writers fill that much of a buffer.
 */
#include "sim/Job.h"

#include <algorithm>

namespace sim {

uint64_t Job::ImageFileBytes() const {
  return image.file_bytes.value_or(uint64_t{device.FileBlocks()} * device.BlockBytes());
}

void Job::WriteImage(Bytes memory) const {
  // Cut to the file's size, so a larger buffer shows the writers no more than the file.
  const Bytes file = memory.first(static_cast<size_t>(std::min<uint64_t>(memory.size(), ImageFileBytes())));
  for (const Image::Writer& write : image.writers) write(*this, file);
}

bool Job::Deselects(uint32_t block) const {
  return std::ranges::any_of(deselect,
                             [&](BlockRange range) { return range.first <= block && block <= range.last; });
}

}  // namespace sim
