// nandjob from the outside: job files and device files on disk, output lines and exit codes.
#include "sim/nandjob/NandJob.h"

#include <gmock/gmock.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "tests/support/Data.h"

namespace {

namespace fs = std::filesystem;
using testing::EndsWith;
using testing::HasSubstr;
using testing::MatchesRegex;
using testing::StartsWith;

// Six blocks of three pages, 16 bits wide, with Skip Bad Blocks.
constexpr size_t kMainBytes = 512;
// These sizes must agree with the tables below: 256 + 8 words of 16 bits are 528 bytes a page, 3
// pages are 1584 bytes a block, and 6 blocks are 9504 bytes.
constexpr size_t kSpareBytes = 16;
constexpr size_t kPages = 3;
constexpr size_t kBlockBytes = kPages * (kMainBytes + kSpareBytes);
constexpr size_t kDeviceBytes = 6 * kBlockBytes;
// Starts with a line break, so that top-level keys can be put directly in front of it.
const std::string kTables = R"(
[settings]
"Bad block handling type" = 0x01
[device]
blocks = 6
image_blocks = 4
pages_per_block = 3
main_words = 256
spare_words = 8
width = 16
max_bad_blocks = 2
)";

// Each word holds its block and page in one byte and its own number in the other, so a block, page
// or byte in the wrong place shows up in a comparison. Block 2, page 1, word 5 is 21 05.
Data ImageBlock(uint8_t block) {
  Data bytes;
  for (size_t page = 0; page < kPages; ++page) {
    for (size_t word = 0; word < kMainBytes / 2; ++word) {
      bytes.insert(bytes.end(), {static_cast<uint8_t>(block << 4 | page), static_cast<uint8_t>(word)});
    }
    bytes.insert(bytes.end(), kSpareBytes, kErased);
  }
  return bytes;
}

Data BadBlock() {
  // The main area stays erased and the spare area is all zero. Both are the same with their bytes
  // exchanged, so this block fits either byte order.
  const Data page = Erased(kMainBytes) + Filled(kSpareBytes, 0);
  return page + page + page;
}

Data Exchanged(Data bytes) {
  // Needs an even number of bytes, since it touches them in pairs. A whole page or block always
  // has one here.
  for (size_t at = 0; at < bytes.size(); at += 2) std::swap(bytes[at], bytes[at + 1]);
  return bytes;
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  // Changes the first match. If `from` isn't in the text, replace() throws std::out_of_range, so a
  // case can't silently run with an unchanged job.
  return text.replace(text.find(from), from.size(), to);
}

// Each test gets a folder of its own, removed at the end. The helpers build on one another: RunJob
// puts a job text together, RunFile stores it as job.toml, and Command runs nandjob inside the
// test process and keeps both outputs until the next run.
class NandJob : public testing::Test {
 protected:
  NandJob() {
    std::string name = fs::temp_directory_path() / "nandjob-XXXXXX";
    // mkdtemp writes the folder's real name over the X characters, so it needs a string that may
    // be changed.
    m_folder = mkdtemp(name.data());
    // Three blocks, one fewer than the job's image_blocks, so the image's last block has no data
    // in the file.
    Write("image.bin", ImageBlock(0) + ImageBlock(1) + ImageBlock(2));
  }
  ~NandJob() override { fs::remove_all(m_folder); }

  void Write(const std::string& name, const Data& bytes) {
    std::ofstream(m_folder / name, std::ios::binary) << std::string(bytes.begin(), bytes.end());
  }

  Data Read(const std::string& name) {
    std::ifstream file(m_folder / name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), {});
  }

  std::set<std::string> Files() {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(m_folder)) names.insert(entry.path().filename());
    return names;
  }

  int Command(const std::vector<std::string>& arguments) {
    std::ostringstream out, err;
    const int code = nandjob::Main(arguments, out, err);
    m_out = out.str();
    m_err = err.str();
    return code;
  }

  int RunFile(const std::string& text, std::vector<std::string> options = {}) {
    Write("job.toml", Ascii(text));
    // The job file goes behind the options, as the last argument.
    options.push_back(m_folder / "job.toml");
    return Command(options);
  }

  int RunJob(const std::string& keys, const std::string& sockets, const std::string& fpga = "standard") {
    // The order matters in TOML: a key belongs to the table header above it, so top-level keys
    // must come before [settings]. For the same reason, text added at the end of `sockets` belongs
    // to the last socket.
    return RunFile("image = 'image.bin'\nfpga = '" + fpga + "'\n" + keys + kTables + sockets);
  }

  fs::path m_folder;
  std::string m_out;
  std::string m_err;
};

TEST_F(NandJob, SavesLoadsAndReadsBackInBothByteOrders) {
  for (const std::string fpga : {"standard", "accelerated"}) {
    for (const bool swap : {true, false}) {
      SCOPED_TRACE(fpga + (swap ? ", swapped" : ""));
      const std::string keys = swap ? "" : "byte_swap = false\n";
      // How a block looks in a device file: as in the image by default, and with the bytes of each
      // word exchanged when byte_swap is off.
      const auto stored = [&](uint8_t block) {
        return swap ? ImageBlock(block) : Exchanged(ImageBlock(block));
      };

      // The sockets are listed as 3 and 1, but the verdicts come in socket order.
      ASSERT_EQ(RunJob(keys + "chunk_blocks = 2",
                       "[[socket]]\nnumber = 3\nsave = 'three.bin'\n"
                       "[[socket]]\nnumber = 1\nbad_blocks = [1]\nsave = 'one.bin'",
                       fpga),
                0);
      EXPECT_THAT(m_out, EndsWith("\nsocket 1: pass\nsocket 3: pass\n"));
      EXPECT_THAT(m_out, HasSubstr(fpga == "standard" ? "FPGA version (0xC; revision 0)\nUsing"
                                                      : "FPGA version (0xF110; revision 6)\nUsing"));
      EXPECT_EQ(m_err, "");
      // Bad block 1 is skipped, so image blocks 1 and 2 move up to blocks 2 and 3. The rest of the
      // six blocks stays erased.
      EXPECT_EQ(Read("one.bin"), (stored(0) + BadBlock() + stored(1) + stored(2)).PaddedTo(kDeviceBytes));
      EXPECT_EQ(Read("three.bin"), (stored(0) + stored(1) + stored(2)).PaddedTo(kDeviceBytes));

      // Nothing is programmed in this run, so what it reads and verifies can come only from the
      // files that the first run saved.
      ASSERT_EQ(RunJob(keys + "steps = ['id-check', 'read', 'power-cycle', 'verify']",
                       "[[socket]]\nnumber = 2\nload = 'one.bin'\nread_to = 'read.bin'\n"
                       "[[socket]]\nnumber = 4\nload = 'three.bin'"),
                0);
      // Reading leaves the bad block out again and covers the four image blocks. The one missing
      // from image.bin comes back erased.
      EXPECT_EQ(Read("read.bin"), Read("image.bin").PaddedTo(4 * kBlockBytes));
    }
  }
  // The list is exact, so a leftover temporary file would fail here.
  EXPECT_THAT(Files(), testing::ElementsAre("image.bin", "job.toml", "one.bin", "read.bin", "three.bin"));
}

TEST_F(NandJob, LeavesDeselectedBlocksOutAndMarksOnTopOfALoadedFile) {
  Write("before.bin", (Erased(4 * kBlockBytes) + ImageBlock(4) + ImageBlock(5)));
  // The second range ends at 9, beyond the image and even the device, and is still accepted. The
  // job loads and saves the same file.
  ASSERT_EQ(RunJob("steps = ['program-verify']\ndeselect = [[1, 1], [3, 9]]",
                   "[[socket]]\nnumber = 1\nload = 'before.bin'\nbad_blocks = [5]\nsave = 'before.bin'"),
            0);
  const Data erased = Erased(kBlockBytes);
  // Blocks 4 and 5 lie behind the image. Block 4 keeps what was loaded, while the bad block mark
  // replaces the loaded contents of block 5.
  EXPECT_EQ(Read("before.bin"), ImageBlock(0) + erased + ImageBlock(2) + erased + ImageBlock(4) + BadBlock());
}

TEST_F(NandJob, AFailedSocketGivesExit1AndNamesItsFirstFailure) {
  const struct {
    const char* keys;
    const char* fault;
    const char* verdicts;
  } cases[] = {
      {"", "device_id = 0x75", "socket 1: pass\nsocket 2: FAIL (id-check, block 0, page 0)\n"},
      {"", "fail_erase = [2]", "socket 1: pass\nsocket 2: FAIL (erase, block 2, page 0)\n"},
      {"", "fail_program = [[1, 2], [2, 0]]", "socket 1: pass\nsocket 2: FAIL (program, block 1, page 2)\n"},
      {"steps = ['program', 'verify']", "flip_bits = [[2, 1, 100, 0x03]]",
       "socket 1: pass\nsocket 2: FAIL (verify, block 2, page 1)\n"},
      {"on_failure = 'stop'", "fail_program = [[1, 2]]",
       "socket 1: FAIL (job cut short)\nsocket 2: FAIL (program, block 1, page 2)\n"},
  };
  // The fault is added behind the second [[socket]] and so belongs to socket 2. With two failing
  // pages, the verdict names the first. With 'stop', socket 1 fails as well, though it has no
  // fault, because its job wasn't finished.
  for (const auto& [keys, fault, verdicts] : cases) {
    SCOPED_TRACE(fault);
    // Otherwise the size check below could be met by the file of the case before.
    fs::remove(m_folder / "two.bin");
    EXPECT_EQ(RunJob(keys, std::string("[[socket]]\nnumber = 1\n[[socket]]\nnumber = 2\nsave = 'two.bin'\n") +
                               fault),
              1);
    EXPECT_THAT(m_out, EndsWith(verdicts));
    EXPECT_EQ(m_err, "");
    EXPECT_EQ(Read("two.bin").size(), kDeviceBytes);
  }
}

TEST_F(NandJob, ARaiseGivesExit3AndStillSaves) {
  // The unknown type ends the job before anything is programmed, so the saved device is fully
  // erased. Exit code 3 sets this apart from a failed socket's 1.
  EXPECT_EQ(RunFile(Replaced(kTables, "0x01", "0xFFFF") + "[[socket]]\nnumber = 4\nsave = 'four.bin'"), 3);
  EXPECT_THAT(m_out, EndsWith("socket 4: FAIL (job cut short)\n"));
  EXPECT_THAT(m_err, MatchesRegex("error [0-9]+ at [^ ]*BadBlockMgr\\.cpp:[0-9]+: "
                                  "Unsupported Bad block handling type ID=0xFFFF\n"));
  EXPECT_EQ(Read("four.bin"), Erased(kDeviceBytes));
}

TEST_F(NandJob, ABadJobFileGivesExit2NamesTheKeyAndTouchesNoOutput) {
  const std::string socket = "[[socket]]\nnumber = 1\nsave = 'old.bin'\nread_to = 'new.bin'\n";
  // Starts with a line break, so that a case can put a top-level key in front. Text added behind
  // it goes on with socket 1 or opens another socket.
  const std::string good = "\n" + kTables + socket;
  const std::pair<std::string, std::string> cases[] = {
      {"steps = [" + good, "job.toml:"},
      {"imag = 'image.bin'" + good, "imag: unknown key"},
      {"image = 'absent.bin'" + good, "image: cannot read"},
      {"image = 'large.bin'" + good, "image: "},
      {"steps = ['burn']" + good, "steps: \"burn\" is not one of"},
      {"fpga = 12" + good, "fpga: must be a string"},
      {"byte_swap = 1" + good, "byte_swap: must be true or false"},
      {"chunk_blocks = 0" + good, "chunk_blocks: 0 is out of range"},
      {"on_failure = 'retry'" + good, "on_failure: "},
      {"deselect = [[3, 2]]" + good, "deselect: 2 is out of range"},
      {"deselect = [3]" + good, "deselect: each item must be [first, last]"},
      {socket, "settings: is missing"},
      {Replaced(good, "0x01", "-1"), "settings.Bad block handling type: -1 is out of range"},
      {Replaced(good, "0x01", "0x100000000"), "settings.Bad block handling type: 4294967296 is out of range"},
      {Replaced(good, "0x01", "1.0"), "settings.Bad block handling type: must be an integer"},
      {Replaced(good, "width = 16", "width = 32"), "device.width: must be 8 or 16"},
      {Replaced(good, "spare_words = 8", ""), "device.spare_words: is missing"},
      {Replaced(good, "per_block = 3", "per_block = 257"), "device.pages_per_block: 257 is out of range"},
      {Replaced(good, "max_bad_blocks = 2", "max_bad_blocks = 6"),
       "device.max_bad_blocks: 6 is out of range"},
      {kTables, "socket: is missing"},
      {good + "[[socket]]\nnumber = 5", "socket.number: 5 is out of range"},
      {good + "[[socket]]\nnumber = 1", "socket.number: 1 is listed twice"},
      {good + "[[socket]]\nnumber = 2\nsave = 'old.bin'", "socket.save: "},
      {good + "[[socket]]\nnumber = 2\nsave = 'absent/new.bin'", "socket.save: cannot write"},
      {good + "bad_blocks = [6]", "socket.bad_blocks: 6 is out of range"},
      {good + "load = 'image.bin'", "socket.load: "},
      {good + "fail_program = [[0, 3]]", "socket.fail_program: 3 is out of range"},
      {good + "flip_bits = [[0, 0, 528, 1]]", "socket.flip_bits: 528 is out of range"},
      {"steps = ['read']" + Replaced(good, "read_to = 'new.bin'", ""), "steps: \"read\" needs exactly one"},
      {"steps = ['read']" + good + "[[socket]]\nnumber = 2\nread_to = 'other.bin'", "socket.read_to: "},
  };
  // One byte more than the whole device holds. The limits in the cases are also the first values
  // out of range: block 6 of 6, page 3 of 3, and byte 528 of a 528-byte page.
  Write("large.bin", Erased(kDeviceBytes + 1));
  Write("old.bin", Ascii("old"));
  for (const auto& [text, message] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(RunFile(text), 2);
    EXPECT_THAT(m_err, StartsWith(m_folder / "job.toml:"));
    EXPECT_THAT(m_err, HasSubstr(message));
    EXPECT_EQ(m_out, "");
    // The job names old.bin and new.bin as outputs. The old one must keep its contents and the new
    // one must not appear, even where the mistake is in the last line of the job.
    EXPECT_EQ(Read("old.bin"), Ascii("old"));
    EXPECT_THAT(Files(), testing::ElementsAre("image.bin", "job.toml", "large.bin", "old.bin"));
  }

  EXPECT_EQ(Command({m_folder / "absent.toml"}), 2);
  EXPECT_THAT(m_err, HasSubstr("absent.toml: cannot be read"));
  EXPECT_EQ(Command({"--lost"}), 2);
  EXPECT_THAT(m_err, StartsWith("usage: "));
}

TEST_F(NandJob, ListsTheRegistry) {
  EXPECT_EQ(Command({"--list"}), 0);
  // The line break in front lets the pattern match a whole line even if it is the first one.
  EXPECT_THAT('\n' + m_out, HasSubstr("\n0x01 Skip Bad Blocks\n"));
  std::istringstream lines(m_out);
  for (std::string line; std::getline(lines, line);) EXPECT_THAT(line, MatchesRegex("0x[0-9A-F]{2,} .+"));
}

TEST_F(NandJob, OnlyDebugShowsTheConsole) {
  const auto console_with = [&](const std::vector<std::string>& options) {
    // Catches what the process itself writes to stderr, which is separate from the `err` stream
    // that Command hands to Main.
    testing::internal::CaptureStderr();
    const int code = RunFile("fpga = 'standard'" + kTables + "[[socket]]\nnumber = 1", options);
    const std::string console = testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, 0);
    return console;
  };
  EXPECT_EQ(console_with({}), "");
  const std::string plain_output = m_out;
  EXPECT_THAT(console_with({"--debug"}), HasSubstr("StdNand::BlankCheck_Std()\n"));
  // The debug text must not find its way into the regular output.
  EXPECT_EQ(m_out, plain_output);
}

}  // namespace
