/*
 * Collects output under a temporary name and renames it once it is complete. The order is Write,
 * Close, Publish, and a file dropped earlier leaves nothing behind.
 */
#include "sim/nandjob/OutputFile.h"

#include <unistd.h>

#include <string>
#include <utility>

#include "sim/nandjob/JobFile.h"

namespace nandjob {

OutputFile::OutputFile(std::filesystem::path path)
    : m_path(std::move(path)),
      m_temporary(m_path.string() + ".tmp" + std::to_string(getpid())),
      m_stream(m_temporary, std::ios::binary) {}

OutputFile::~OutputFile() {
  std::error_code ignored;
  // After Publish the temporary name no longer exists, and this does nothing.
  std::filesystem::remove(m_temporary, ignored);
}

void OutputFile::Write(ConstBytes bytes) {
  m_stream.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void OutputFile::Close() {
  m_stream.close();
  // Write checks nothing: a failed open or write stays recorded in the stream until this test.
  if (!m_stream) throw Refusal(m_path.string() + ": cannot be written");
}

void OutputFile::Publish() {
  std::error_code error;
  std::filesystem::rename(m_temporary, m_path, error);
  if (error) throw Refusal(m_path.string() + ": " + error.message());
}

}  // namespace nandjob
