// The device type of a job, and the records that describe it to the module.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "include/DeviceRecords.h"

namespace sim {

struct Geometry {
  uint32_t blocks = 0;
  uint32_t pages_per_block = 0;
  uint32_t main_words = 0;
  uint32_t spare_words = 0;
  uint32_t width = 8;

  uint32_t WordBytes() const { return width / 8; }
  uint32_t MainBytes() const { return main_words * WordBytes(); }
  uint32_t PageBytes() const { return (main_words + spare_words) * WordBytes(); }
  uint32_t BlockBytes() const { return pages_per_block * PageBytes(); }
  uint64_t Pages() const { return uint64_t{blocks} * pages_per_block; }
  uint64_t DeviceBytes() const { return Pages() * PageBytes(); }

  bool operator==(const Geometry&) const = default;
};

// A one-time-programmable area. The host's image grows to hold every sector that an item names.
struct OtpArea {
  std::vector<uint8_t> entry_commands = {};
  std::optional<uint8_t> read_confirm = {};
  std::optional<uint8_t> program_confirm = {};
  std::vector<NAND_OTP_Item> items = {};
  uint32_t sector_words = 0;  // of each item; its data lies at the start of that image block
};

struct Records;

struct Device : Geometry {
  uint32_t max_bad_blocks = 0;
  std::optional<uint32_t> image_blocks = {};  // default: `blocks`
  std::vector<NandDieInfo> dies = {};         // none: a single die
  std::optional<OtpArea> otp = {};
  // Has the last word on the records: option bits, address style, adapter, sector tables and so on. The
  // chips are built to match what it leaves.
  std::function<void(Records&)> adjust = {};

  uint32_t ImageBlocks() const { return image_blocks.value_or(blocks); }
  // The blocks that the host's image holds: the device's, and the sectors of the OTP area.
  uint32_t HostBlocks() const;
  // Those of them that an image file is made of.
  uint32_t FileBlocks() const { return std::min(image_blocks.value_or(UINT32_MAX), HostBlocks()); }
};

// The device that this build of the module is for.
Device ThisDevice();

// The records of a device: this build's, changed as far as the device differs from it. `definition`
// points at the other members.
struct Records {
  explicit Records(const Device& device);
  Records(const Records&) = delete;
  Records& operator=(const Records&) = delete;

  // The geometry and timing in force, from whichever parameter record the definition names.
  const StdNandParams& Chip() const;

  DeviceDefinition definition;
  DEVPARMS parms;
  StdNandParamsPins params;
  std::vector<DEVPINS> pins;
  std::vector<DEVSECTORS> sectors;
  std::vector<DEVSECTORGROUPS> sector_groups;  // `adjust` fills this to replace `sectors`
  std::vector<NandDieInfo> dies;
  std::vector<NAND_OTP_Item> otp_items;
  NAND_OTP_Info otp;

 private:
  void Reshape(const Device& device);
  void ListSectors(const Device& device);
  void AddOtpArea(const OtpArea& area);
};

}  // namespace sim
