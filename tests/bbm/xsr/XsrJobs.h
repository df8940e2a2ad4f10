// The job that the XSR tests vary: 32 blocks, locked below block 8, with a reservoir from block 20 on.
#pragma once

#include "tests/support/Rig.h"

namespace xsr_jobs {

inline constexpr char kCheckMarks[] = "Check BB Marker In DataFile";
inline constexpr char kRbaStart[] = "RBA area: Start block";
inline constexpr char kRbaSize[] = "RBA area: Number of blocks";
inline constexpr char kUbaStart[] = "UBA area: Start block";
inline constexpr char kUnlockedStart[] = "Unlocked area: Start block";
inline constexpr char kLpcbLocation[] = "LPCB location in image file";
inline constexpr char kTableInBytes[] = "Partition Table Format start size";

// Each partition is its ID, attribute, start and length.
inline sim::Settings Partitions(const std::string& family, uint32_t number,
                                const std::vector<std::array<uint32_t, 4>>& partitions) {
  sim::Settings settings;
  for (const auto& [id, attribute, start, length] : partitions) {
    const std::string name = family + " " + std::to_string(number++);
    settings.insert({{name + " ID", id},
                     {name + " Attribute", attribute},
                     {name + " Start", start},
                     {name + " Length", length}});
  }
  return settings;
}

// Only those that the scheme reads.
inline sim::Settings SettingsOf(uint32_t id) {
  if (id == 0x4B) return {};
  if (id == 0x8F) {
    return Partitions(
        "ST770 Partition", 0,
        {{1, 2, 0, 4}, {3, 0x22, 6, 1}, {8, 1, 8, 12}, {9, 0x30000000, 20, 12}, {0, 0, 0xFFFFFFFF, 0}});
  }
  sim::Settings settings = {{kRbaStart, 20}, {kRbaSize, 12}, {kUbaStart, 0}, {kUnlockedStart, 8}};
  if (id == 0x1C || id == 0x52) settings[kLpcbLocation] = 0;
  if (id == 0x1C || id == 0x52 || id == 0x21 || id == 0x22) {
    settings.insert({{"OS: Start block", 0}, {"OS: Number of blocks", 0}});
    return settings;
  }
  settings.merge(Partitions("Partition", 1, {{1, 2, 0, 6}, {3, 0x22, 6, 1}, {8, 1, 8, 12}}));
  if (id != 0x5F && id != 0x70) {
    settings[kTableInBytes] = 0;
    return settings;
  }
  settings.insert({{"NumOfPartEntry", 3},
                   {"EPIAID", 0x12345678},
                   {"EPIASize", 77},
                   {"EPIAInf1", std::string("first text")},
                   {"EPIAInf2", std::string("2nd")}});
  return settings;
}

// Socket 2 has a bad block in the locked area, two in the unlocked one, and one at each end of the reservoir.
inline Rig Job(uint32_t id, sim::Device device = LargePage16(32, 2)) {
  Rig rig(id, std::move(device));
  rig.Set(SettingsOf(id)).Bad(2, {7, 12, 13, 20, 31});
  return rig;
}

inline Data Sector(const Data& start) { return start.PaddedTo(512); }
inline Data Twice(const Data& bytes) { return bytes + bytes; }
inline Data Pcb(std::string_view signature, uint32_t block) {
  return Sector(Ascii(signature) + Le16({1, block}) + Filled(8, 0));
}
inline Data Map(std::initializer_list<uint32_t> entries) {
  return Sector(Hex("FE FC 01 00") + Le16(entries));
}

}  // namespace xsr_jobs
