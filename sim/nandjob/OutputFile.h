#pragma once

#include <filesystem>
#include <fstream>

#include "bbm/Bytes.h"

namespace nandjob {

// A file that appears whole or not at all: it is written under a temporary name beside its own.
class OutputFile {
 public:
  explicit OutputFile(std::filesystem::path path);
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  // Removes what was not published.
  ~OutputFile();

  void Write(ConstBytes bytes);
  // Both throw Refusal. Publish gives the closed file its name.
  void Close();
  void Publish();

 private:
  std::filesystem::path m_path;
  std::filesystem::path m_temporary;
  std::ofstream m_stream;
};

}  // namespace nandjob
