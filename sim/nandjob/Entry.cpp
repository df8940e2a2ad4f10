/*
 * Reads typed values out of a parsed TOML tree, and turns a wrong kind, range or key into a
 * Refusal. An Entry points to the file path and the node without owning them, so both must outlive
 * it. Member extends the dotted key on the way down the tree. Refuse does not return, so the code
 * after a check can rely on what was checked.
 */
#include "sim/nandjob/Entry.h"

#include <algorithm>

#include "sim/Journal.h"
#include "sim/nandjob/JobFile.h"

namespace nandjob {

void Entry::Refuse(const std::string& what) const {
  throw Refusal(m_file->string() + ": " + m_key + ": " + what);
}

std::string Entry::Text() const {
  if (!IsText()) Refuse("must be a string");
  const std::string& text = m_node->as_string()->get();
  // TOML can escape a null into a string, and a C string made from it, such as a path for the
  // system, would end there.
  if (text.find('\0') != std::string::npos) Refuse("must not hold a null character");
  return text;
}

bool Entry::Flag() const {
  if (!m_node->is_boolean()) Refuse("must be true or false");
  return m_node->as_boolean()->get();
}

uint32_t Entry::Number(uint32_t lowest, uint32_t highest) const {
  if (!m_node->is_integer()) Refuse("must be an integer");
  const long long value = m_node->as_integer()->get();
  // Compared in 64 bits, before the cast: -1 stays below 0, and 4294967296 is refused instead of
  // wrapping to 0.
  if (value < lowest || value > highest) {
    Refuse(sim::Print("%lld is out of range (%u to %u)", value, lowest, highest));
  }
  return static_cast<uint32_t>(value);
}

std::filesystem::path Entry::Path() const {
  if (Text().empty()) Refuse("must name a file");
  // An absolute path replaces the folder of the job file.
  return m_file->parent_path() / Text();
}

std::vector<Entry> Entry::Items() const {
  if (!m_node->is_array()) Refuse("must be an array");
  std::vector<Entry> items;
  // The items carry the key of the array, so a refusal names the array and not the position in it.
  for (const toml::node& item : *m_node->as_array()) items.emplace_back(*m_file, m_key, item);
  return items;
}

std::vector<Entry> Entry::Tuple(size_t size, const char* shape) const {
  if (!m_node->is_array() || m_node->as_array()->size() != size) {
    Refuse(sim::Print("each item must be %s", shape));
  }
  return Items();
}

const toml::table& Entry::Table() const {
  if (!m_node->is_table()) Refuse("must be a table");
  return *m_node->as_table();
}

Entry Entry::Member(std::string_view key, const toml::node& node) const {
  // "blocks" in the table "device" becomes "device.blocks"; the root's key is empty and adds no
  // dot.
  return {*m_file, (m_key.empty() ? "" : m_key + '.') + std::string(key), node};
}

std::vector<std::pair<std::string, Entry>> Entry::Members() const {
  std::vector<std::pair<std::string, Entry>> members;
  for (const auto& [key, node] : Table()) members.emplace_back(key.str(), Member(key.str(), node));
  return members;
}

void Entry::Allow(std::initializer_list<std::string_view> keys) const {
  for (const auto& [key, member] : Members()) {
    if (std::ranges::find(keys, key) == keys.end()) member.Refuse("unknown key");
  }
}

std::optional<Entry> Entry::Optional(std::string_view key) const {
  const toml::node* const node = Table().get(key);
  return node != nullptr ? std::optional(Member(key, *node)) : std::nullopt;
}

Entry Entry::Required(std::string_view key) const {
  // A missing key has no node, so the table's own is passed, just to build the key for the
  // message.
  if (!Table().contains(key)) Member(key, *m_node).Refuse("is missing");
  return *Optional(key);
}

std::vector<Entry> Entry::ItemsOf(std::string_view key) const {
  const std::optional<Entry> array = Optional(key);
  return array ? array->Items() : std::vector<Entry>();
}

}  // namespace nandjob
