/*
 * Turns a TOML job file into a JobFile, refusing it at the first thing that is wrong. Parse builds
 * the tree, ReadJobFile walks it through Entry, and a helper for each table checks the values and
 * fills in the sim::Job. The device has to be known before the image and the sockets, whose sizes
 * and addresses are checked against it. Device contents are loaded at once, while the image is
 * measured now and read during the run. Output paths are checked here but not opened.
 */
#include "sim/nandjob/JobFile.h"

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <set>

#include "sim/Journal.h"
#include "sim/nandjob/Entry.h"

namespace nandjob {
namespace {

namespace fs = std::filesystem;
using sim::Step;

// What a failure report's address, three row cycles, two column cycles and an image offset can reach.
constexpr uint32_t kMostBlocks = 1 << 20;
constexpr uint32_t kMostPages = 1 << 24;
constexpr uint32_t kMostPageWords = 0xFFFF;
constexpr uint64_t kMostDeviceBytes = UINT32_MAX;
constexpr size_t kLongestSettingText = 256;

// ---- Files ----

uint64_t SizeOfInput(const Entry& entry) {
  const fs::path path = entry.Path();
  std::error_code error;
  const uint64_t size = fs::file_size(path, error);
  if (error) entry.Refuse("cannot read " + path.string() + ": " + error.message());
  // The size comes from the folder's metadata and needs no right to read the file, so opening it
  // is tried as well.
  if (!std::ifstream(path)) entry.Refuse("cannot read " + path.string());
  return size;
}

bool ReadInto(std::ifstream& file, Bytes bytes) {
  // A short read sets the end and fail bits, so this is true only when all the bytes arrived.
  // Reading exactly up to the end of the file still counts as good.
  return file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())).good();
}

[[noreturn]] void RefuseSize(const Entry& entry, uint64_t size, const sim::Geometry& device) {
  entry.Refuse(entry.Path().string() + " has " + std::to_string(size) + " bytes, but the device holds " +
               std::to_string(device.DeviceBytes()));
}

// The file itself is read when the host loads it, straight into the host's memory.
sim::Image ImageFrom(const Entry& entry, const sim::Geometry& device, const fs::path& job_file) {
  const uint64_t size = SizeOfInput(entry);
  // An image may be shorter than the device, whereas the contents for "load" must match its size
  // exactly.
  if (size > device.DeviceBytes()) RefuseSize(entry, size, device);
  // Runs after ReadJobFile has returned, when the entry and the parsed document are gone. It
  // therefore holds copies of both paths and builds the Refusal itself instead of calling
  // entry.Refuse.
  const auto read = [path = entry.Path(), job_file](const sim::Job&, Bytes memory) {
    std::ifstream file(path, std::ios::binary);
    if (!ReadInto(file, memory)) throw Refusal(job_file.string() + ": image: cannot read " + path.string());
  };
  return {size, {read}};
}

sim::NandArray ContentsFrom(const Entry& entry, const sim::Geometry& device) {
  const uint64_t size = SizeOfInput(entry);
  if (size != device.DeviceBytes()) RefuseSize(entry, size, device);
  std::ifstream file(entry.Path(), std::ios::binary);
  sim::NandArray contents(device);
  std::vector<uint8_t> page(device.PageBytes());
  // The file holds the pages in address order, block after block. With four pages per block, page
  // 2 of block 1 is the seventh page in the file.
  for (sim::PageAddress at; at.block < device.blocks; ++at.block) {
    for (at.page = 0; at.page < device.pages_per_block; ++at.page) {
      if (!ReadInto(file, page)) entry.Refuse("cannot read " + entry.Path().string());
      contents.Program(at, page);
    }
  }
  return contents;
}

// `taken` holds the outputs named so far.
fs::path OutputFrom(const Entry& entry, std::set<fs::path>& taken) {
  const fs::path path = entry.Path();
  std::error_code error;
  // Resolves links and ".." even when the file does not exist yet, so that "a.bin" and
  // "x/../a.bin" are recognised as one output.
  const fs::path resolved = fs::weakly_canonical(fs::absolute(path), error);
  const fs::path folder = resolved.parent_path();
  // The folder must be writable, because OutputFile creates its temporary file there and renames
  // it. An existing regular file is accepted and will be replaced, but a directory or a device
  // node is refused.
  if (error || !fs::is_directory(folder, error) || access(folder.c_str(), W_OK) != 0 ||
      (fs::exists(resolved, error) && !fs::is_regular_file(resolved, error))) {
    entry.Refuse("cannot write " + path.string());
  }
  if (!taken.insert(resolved).second) entry.Refuse(path.string() + " is already another output of the job");
  return resolved;
}

// ---- Tables ----

sim::Device DeviceFrom(const Entry& table) {
  table.Allow(
      {"blocks", "image_blocks", "pages_per_block", "main_words", "spare_words", "width", "max_bad_blocks"});
  sim::Device device;
  device.blocks = table.Required("blocks").Number(1, kMostBlocks);
  if (const auto entry = table.Optional("image_blocks")) device.image_blocks = entry->Number(1);
  device.pages_per_block = table.Required("pages_per_block").Number(2, 256);
  // Stops one short of the page limit, so that the range for spare_words below is never empty.
  // With 1024 main words, up to 64511 spare words are accepted.
  device.main_words = table.Required("main_words").Number(1, kMostPageWords - 1);
  device.spare_words = table.Required("spare_words").Number(1, kMostPageWords - device.main_words);
  device.width = table.Required("width").Number();
  if (device.width != 8 && device.width != 16) table.Required("width").Refuse("must be 8 or 16");
  // Stays below the number of blocks, read above, so that at least one block is left for the
  // image.
  device.max_bad_blocks = table.Required("max_bad_blocks").Number(0, device.blocks - 1);
  // The limits on the single values do not bound their product: 1 << 20 blocks of 256 pages pass
  // them, but make 1 << 28 pages, sixteen times kMostPages.
  if (device.Pages() > kMostPages || device.DeviceBytes() > kMostDeviceBytes) {
    table.Required("blocks").Refuse("the device is too large to be addressed");
  }
  return device;
}

sim::Settings SettingsFrom(const Entry& table) {
  sim::Settings settings;
  // The names are not checked here, so an unknown setting goes into the job as it stands. A value
  // that is not text must be an integer from 0 to UINT32_MAX; true, for example, is refused.
  for (const auto& [name, entry] : table.Members()) {
    if (!entry.IsText()) {
      settings[name] = entry.Number();
    } else if (entry.Text().size() <= kLongestSettingText) {
      settings[name] = entry.Text();
    } else {
      entry.Refuse(sim::Print("is longer than %zu characters", kLongestSettingText));
    }
  }
  return settings;
}

sim::Socket SocketFrom(const Entry& table, const sim::Geometry& device) {
  const auto block = [&](const Entry& entry) { return entry.Number(0, device.blocks - 1); };
  // Uses the first two fields, so it serves both the pairs of fail_program and the four fields of
  // flip_bits. Tuple has checked the count before any field is indexed.
  const auto page = [&](const std::vector<Entry>& fields) {
    return sim::PageAddress{block(fields[0]), fields[1].Number(0, device.pages_per_block - 1)};
  };
  sim::Socket socket;
  for (const Entry& item : table.ItemsOf("bad_blocks")) socket.bad_blocks.push_back(block(item));
  for (const Entry& item : table.ItemsOf("fail_erase")) socket.fail_erase.push_back(block(item));
  for (const Entry& item : table.ItemsOf("fail_program")) {
    socket.fail_program.push_back(page(item.Tuple(2, "[block, page]")));
  }
  for (const Entry& item : table.ItemsOf("flip_bits")) {
    const std::vector<Entry> fields = item.Tuple(4, "[block, page, byte, mask]");
    socket.flip_bits.push_back({page(fields), fields[2].Number(0, device.PageBytes() - 1),
                                static_cast<uint8_t>(fields[3].Number(0, 0xFF))});
  }
  if (const auto entry = table.Optional("device_id")) socket.device_id = entry->Number(0, 0xFFFF);
  if (const auto entry = table.Optional("load")) socket.contents = ContentsFrom(*entry, device);
  return socket;
}

void ReadSockets(const Entry& root, JobFile& file) {
  sim::Job& job = file.job;
  const bool reads = std::ranges::count(job.steps, Step::kRead) != 0;
  // Shared by the save and read_to entries of all sockets, so no two outputs of the job can name
  // the same file.
  std::set<fs::path> outputs;
  for (const Entry& table : root.Required("socket").Items()) {
    table.Allow({"number", "bad_blocks", "load", "save", "read_to", "device_id", "fail_erase", "fail_program",
                 "flip_bits"});
    const uint32_t number = table.Required("number").Number(1, kAllDuts.size());
    if (job.sockets.contains(number)) {
      table.Required("number").Refuse(sim::Print("%u is listed twice", number));
    }
    job.sockets[number] = SocketFrom(table, job.device);
    if (const auto entry = table.Optional("save")) file.save[number] = OutputFrom(*entry, outputs);
    if (const auto entry = table.Optional("read_to")) {
      const fs::path path = OutputFrom(*entry, outputs);
      // Without a read step the path has been checked all the same, but file.read_to stays empty
      // and nothing will be written there.
      if (!reads) continue;
      if (file.read_to) entry->Refuse("the step \"read\" needs exactly one socket with read_to");
      file.read_to = path;
      job.read_socket = number;
    }
  }
  if (job.sockets.empty()) root.Required("socket").Refuse("the job needs at least one");
  // The loop refuses a second read_to; this refuses a read step that has none. Together they leave
  // exactly one socket to read.
  if (reads && !file.read_to) root.Required("steps").Refuse("\"read\" needs exactly one socket with read_to");
}

Step StepFrom(const Entry& entry) {
  return entry.Choice<Step>({{"id-check", Step::kIdCheck},
                             {"erase", Step::kErase},
                             {"blank-check", Step::kBlankCheck},
                             {"program", Step::kProgram},
                             {"verify", Step::kVerify},
                             {"program-verify", Step::kProgramVerify},
                             {"read", Step::kRead},
                             {"power-cycle", Step::kPowerCycle}});
}

void ReadHostOptions(const Entry& root, sim::Job& job) {
  if (const auto entry = root.Optional("steps")) {
    // A given list replaces the steps that the Job starts with; without this they would run ahead
    // of it.
    job.steps.clear();
    for (const Entry& item : entry->Items()) job.steps.push_back(StepFrom(item));
  }
  if (const auto entry = root.Optional("fpga")) {
    job.fpga = entry->Choice<sim::FpgaKind>(
        {{"accelerated", sim::kAcceleratedFpga}, {"standard", sim::kStandardFpga}});
  }
  if (const auto entry = root.Optional("byte_swap")) job.byte_swap = entry->Flag();
  if (const auto entry = root.Optional("chunk_blocks")) job.chunk_blocks = entry->Number(1);
  if (const auto entry = root.Optional("on_failure")) {
    job.stop_on_failure = entry->Choice<bool>({{"continue", false}, {"stop", true}});
  }
  for (const Entry& item : root.ItemsOf("deselect")) {
    const std::vector<Entry> ends = item.Tuple(2, "[first, last]");
    const uint32_t first = ends[0].Number();
    // The first end is the lowest value for the last one: [5, 5] is accepted, and [5, 3] is
    // refused as out of range.
    job.deselect.push_back({first, ends[1].Number(first)});
  }
}

toml::table Parse(const fs::path& path) {
  std::error_code error;
  std::ifstream file(path, std::ios::binary);
  // On Linux a directory can be opened as a stream and fails only when read, hence the separate
  // test.
  if (!file || fs::is_directory(path, error)) throw Refusal(path.string() + ": cannot be read");
  const std::string text(std::istreambuf_iterator<char>(file), {});
  try {
    return toml::parse(text);
  } catch (const toml::parse_error& syntax) {
    throw Refusal(sim::Print("%s:%u: %s", path.c_str(), syntax.source().begin.line, syntax.what()));
  }
}

}  // namespace

JobFile ReadJobFile(const fs::path& path) {
  // The entries point into this table and to `path`, so both must live until the last entry has
  // been read. The JobFile keeps no pointer to either.
  const toml::table document = Parse(path);
  const Entry root(path, "", document);
  // Catches a misspelt optional key, which would otherwise be ignored and leave its default in
  // force.
  root.Allow({"image", "steps", "fpga", "byte_swap", "chunk_blocks", "on_failure", "deselect", "settings",
              "device", "socket"});

  JobFile file;
  sim::Job& job = file.job;
  ReadHostOptions(root, job);
  job.settings = SettingsFrom(root.Required("settings"));
  if (const auto entry = root.Optional("device")) job.device = DeviceFrom(*entry);
  // A job without an image key gets an image of no bytes, in place of the size that the Job starts
  // with.
  job.image.file_bytes = 0;
  if (const auto entry = root.Optional("image")) job.image = ImageFrom(*entry, job.device, path);
  ReadSockets(root, file);
  return file;
}

}  // namespace nandjob
