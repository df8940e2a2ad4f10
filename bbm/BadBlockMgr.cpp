#include "bbm/BadBlockMgr.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "bbm/Scheme.h"

namespace {

constexpr char ErrMsgQueryBBScheme[] = "Error querying BadBlocking Scheme";
constexpr char ErrMsgConBBScheme[] = "Error constructing BadBlocking Scheme";
constexpr char kNotInitialized[] = "not intialized";

std::array<BadBlockMgr::QueryFunction, 256> BBQ_Ptrs;
size_t iNumBBQEntries = 0;

// Asks a registry entry for one field; false when it refuses.
template <class Field>
bool Ask(BadBlockMgr::QueryFunction entry, BadBlockMgr::BB_SUPPORT_QUERY_E query, Field& field) {
  void* answer = nullptr;
  if (!entry(query, &answer)) return false;
  if constexpr (std::is_pointer_v<Field>) {
    field = reinterpret_cast<Field>(answer);
  } else {
    field = static_cast<Field>(reinterpret_cast<uintptr_t>(answer));
  }
  return true;
}

// A text that may outgrow a Text, in the module heap.
class LongText {
 public:
  explicit LongText(size_t capacity) { m_chars.Take(capacity); }

  void Append(const char* piece) {
    const size_t count = std::min(std::strlen(piece), m_chars.size() - 1 - m_size);
    std::copy_n(piece, count, &m_chars[m_size]);
    m_size += count;
    m_chars[m_size] = '\0';
  }
  void Clear() { m_chars[m_size = 0] = '\0'; }
  const char* c_str() const { return m_chars.data(); }
  size_t size() const { return m_size; }

 private:
  HeapArray<char> m_chars;
  size_t m_size = 0;
};

// A line of any length, posted in the pieces of MgrLogMsg as soon as they are complete, so that no more of
// it is held than two pieces.
class PiecedLine {
 public:
  void Append(std::string_view text) {
    while (!text.empty()) {
      const size_t count = std::min(text.size(), m_chars.size() - m_size);
      std::copy_n(text.data(), count, &m_chars[m_size]);
      m_size += count;
      text.remove_prefix(count);
      PostCompletePieces();
    }
  }
  void Append(const Text& text) { Append(std::string_view(text.c_str(), text.size())); }
  // Posts the rest, even when there is none.
  void Finish() { Post(m_size); }

 private:
  // A piece ends after the last comma of its first kEvtLogLineLength characters, or with the last of
  // those when there is none. More characters after it mean that the piece is complete.
  void PostCompletePieces() {
    while (m_size > kEvtLogLineLength) {
      const size_t comma = std::string_view(m_chars.data(), kEvtLogLineLength).rfind(',');
      Post(comma != std::string_view::npos && comma != 0 ? comma + 1 : kEvtLogLineLength);
    }
  }

  void Post(size_t length) {
    Log("%.*s", static_cast<int>(length), m_chars.data());
    std::copy(&m_chars[length], &m_chars[m_size], m_chars.data());
    m_size -= length;
  }

  std::array<char, 2 * kEvtLogLineLength> m_chars;
  size_t m_size = 0;
};

const char* SpareAreaWord(uint32_t type) {
  switch (type) {
    case SPARE_AREA_UNUSED: return "unused";
    case SPARE_AREA_ENABLED: return "enabled";
    case SPARE_AREA_ECC: return "ecc";
    case SPARE_AREA_ECC_LINUX: return "ecc linux";
    case SPARE_AREA_UPDATE_ECC_FIELD: return "update ecc field";
    case SPARE_AREA_ECC_IMX31: return "ecc imx31";
    default: return "unkonw option";
  }
}

void RequireSize(uint32_t provided, uint64_t max, const char* text, Where where = Where::current()) {
  if (provided <= max) return;
  Raise(ERR_IMAGE_TOO_LARGE,
        Format("%s (%d bytes provided, %d bytes max)", text, provided, static_cast<uint32_t>(max)), where);
}

}  // namespace

// ---- The registry ----

bool SchemeInfo::QueryBBScheme(BadBlockMgr::BB_SUPPORT_QUERY_E query, void** out) const {
  switch (query) {
    case BadBlockMgr::BB_QUERY_NAME: *out = const_cast<char*>(name); return true;
    case BadBlockMgr::BB_QUERY_UNIQUE_ID: *out = reinterpret_cast<void*>(uintptr_t{id}); return true;
    case BadBlockMgr::BB_QUERY_FILE_NAME: *out = const_cast<char*>(file_name); return true;
    case BadBlockMgr::BB_QUERY_CONSTRUCTOR: *out = reinterpret_cast<void*>(construct); return true;
  }
  return false;
}

bool SchemeInfo::ReadFrom(BadBlockMgr::QueryFunction query) {
  return Ask(query, BadBlockMgr::BB_QUERY_NAME, name) && Ask(query, BadBlockMgr::BB_QUERY_UNIQUE_ID, id) &&
         Ask(query, BadBlockMgr::BB_QUERY_FILE_NAME, file_name) &&
         Ask(query, BadBlockMgr::BB_QUERY_CONSTRUCTOR, construct);
}

void BadBlockMgr::ClearBBSchemes() { iNumBBQEntries = 0; }

int BadBlockMgr::AddBBScheme(QueryFunction query) {
  if (iNumBBQEntries == BBQ_Ptrs.size()) {
    dbgprintf("BadBlockMgr::AddBBScheme Over range while iNumBBQEntries = #%zu\n", iNumBBQEntries);
    return -1;
  }
  BBQ_Ptrs[iNumBBQEntries++] = query;
  return static_cast<int>(iNumBBQEntries);
}

std::span<const BadBlockMgr::QueryFunction> BadBlockMgr::BBSchemes() {
  return std::span(BBQ_Ptrs).first(iNumBBQEntries);
}

int BadBlockMgr::GetAllBBSchemes() {
  constexpr size_t kFlushAt = 1024;
  LongText text(2 * kFlushAt);
  text.Append("Registered Bad Blocking schemes are:\n");
  for (const QueryFunction fpQuery : BBSchemes()) {
    if (fpQuery == nullptr) Raise(ERR_CHECK_FAILED, "assert failed: fpQuery!=NULL");
    SchemeInfo info{};
    text.Append(info.ReadFrom(fpQuery)
                    ? Format("    %-30s\tID=0x%2X  FileName=%-20s\n", info.name, info.id, info.file_name)
                    : Format("%s\n", ErrMsgQueryBBScheme));
    if (text.size() >= kFlushAt) {
      dbgprintf("%s", text.c_str());
      text.Clear();
    }
  }
  if (text.size() != 0) dbgprintf("%s", text.c_str());
  return static_cast<int>(iNumBBQEntries);
}

bool BadBlockMgr::GetBBSchemeCallBack(uint32_t id, QueryFunction* out) {
  const auto schemes = BBSchemes();
  const auto found = std::ranges::find_if(schemes, [id](QueryFunction query) {
    uint32_t its_id = 0;
    return Ask(query, BB_QUERY_UNIQUE_ID, its_id) && its_id == id;
  });
  *out = found == schemes.end() ? nullptr : *found;
  return *out != nullptr;
}

bool BadBlockMgr::BBSchemeGetName(QueryFunction query, const char** name) {
  *name = nullptr;
  return Ask(query, BB_QUERY_NAME, *name) && *name != nullptr;
}

bool BadBlockMgr::BBSchemeContruct(QueryFunction query, const BB_SCHEME_PARAMS* params, BadBlockMgr** out) {
  ConstructFunction construct = nullptr;
  if (!Ask(query, BB_QUERY_CONSTRUCTOR, construct) || construct == nullptr) return false;
  *out = construct(params);
  return true;
}

BadBlockMgr* BadBlockMgr::Construct(const BB_SCHEME_PARAMS* params, const char* setting_name) {
  if (setting_name == nullptr) setting_name = m_spec_func_BB_type;
  const uint32_t id = SFValueGetPrivate(setting_name);

  QueryFunction query = nullptr;
  if (!GetBBSchemeCallBack(id, &query)) {
    Raise(ERR_GENERAL, Format("Unsupported %s ID=0x%2X", setting_name, id));
  }
  const char* name = nullptr;
  if (!BBSchemeGetName(query, &name)) Raise(ERR_GENERAL, ErrMsgQueryBBScheme);
  Log("Bad blocking scheme = %s", name);

  BadBlockMgr* scheme = nullptr;
  if (!BBSchemeContruct(query, params, &scheme)) Raise(ERR_GENERAL, ErrMsgConBBScheme);
  return scheme;
}

// ---- Life and settings ----

BadBlockMgr::BadBlockMgr(const BB_SCHEME_PARAMS& params, uint32_t bb_mark_offset)
    : m_dev_blocks(params.dev_blocks),
      m_image_blocks(params.image_blocks),
      m_die_avail_start(params.die_avail_start),
      m_die_image_start(params.die_image_start),
      m_whole_avail_size(params.whole_avail_size),
      m_die_avail_end(params.die_avail_end),
      m_die_image_end(params.die_image_end),
      m_pages_per_block(params.pages_per_block),
      m_page_size(params.page_size),
      m_mainarea_size(params.page_size),
      m_spare_size(params.spare_size),
      m_raw_page_size(params.page_size + params.spare_size),
      m_mainarea_sz_bytes(params.page_size * params.dev_width / 8),
      m_spare_sz_bytes(params.spare_size * params.dev_width / 8),
      m_raw_page_sz_bytes(m_raw_page_size * (params.dev_width / 8)),
      m_page_sz_bytes(m_raw_page_sz_bytes),
      m_dev_word_size(params.dev_width / 8),
      m_dev_width(params.dev_width),
      m_max_bad_blocks(params.max_bad_blocks),
      m_prog_api_p(params.prog_api_p),
      m_bb_mark_offset(bb_mark_offset) {}

BadBlockMgr::~BadBlockMgr() { dbgprintf("BadBlockMgr: dtor\n"); }

uint32_t BadBlockMgr::SFValueGetPrivate(const char* name, Where where) {
  const std::optional<uint32_t> value = Setting(name);
  if (!value) Raise(ERR_GENERAL, Format("Missing parameter: %s", name), where);
  return *value;
}

void BadBlockMgr::ReadNeededGoodArea() {
  m_needed_good_blk_start = SettingOr(m_spec_func_needed_good_blk_start, 0);
  m_needed_good_blk_size = SettingOr(m_spec_func_needed_good_blk_size, 0);
  if (uint64_t{m_needed_good_blk_start} + m_needed_good_blk_size > m_dev_blocks) {
    Raise(ERR_GENERAL, "NeededGoodBlock area exceeds device size.");
  }
}

void BadBlockMgr::Initialize() {
  ReadNeededGoodArea();

  m_spare_area_type = SPARE_AREA_ENABLED;  // whatever the setting says
  if (const auto type = Setting(m_spec_func_spare_area_type)) {
    Log("Spare Area settings = %s", SpareAreaWord(*type));
    dbgprintf(
        "Please note spare area will normally programmed even set as DISABLED unless BBM has other "
        "handling\n");
  }
  dbgprintf("BadBlockMgr: _BB_DEBUG defined, parameterchecks are enabled\n");

  TakeEmptyLists();
  m_post_info_count = 0;
  m_init_done = true;
}

uint32_t BadBlockMgr::UserDataSizeCheck(uint64_t max_bytes) const {
  const uint32_t image = ImageFileBytes();
  if (m_whole_avail_size == 0) {
    RequireSize(image, max_bytes, "User data image size exceeds maximum available size");
    return image;
  }
  const uint32_t die_space = m_die_avail_end - m_die_avail_start;
  RequireSize(image, m_whole_avail_size,
              "Whole user data image size exceeds whole maximum available size on the devic");
  RequireSize(m_die_image_end - m_die_image_start, die_space,
              "User data image size for the Die exceeds maximum available size on the Die");
  RequireSize(die_space, max_bytes,
              "User data image size exceeds maximum available size on the Die for the requirement of the "
              "BadBlockScheme");
  return image;
}

// ---- The bad-block lists ----

void BadBlockMgr::TakeEmptyLists() {
  // All go first, so that the new ones find the heap in one piece.
  for (auto& list : m_bad_blk_list_p) list.Release();
  m_bad_blk_listed = {};
  m_bad_blk_found = {};
  // The one entry beyond the limit records that the limit was exceeded, and a few more take what a scheme
  // keeps away from its image (the rest of a group of four, or its table blocks), so that adding them asks
  // the heap for nothing. No device has more bad blocks than blocks, whatever limit a scheme takes from its
  // settings.
  constexpr uint32_t kSchemeEntries = 3;
  for (auto& list : m_bad_blk_list_p) {
    list.Take(uint64_t{std::min(m_max_bad_blocks, m_dev_blocks)} + 1 + kSchemeEntries);
  }
}

void BadBlockMgr::NewDevicesNotify() {
  if (!m_init_done) Raise(ERR_CHECK_FAILED, kNotInitialized);
  TakeEmptyLists();
}

int BadBlockMgr::ReportBadBlock(DutMask duts, uint32_t blk) {
  if (!m_init_done) Raise(ERR_CHECK_FAILED, kNotInitialized);
  for (const Dut dut : kAllDuts) {
    if (!HasDut(duts, dut)) continue;
    if (m_bad_blk_listed[dut] <= m_max_bad_blocks) {
      AddToBadBlocks(dut, blk);
    } else {
      ++m_bad_blk_found[dut];
    }
  }
  return 0;
}

void BadBlockMgr::AddToBadBlocks(Dut dut, uint32_t blk) {
  HeapArray<BB_LIST_ENTRY>& list = m_bad_blk_list_p[dut];
  if (m_bad_blk_listed[dut] == list.size()) {
    HeapArray<BB_LIST_ENTRY> longer;
    longer.Take(list.size() + 1);
    std::ranges::copy(list, longer.begin());
    list = std::move(longer);
  }
  list[m_bad_blk_listed[dut]++] = {.bad_blk = blk};
  ++m_bad_blk_found[dut];
}

bool BadBlockMgr::ReportDut(Dut dut, uint16_t expected) {
  return !Host().DUTFailReport(AlgorithmTypes::READ, DutBit(dut), 0, expected);
}

bool BadBlockMgr::FailDut(Dut dut, uint16_t expected, const char* format, ...) {
  Text line;
  va_list arguments;
  va_start(arguments, format);
  line.AppendList(format, arguments);
  va_end(arguments);
  Host().EvtLogPost(line);
  return ReportDut(dut, expected);
}

bool BadBlockMgr::CheckLimits(Dut dut) {
  if (m_bad_blk_listed[dut] > m_max_bad_blocks) {
    const uint32_t listed = std::exchange(m_bad_blk_listed[dut], m_max_bad_blocks);
    return FailDut(dut, 1, "To many bad blocks on Skt%d, need:%d blocks", SocketOf(dut), listed + 1);
  }
  for (const BB_LIST_ENTRY& entry : BadBlocks(dut)) {
    const uint32_t blk = entry.bad_blk;
    if (blk == 0) return FailDut(dut, 1, "Block 0 is bad on Skt%d", SocketOf(dut));
    if (blk >= m_needed_good_blk_start && blk - m_needed_good_blk_start < m_needed_good_blk_size) {
      return FailDut(dut, 1, "Bad block in Required good block area on Skt%d", SocketOf(dut));
    }
  }
  return false;
}

bool BadBlockMgr::BadBlocksReadNotify() {
  bool stop = false;
  for (const Dut dut : kAllDuts) stop |= CheckLimits(dut);
  return stop;
}

void BadBlockMgr::PostBadBlockInfo() {
  ++m_post_info_count;
  for (const Dut dut : kAllDuts) {
    PiecedLine line;
    line.Append(Format("Skt%d bad blocks= ", SocketOf(dut)));
    if (IsActive(dut)) {
      line.Append(Format("<%2d>", m_bad_blk_found[dut]));
      if (m_bad_blk_found[dut] > m_bad_blk_listed[dut]) {
        line.Append(Format(" found(only %2d listed)", m_bad_blk_listed[dut]));
      }
    } else {
      line.Append("<disabled> ");
    }
    for (const BB_LIST_ENTRY& entry : BadBlocks(dut)) line.Append(Format(" %d,", entry.bad_blk));
    line.Finish();
  }
}

void BadBlockMgr::MgrLogMsg(const char* msg, size_t buf_len) {
  PiecedLine line;
  line.Append(std::string_view(msg, std::find(msg, msg + buf_len, '\0')));
  line.Finish();
}

// ---- Skipping ----

PerDut<uint32_t> BadBlockMgr::SkipTranslate(uint32_t logical, uint32_t start) {
  return ForEachDut([&](Dut dut) { return BadBlocks(dut).Skip(logical, start); });
}

PerDut<uint32_t> BadBlockMgr::BlockNumTranslate_Skip(uint32_t logical, uint32_t start) {
  return SkipTranslate(logical, start);
}

// ---- Page data ----

uint32_t BadBlockMgr::NumWordsProgPerPageGet(uint32_t, uint32_t) {
  return m_page_size + (m_spare_area_type != 0 ? m_spare_size : 0);
}

uint32_t BadBlockMgr::NumWordsReadPerPageGet(uint32_t blk, uint32_t page) {
  return NumWordsProgPerPageGet(blk, page);
}

Bytes BadBlockMgr::ImagePage(uint32_t blk, uint32_t page, const ImagePageInfo& info) {
  if (ImageOffset(blk, page) >= ImageOffset(m_image_blocks)) Raise(ERR_BLOCK_MAP);
  if ((blk > NumBlocksProgGet() && blk > NumBlocksReadGet()) || page > m_pages_per_block) {
    Raise(ERR_BLOCK_MAP);
  }
  return ChunkPage(blk, page, info);
}

Bytes BadBlockMgr::ChunkPage(uint32_t blk, uint32_t page, const ImagePageInfo& info) const {
  // imageOffset has 32 bits, and so has this difference: a page in front of the chunk is far behind it.
  const uint32_t in_chunk = static_cast<uint32_t>(ImageOffset(blk, page)) - info.imageOffset;
  const Bytes chunk = info.Bytes();
  if (uint64_t{in_chunk} + m_page_sz_bytes > chunk.size()) Raise(ERR_BLOCK_MAP);
  return chunk.subspan(in_chunk, m_page_sz_bytes);
}

BadBlockMgr::PageData BadBlockMgr::PageDataGet(uint32_t blk, uint32_t page, ImagePageInfo& info) {
  return PageData::Gang(ImagePage(blk, page, info));
}

Bytes BadBlockMgr::PageDataGetRead(uint32_t blk, uint32_t page, ImagePageInfo& info) {
  return ImagePage(blk, page, info);
}

bool BadBlockMgr::ImageBlockHasData(uint32_t blk) const {
  HostArray<uint8_t> buffer;
  buffer.Take(m_page_sz_bytes, kErased);
  return ImageBlockHasData(blk, buffer);
}

bool BadBlockMgr::ImageBlockHasData(uint32_t blk, Bytes buffer) const {
  Fill(buffer, kErased);
  for (uint32_t page = 0; page < m_pages_per_block; ++page) {
    ImageBytesGet(ImageOffset(blk, page), buffer);  // what the image lacks stays erased
    if (!IsErased(buffer)) return true;
  }
  return false;
}

void BadBlockMgr::BBMgr_SwapEndian(Bytes src, uint32_t count, Bytes dst, uint8_t width) {
  if (dst.empty()) dst = src;
  if (dst.empty()) Raise(ERR_GENERAL, "wrong parameters 1\n");
  const uint32_t bits = width != 0 ? width : m_dev_width;
  if (count == 0) count = m_page_sz_bytes;
  if (bits != 8 && bits != 16 && bits != 32) Raise(ERR_GENERAL, "wrong parameters 2\n");
  if (count % (bits / 8) != 0) Raise(ERR_GENERAL, "wrong parameters A\n");

  PutBytes(dst, 0, Slice(src, 0, count));
  ReverseUnits(dst.first(count), bits / 8);
}

void BadBlockMgr::BBTable_Flexmemcpy(Bytes dst, ConstBytes src, uint32_t count, uint8_t width) {
  const uint32_t bits = width != 0 ? width : m_dev_width;
  if (count == 0) count = m_raw_page_size;
  if (bits != 8 && bits != 16) Raise(ERR_GENERAL, "BBTable_Flexmemcpy Error\n");

  const uint32_t word_bytes = bits / 8;
  for (uint32_t word = 0; word < count; ++word) {
    PutNumber(dst, word * word_bytes, word_bytes, ByteOrder::kBig, GetBe16(src, 2 * word));
  }
}
