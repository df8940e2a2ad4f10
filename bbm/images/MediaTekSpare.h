// The check codes that MediaTek targets expect in the spare area. Bytes that are not drawn stay as they are.
#pragma once

#include <cstdint>
#include <optional>

#include "bbm/Bytes.h"

// A page whose main area is filled in. Needs 512 main bytes and MediaTekPage::SpareBytes of spare area.
struct MediaTekPage {
  ConstBytes main;
  Bytes spare;
  bool large = false;             // 2048 words: more sectors than the first are coded
  std::optional<uint32_t> value;  // what a region page carries

  static constexpr uint32_t SpareBytes(bool large) { return large ? 64 : 16; }
  uint32_t CodedSectors() const { return !large ? 1 : value ? 2 : 4; }
};

// Version 1: four bytes for each coded sector, and either the value or a checksum.
void SetSpareAreaValues(const MediaTekPage& page);
// Version 2: three bytes for each half of a coded sector. The value is not stored.
void SetSpareAreaValues_Ver2(const MediaTekPage& page);
