/*
 * Turns one known-good job into a list of named cases, each a closure that later changes a newly
 * made rig. VariationsOf first runs the row as it is. That baseline run tells which settings were
 * asked for, which blocks were programmed and how many buffers were requested, and the Vary
 * functions append their cases from this. Randomness comes in twice: while the list is built it
 * picks which blocks, words and requests get a case, and when a case is applied it picks the
 * details. The closures must own copies of what they use, since they outlive the baseline rig. A
 * case's name also feeds its random seed and is what exemptions match, so names must stay distinct
 * and stable.
 */
#include "tests/sweep/Variations.h"

#include <algorithm>
#include <cstring>
#include <set>

namespace sweep {
namespace {

using sim::Print;
using Blocks = std::vector<uint32_t>;
using Variations = std::vector<Variation>;

// Also the yardstick for other rows: what its job asks for counts as core, and its image writers
// give the image without tables.
constexpr uint32_t kPlainSkip = 0x01;
// BadBlockLimit in Judge.cpp looks up the same text, so both have to change together.
constexpr char kLimitSetting[] = "BB: max allowed";
constexpr char kDetectionSetting[] = "bad block detection";

// What a row has more of than this is sampled.
constexpr size_t kMostKeyBlocks = 16;
// Each sampled word gives three cases, so 24 words make up to 72.
constexpr size_t kMostImageWords = 24;
constexpr size_t kMostRefusals = 40;

// ---- Settings ----

// Whether a setting is one that every job asks for and that no scheme has a say in.
bool BelongsToTheCore(const std::string& name) {
  // Runs once, on the first call, and the names are kept for all later rows. The tiny device of 8
  // blocks with 2 pages keeps that run short.
  static const auto asked_by_all = Rig(kPlainSkip, SmallPage8(8, 2)).Run().host().settings_asked();
  // The plain job may ask for these too, but their effect depends on the scheme, so they keep the
  // full range of values in every row.
  return asked_by_all.contains(name) && name != kLimitSetting && name != kDetectionSetting &&
         name != BadBlockMgr::m_spec_func_spare_area_type && !name.starts_with("Required good block area");
}

std::set<uint32_t> ValuesFor(const std::string& name, const KnownGoodJob& row) {
  // The plain-skip row tries core settings with the full range; elsewhere one value is enough,
  // which keeps the list short.
  if (row.id != kPlainSkip && BelongsToTheCore(name)) return {1};
  const uint32_t blocks = row.device.blocks;
  // The edges of a block number and of signed and unsigned integers. With 1024 blocks these are 0,
  // 1, 1023, 1024, 1025, 0x7FFFFFFF and 0xFFFFFFFF. Being a set, it merges equal values on small
  // devices, which would otherwise give two cases one name.
  std::set<uint32_t> values = {0, 1, blocks - 1, blocks, blocks + 1, INT32_MAX, UINT32_MAX};
  if (name == BadBlockMgr::m_spec_func_spare_area_type) values.insert({2, 3, 4, 5});
  if (name == kDetectionSetting) values.insert(2);
  return values;
}

void VarySettings(Variations& cases, const KnownGoodJob& row, sim::Programmer& baseline) {
  const sim::Settings& given = baseline.job().settings;
  for (const std::string& name : baseline.host().settings_asked()) {
    if (name == BadBlockMgr::m_spec_func_BB_type) continue;  // that would be another row
    const auto old = given.find(name);
    // A setting given as text gets its numbers as text too, in decimal: the case named 0x400 sets
    // "1024". One that the job asks for but was not given counts as a number.
    const bool is_text = old != given.end() && std::holds_alternative<std::string>(old->second);
    const auto add = [&](const std::string& shown, const sim::SettingValue& value) {
      // Setting the value it already has would only repeat the unchanged case.
      if (old != given.end() && old->second == value) return;
      cases.push_back({"setting " + name + " = " + shown, [=](Rig& rig, Random&) {
                         rig.Set({{name, value}});
                       }});
    };

    // A setting that the row does not give is already missing in the baseline.
    if (old != given.end())
      cases.push_back({"setting " + name + " missing", [=](Rig& rig, Random&) { rig.Unset(name); }});
    for (const uint32_t value : ValuesFor(name, row))
      add(Print("0x%X", value),
          is_text ? sim::SettingValue(std::to_string(value)) : sim::SettingValue(value));
    if (!is_text) continue;
    add("no text", std::string());
    add("a long text", std::string(256, '9'));
  }
}

// ---- Devices ----

constexpr uint32_t kLargestDevice = 1 << 20;  // that a job file may have
constexpr uint32_t kMillion = 1'000'000;
// Blocks 1,000,000 to 1,000,047, all below the 1,048,576 blocks of the largest device.
constexpr uint32_t kSevenDigitBlocks = 48;
// 4 GiB spread over 1,048,576 blocks leaves 4096 bytes for each, so only rows with blocks up to
// that size get the huge device.
constexpr uint64_t kMostImageBytes = uint64_t{4} << 30;

// Keeps of the job what the other device has room for.
void ChangeDevice(sim::Job& job, const sim::Geometry& shape, uint32_t max_bad) {
  // A copy, because the scaling below needs the old sizes after job.device has been replaced.
  const sim::Device old = job.device;
  // At least one block stays good: a device of 2 blocks allows at most 1 bad one.
  job.device = {shape, std::min(max_bad, shape.blocks - 1)};
  // The image keeps its share of the device, rounded down but at least one block: 1000 of 1024
  // blocks become 11 of 12. The product is taken in 64 bits so that it cannot overflow.
  if (old.image_blocks)
    job.device.image_blocks = std::max<uint64_t>(uint64_t{*old.image_blocks} * shape.blocks / old.blocks, 1);
  // Dies are carried over only while the block count stays the same.
  if (shape.blocks == old.blocks) job.device.dies = old.dies;
  if (std::optional<uint64_t>& bytes = job.image.file_bytes)
    bytes = std::min(*bytes * shape.BlockBytes() / old.BlockBytes(), shape.DeviceBytes());

  // Earlier devices and chip contents belong to the old shape. Bad blocks and presets are kept
  // where they still fit, and a preset that would reach past the end of its page is dropped whole.
  job.earlier_sockets.clear();
  for (auto& [number, socket] : job.sockets) {
    socket.contents.reset();
    std::erase_if(socket.bad_blocks, [&](uint32_t block) { return block >= shape.blocks; });
    std::erase_if(socket.presets, [&](const sim::Preset& preset) {
      return preset.at.block >= shape.blocks || preset.at.page >= shape.pages_per_block ||
             preset.offset + preset.bytes.size() > shape.PageBytes();
    });
  }
}

void VaryDevice(Variations& cases, const sim::Device& own) {
  std::vector<sim::Geometry> shapes;
  for (const auto shape : {SmallPage8, SmallPage16, LargePage8, LargePage16})
    shapes.push_back(shape(own.blocks, own.pages_per_block, 0));
  // The set merges sizes that coincide. A row of 10 blocks yields 2, 5 and 9: its half is 5 again,
  // and 12 is no smaller than the device.
  for (const uint32_t blocks : std::set{2u, 5u, 12u, own.blocks / 2, own.blocks - 1}) {
    if (blocks >= 2 && blocks < own.blocks) shapes.emplace_back(own).blocks = blocks;
  }
  // A row of 64 pages yields 2, 3, 32 and 63; one of 4 pages only 2 and 3.
  for (const uint32_t pages : std::set{2u, 3u, own.pages_per_block / 2, own.pages_per_block - 1}) {
    if (pages >= 2 && pages < own.pages_per_block) shapes.emplace_back(own).pages_per_block = pages;
  }
  for (const sim::Geometry& shape : shapes) {
    // One of the four page layouts above may be the row's own.
    if (shape == own) continue;
    cases.push_back({Print("device of %u blocks, %u pages, %u + %u words, %u bits", shape.blocks,
                           shape.pages_per_block, shape.main_words, shape.spare_words, shape.width),
                     [=](Rig& rig, Random&) { ChangeDevice(rig.job(), shape, own.max_bad_blocks); }});
  }

  // Block numbers of seven digits, more of them than a line of the bad-block summary holds, on one socket;
  // where the simulated programmer can hold the image of such a device.
  if (uint64_t{kLargestDevice} * own.BlockBytes() <= kMostImageBytes) {
    cases.push_back({Print("device of %u blocks, %u bad past a million", kLargestDevice, kSevenDigitBlocks),
                     [=](Rig& rig, Random&) {
                       sim::Geometry shape = own;
                       shape.blocks = kLargestDevice;
                       // The limit grows by as many blocks as are added below, so that the socket
                       // is not rejected merely for their number. The limit setting has to go as
                       // well, as it would take precedence over the device's limit.
                       ChangeDevice(rig.job(), shape, own.max_bad_blocks + kSevenDigitBlocks);
                       // The selection stays as it was, which keeps the time of the job.
                       rig.Unset(kLimitSetting).Deselect({{own.blocks, shape.blocks - 1}});
                       // ChangeDevice has kept the bad blocks the row already had, and the high
                       // ones are added to them.
                       std::vector<uint32_t>& bad = rig.job().sockets.begin()->second.bad_blocks;
                       const std::vector<uint32_t> high = RunOf(kMillion, kSevenDigitBlocks);
                       bad.insert(bad.end(), high.begin(), high.end());
                     },
                     /*is_long=*/true});
  }
  cases.push_back({"device of this build", [](Rig& rig, Random&) {
                     ChangeDevice(rig.job(), ThisDevice(), ThisDevice().max_bad_blocks);
                     rig.SelectOnly({{0, 0}, {3, 3}}).Fpga(kAcceleratedFpga);
                   }});
  cases.push_back(
      {"device with the other byte order", [](Rig& rig, Random&) { rig.ByteSwap(!rig.job().byte_swap); }});
}

// ---- Bad blocks ----

// Where a bad block matters to a job.
struct Terrain {
  uint32_t blocks = 0;
  // The most bad blocks allowed: the limit setting if it is a number below the block count, else
  // the device's own maximum.
  uint32_t limit = 0;
  // What the baseline run programmed on any of its sockets, in ascending order.
  Blocks written;
  Blocks tables;  // written with something that is not the image's, or far from the image block's own place
  // At most kMostKeyBlocks, and not empty, since the ends of the device are among the candidates.
  Blocks key;     // those, the ends of the device, and the blocks that settings name

  // `count` different blocks, about half of them where it matters. Block 0 would only fail the socket.
  Blocks Scattered(uint32_t count, Random& random) const {
    std::set<uint32_t> chosen;
    // The cap leaves out block 0, without which a large count could not be reached: 9 asked of 8
    // blocks gives blocks 1 to 7. Half of the draws range over the whole device, so the loop also
    // ends once the pools have nothing new to offer.
    while (chosen.size() < std::min(count, blocks - 1)) {
      const Blocks& pool = random.Below(2) == 0 || written.empty() ? key : written;
      const uint32_t block = random.Below(2) == 0 ? random.Below(blocks) : pool[random.Below(pool.size())];
      if (block != 0) chosen.insert(block);
    }
    return {chosen.begin(), chosen.end()};
  }
};

// A generated page starts with its block (u16 BE) and its page.
bool IsImagePageNearItsPlace(ConstBytes page, sim::PageAddress at, size_t bad_blocks) {
  // Skipping moves a block upwards, by no more than the number of bad blocks. With 2 bad blocks,
  // logical block 10 may lie in block 12; with 1 it may not, and block 12 counts as a table.
  // Testing logical <= at.block first keeps the subtraction from wrapping.
  const uint32_t logical = page[0] << 8 | page[1];
  return page[2] == at.page && logical <= at.block && at.block - logical <= bad_blocks;
}

// Expects a baseline that has already run, as it reads the programming history and the final
// contents of its chips.
Terrain Survey(sim::Programmer& baseline, Random& random) {
  const sim::Job& job = baseline.job();
  const uint32_t blocks = job.device.blocks;
  uint32_t limit = job.device.max_bad_blocks;
  std::set<uint32_t> written, tables, named = {0, 1, blocks - 2, blocks - 1};
  for (const auto& [number, socket] : job.sockets) {
    const sim::NandChip& chip = baseline.chip(number);
    for (const sim::PageAddress at : chip.history().programmed) {
      written.insert(at.block);
      if (!IsImagePageNearItsPlace(chip.array().Page(at), at, socket.bad_blocks.size()))
        tables.insert(at.block);
    }
  }
  for (const auto& [name, setting] : job.settings) {
    const uint32_t* const value = std::get_if<uint32_t>(&setting);
    // Any number below the block count is taken for a block, whatever its setting means: of 1024
    // blocks, 1000 is taken and 1024 is not. Text is passed over.
    if (value == nullptr || *value >= blocks || name == BadBlockMgr::m_spec_func_BB_type) continue;
    named.insert(*value);
    // The same rule as BadBlockLimit in Judge.cpp, so that cases "at the limit" mean the limit
    // that the verdict uses.
    if (name == kLimitSetting) limit = *value;
  }

  Terrain terrain = {blocks, limit, {written.begin(), written.end()}, {tables.begin(), tables.end()}};
  std::set<uint32_t> key;
  // Tables and named blocks get half of the room each, so that many tables cannot crowd out the
  // ends of the device. Blocks found in both count once.
  for (const Blocks& kind : {terrain.tables, Blocks(named.begin(), named.end())})
    std::ranges::copy(random.Sample(kind, kMostKeyBlocks / 2), std::inserter(key, key.end()));
  terrain.key.assign(key.begin(), key.end());
  return terrain;
}

// A way to choose the bad blocks of a socket; it may name blocks that the device does not have.
struct Pattern {
  // Becomes part of the case's name.
  std::string name;
  std::function<Blocks(uint32_t socket, Random&)> blocks;

  // Replaces the bad blocks that the row gave its sockets. Blocks past the end are dropped, so a
  // run of 8 from block 1020 of 1024 keeps 4.
  void PutOn(sim::Sockets& sockets, uint32_t device_blocks, Random& random) const {
    for (auto& [number, socket] : sockets) {
      socket.bad_blocks = blocks(number, random);
      std::erase_if(socket.bad_blocks, [&](uint32_t block) { return block >= device_blocks; });
    }
  }
};

// Patterns that strike anywhere. Sockets over the limit have others within it beside them.
std::vector<Pattern> BroadPatterns(const Terrain& terrain) {
  // The returned functions hold their own copy of the terrain, as they are called long after the
  // caller's is gone.
  const uint32_t limit = terrain.limit;
  const auto scattered = [=](uint32_t on_odd_sockets, uint32_t on_even_sockets) {
    return [=](uint32_t socket, Random& random) {
      return terrain.Scattered(socket % 2 != 0 ? on_odd_sockets : on_even_sockets, random);
    };
  };
  // With a limit of 20, "over the limit" puts 21 bad blocks on odd sockets and 10 on even ones,
  // and "far over the limit" puts 1 and 63. "Everywhere" spoils all of socket 1, all but block 0
  // of socket 2, and nothing on the others.
  return {
      {"none", scattered(0, 0)},
      {"at random",
       [=](uint32_t, Random& random) { return terrain.Scattered(random.Below(limit + 1), random); }},
      {"in a run", [=](uint32_t, Random& random) { return RunOf(terrain.Scattered(1, random)[0], limit); }},
      {"at the limit", scattered(limit, limit)},
      {"over the limit", scattered(limit + 1, limit / 2)},
      {"far over the limit", scattered(1, 3 * limit + 3)},
      {"everywhere",
       [=](uint32_t socket, Random&) { return socket < 3 ? RunOf(socket - 1, terrain.blocks) : Blocks(); }},
      {"on the tables",
       [=](uint32_t socket, Random& random) {
         // Socket 1 loses all its table blocks, even beyond the limit; the others lose at most as
         // many as the limit allows.
         return random.Sample(terrain.tables, socket == 1 ? SIZE_MAX : limit);
       }},
  };
}

void VaryBadBlocks(Variations& cases, const Terrain& terrain) {
  const auto add = [&](const Pattern& pattern, const std::string& suffix = "",
                       std::function<void(Rig&, Random&)> also = {}) {
    // `also` runs after the blocks are placed, so it may drop sockets or change the limit without
    // affecting where they fell.
    cases.push_back({"bad blocks " + pattern.name + suffix, [=](Rig& rig, Random& random) {
                       pattern.PutOn(rig.job().sockets, terrain.blocks, random);
                       if (also) also(rig, random);
                     }});
  };
  for (const Pattern& pattern : BroadPatterns(terrain)) {
    add(pattern);
    add(pattern, ", one socket", [](Rig& rig, Random& random) { rig.OnlySockets({1 + random.Below(4)}); });
    // Draws one of sockets 1 and 3 and one of 2 and 4. Patterns that treat odd and even sockets
    // differently thus keep both kinds.
    add(pattern, ", two sockets", [](Rig& rig, Random& random) {
      rig.OnlySockets({1 + 2 * random.Below(2), 2 + 2 * random.Below(2)});
    });
  }
  // A limit near the device's size, which one socket takes up while the others have few bad blocks: the
  // lists fill the heap, and the schemes' own room runs out on that socket alone.
  Terrain near = terrain;
  // 1024 blocks give a limit of 1022, one less than the blocks that Scattered can choose from. The
  // min keeps a tiny device from wrapping below zero.
  near.limit = terrain.blocks - std::min(terrain.blocks, 2u);
  const auto near_limit = [limit = near.limit](Rig& rig, Random&) {
    rig.Unset(kLimitSetting).job().device.max_bad_blocks = limit;
  };
  add({"on one socket up to a limit near the device's size",
       [=](uint32_t socket, Random& random) {
         return socket == 1 ? near.Scattered(near.limit, random) : Blocks();
       }},
      "", near_limit);
  add({"in a run on one socket, with a limit near the device's size",
       [=](uint32_t socket, Random& random) {
         // Between half the limit and all of it, 511 to 1022 blocks of 1024. The length is at
         // least two short of the device, so the start drawn below leaves block 0 good and the run
         // ends within the device.
         const uint32_t length = near.limit / 2 + random.Below(near.limit / 2 + 1);
         return socket == 1 ? RunOf(1 + random.Below(terrain.blocks - length), length) : Blocks();
       }},
      "", near_limit);

  // A limit that lets a socket through whose reserve is used up.
  Terrain lax = terrain;
  // A limit of 20 becomes 88, but no more than half the device: with 64 blocks it is 32.
  lax.limit = std::min(terrain.blocks / 2, 4 * terrain.limit + 8);
  for (const Pattern& pattern : BroadPatterns(lax)) {
    add(pattern, ", lax limit", [limit = lax.limit](Rig& rig, Random&) {
      rig.Unset(kLimitSetting).job().device.max_bad_blocks = limit;
    });
  }

  for (const uint32_t block : terrain.key) {
    // Alone, after an earlier one, and with the neighbour on either side.
    add({Print("on block %u", block), [=](uint32_t socket, Random&) {
           // For block 10 the sockets get {10}, {5, 10}, {9, 10} and {10, 11}. Sockets must be
           // numbered 1 to 4, as they index this array. A neighbour outside the device, such as
           // the one below block 0, is removed by PutOn.
           const std::set<uint32_t> around[] = {
               {block}, {block / 2, block}, {block - 1, block}, {block, block + 1}};
           return Blocks(around[socket - 1].begin(), around[socket - 1].end());
         }});
    // Upwards and downwards, as long as the limit allows and one shorter.
    add({Print("in a run at block %u", block), [=](uint32_t socket, Random&) {
           // With a limit of 20, sockets 1 and 3 get 19 blocks and 2 and 4 get 20. Sockets 1 and 2
           // run upwards from the block, 3 and 4 end at it. The floor of 2 keeps the odd sockets
           // at one block even if the limit is 0.
           const uint32_t length = std::max(terrain.limit, 2u) - socket % 2;
           return RunOf(socket < 3 ? block : block + 1 - length, length);
         }});
  }
}

// ---- The second power-up ----

void VaryEarlierDevices(Variations& cases, const Terrain& terrain) {
  for (const Pattern& pattern : BroadPatterns(terrain)) {
    cases.push_back({"power-up after bad blocks " + pattern.name, [=](Rig& rig, Random& random) {
                       sim::Job& job = rig.job();
                       // Only the copy for the earlier power-up gets the pattern; the job's own
                       // sockets stay as the row has them. The judge then compares the result with
                       // a fresh job's, which shows whether anything was carried over.
                       pattern.PutOn(job.earlier_sockets.emplace_back(job.sockets), terrain.blocks, random);
                     }});
  }
  cases.push_back({"power-up after empty sockets", [](Rig& rig, Random&) {
                     sim::Job& job = rig.job();
                     // Only the first socket is filled at the earlier power-up, so the others get
                     // their first device at the second.
                     job.earlier_sockets.push_back({*job.sockets.begin()});
                   }});
  cases.push_back({"power-up with faultless devices", [](Rig& rig, Random&) {
                     sim::Job& job = rig.job();
                     // The copy must come before the loop that clears the sockets, so that the
                     // earlier devices keep the row's bad blocks.
                     job.earlier_sockets.push_back(job.sockets);
                     for (auto& entry : job.sockets) entry.second = {};
                   }});
}

// ---- The image ----

constexpr uint32_t kWordBytes = 4;

// The offsets of the words that a row has put into the generated image: the tables and headers that its
// scheme reads.
std::vector<size_t> WordsPutIn(const sim::Job& job) {
  sim::Job plain = job;
  // Same device, but the writers of the plain row: where the two images differ, this row's scheme
  // has written.
  plain.image.writers = Rig(kPlainSkip, job.device).job().image.writers;
  const auto size = static_cast<size_t>(std::min(job.ImageFileBytes(), job.device.DeviceBytes()));
  const sim::ErasedMemory own(size), generated(size);
  job.WriteImage(own.bytes());
  plain.WriteImage(generated.bytes());

  std::vector<size_t> words;
  const size_t page_bytes = job.device.PageBytes();
  for (size_t page = 0; page + page_bytes <= size; page += page_bytes) {
    // Most pages can be passed over with one comparison before going word by word.
    if (std::memcmp(&own.bytes()[page], &generated.bytes()[page], page_bytes) == 0) continue;
    for (size_t at = page; at + kWordBytes <= page + page_bytes; at += kWordBytes) {
      // A word counts if it differs from the generated image and is not all ones, since erased
      // filler holds nothing to read. Words are aligned to the start of their page.
      const Bytes word = own.bytes().subspan(at, kWordBytes);
      const bool is_filler = std::ranges::count(word, kErased) == kWordBytes;
      if (!is_filler && !std::ranges::equal(word, generated.bytes().subspan(at, kWordBytes)))
        words.push_back(at);
    }
  }
  return words;
}

using Spoiler = void (*)(Bytes, Random&);

void AllOnes(Bytes bytes, Random&) { std::ranges::fill(bytes, kErased); }

void Noise(Bytes bytes, Random& random) {
  for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(random.Next());
}

// A number that is only a little wrong gets past the checks that stop noise.
void OneBit(Bytes bytes, Random& random) { bytes[random.Below(bytes.size())] ^= 1 << random.Below(8); }

void SpoilImage(Rig& rig, Random& random, Spoiler spoil, std::vector<size_t> offsets, size_t size) {
  // Appended last, so it works on the image that the other writers have finished. Each call starts
  // from the same random state, so that writing the image again, as for a read after programming,
  // gives the same bytes. Offsets that do not fit into a shorter file are skipped.
  rig.job().image.writers.push_back([=](const sim::Job&, Bytes file) {
    Random same_each_time = random;
    for (const size_t at : offsets) {
      if (at + size <= file.size()) spoil(file.subspan(at, size), same_each_time);
    }
  });
}

// The offsets of byte `column` in the pages of the first selected blocks, from `first_page` on.
std::vector<size_t> InSelectedPages(const sim::Job& job, uint32_t first_page, uint32_t column) {
  // Checked between blocks, so the last block is taken whole: 100 pages a block give 1100 offsets
  // from 11 blocks.
  constexpr size_t kMostPages = 1024;
  std::vector<size_t> offsets;
  for (uint32_t block = 0; block < job.device.blocks && offsets.size() < kMostPages; ++block) {
    if (job.Deselects(block)) continue;
    for (uint32_t page = first_page; page < job.device.pages_per_block; ++page)
      offsets.push_back(size_t{block} * job.device.BlockBytes() + page * job.device.PageBytes() + column);
  }
  return offsets;
}

void VaryImage(Variations& cases, const sim::Job& job, Random& random) {
  const auto add = [&](const std::string& name, Spoiler spoil, const std::vector<size_t>& offsets,
                       size_t size) {
    // Happens for instance if blocks have 2 pages and the offsets start at page 2.
    if (offsets.empty()) return;
    cases.push_back(
        {"image " + name, [=](Rig& rig, Random& own) { SpoilImage(rig, own, spoil, offsets, size); }});
  };
  const uint32_t main = job.device.MainBytes();
  const uint32_t spare = job.device.PageBytes() - main;
  cases.push_back({"image all ones", [](Rig& rig, Random&) { rig.BlankImage(); }});
  add("with a first block of ones", AllOnes, {0}, job.device.BlockBytes());
  add("with random main areas", Noise, InSelectedPages(job, 0, 0), main);
  add("with random spare areas", Noise, InSelectedPages(job, 0, main), spare);
  // From page 2 on, so the first two pages of each block keep their spare areas.
  add("with random spare areas but for the marks", Noise, InSelectedPages(job, 2, main), spare);

  // A single writer is the generator itself.
  if (job.image.writers.size() == 1) return;  // nothing was put in
  const std::vector<size_t> words = WordsPutIn(job);
  add("with random tables", Noise, words, kWordBytes);
  add("with tables of ones", AllOnes, words, kWordBytes);
  for (const size_t at : random.Sample(words, kMostImageWords)) {
    add(Print("word at 0x%zX random", at), Noise, {at}, kWordBytes);
    add(Print("word at 0x%zX all ones", at), AllOnes, {at}, kWordBytes);
    add(Print("word at 0x%zX one bit off", at), OneBit, {at}, kWordBytes);
  }
}

// ---- Host memory ----

void VaryHostMemory(Variations& cases, uint32_t requests, Random& random) {
  // Requests count from 1, as 0 stands for no refusal. Going past the baseline's count could leave
  // a case in which nothing is refused.
  for (const uint32_t n : random.Sample(RunOf(1, requests), kMostRefusals)) {
    cases.push_back({Print("memory refused at request %u", n),
                     [=](Rig& rig, Random&) { rig.job().refuse_host_buffer = n; }});
  }
}

}  // namespace

// The sequence depends on the seed and the name alone, not on which cases ran before, so a single
// case can be repeated by itself.
Random::Random(uint32_t seed, const std::string& name) {
  std::vector<uint32_t> numbers(name.begin(), name.end());
  numbers.push_back(seed);
  std::seed_seq sequence(numbers.begin(), numbers.end());
  m_engine.seed(sequence);
}

// The judge knows this case by its name and demands that it pass.
Variation Unchanged() {
  return {"unchanged", [](Rig&, Random&) {}};
}

std::vector<Variation> VariationsOf(const KnownGoodJob& row, Random random) {
  Rig rig = row.MakeRig();
  sim::Programmer& baseline = rig.Run();
  Variations cases = {Unchanged()};
  // Without a passing baseline there is nothing sound to derive cases from. The unchanged case
  // remains, and the judge reports its failure.
  if (!baseline.Passed()) return cases;

  const Terrain terrain = Survey(baseline, random);
  VarySettings(cases, row, baseline);
  VaryDevice(cases, baseline.job().device);
  VaryBadBlocks(cases, terrain);
  VaryEarlierDevices(cases, terrain);
  // Shares its random state with Survey before it and VaryHostMemory after it, so a change in
  // their order or number of draws changes which cases a seed selects.
  VaryImage(cases, baseline.job(), random);
  VaryHostMemory(cases, baseline.host().buffer_requests(), random);
  return cases;
}

}  // namespace sweep
