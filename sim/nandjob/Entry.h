#pragma once

#include <toml++/toml.h>

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nandjob {

// One value of a job file, which knows its own key. Each way of reading it throws a Refusal, naming the
// file and that key, when the value is not of that kind.
class Entry {
 public:
  Entry(const std::filesystem::path& file, std::string key, const toml::node& node)
      : m_file(&file), m_key(std::move(key)), m_node(&node) {}

  [[noreturn]] void Refuse(const std::string& what) const;

  bool IsText() const { return m_node->is_string(); }
  std::string Text() const;
  bool Flag() const;
  uint32_t Number(uint32_t lowest = 0, uint32_t highest = UINT32_MAX) const;
  // Relative to the job file.
  std::filesystem::path Path() const;

  // The value that the text stands for.
  template <class T>
  T Choice(std::initializer_list<std::pair<std::string_view, T>> choices) const {
    std::string names;
    for (const auto& [name, value] : choices) {
      if (name == Text()) return value;
      names += (names.empty() ? "\"" : ", \"") + std::string(name) + '"';
    }
    Refuse('"' + Text() + "\" is not one of " + names);
  }

  // ---- An array ----

  std::vector<Entry> Items() const;
  // One of exactly `size` items, which `shape` shows.
  std::vector<Entry> Tuple(size_t size, const char* shape) const;

  // ---- A table ----

  std::vector<std::pair<std::string, Entry>> Members() const;
  // Refuses any other key.
  void Allow(std::initializer_list<std::string_view> keys) const;
  std::optional<Entry> Optional(std::string_view key) const;
  Entry Required(std::string_view key) const;
  // The items of an array that may be left out.
  std::vector<Entry> ItemsOf(std::string_view key) const;

 private:
  const toml::table& Table() const;
  Entry Member(std::string_view key, const toml::node& node) const;

  const std::filesystem::path* m_file;
  std::string m_key;
  const toml::node* m_node;
};

}  // namespace nandjob
