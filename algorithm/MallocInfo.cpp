// The ledger of allocations. The algorithm itself keeps none.
#include <algorithm>
#include <cstdio>

#include "include/LM_Phapi.h"
#include "include/Memory.h"

namespace {

struct MallocRecord {
  const void* pointer;
  int line;
  char file[100];
};

constinit HeapArray<MallocRecord> MallocInfo;

// Moves the records into a new array of `count`. When it grows, the caller has to fill the last
// record; when it shrinks, the tail is lost.
void Resize(uint32_t count) {
  HeapArray<MallocRecord> resized;
  resized.Take(count);
  std::copy_n(MallocInfo.begin(), std::min(count, MallocInfo.size()), resized.begin());
  MallocInfo = std::move(resized);
}

}  // namespace

void AddMallocInfo(const void* pointer, int line, const char* file) {
  Resize(MallocInfo.size() + 1);
  MallocRecord& record = MallocInfo[MallocInfo.size() - 1];
  record.pointer = pointer;
  record.line = line;
  // Keeps a copy of the name, so the caller's string need not outlive the record; names over 99
  // characters are cut.
  std::snprintf(record.file, sizeof record.file, "%s", file);
}

// Closes the gap by shifting the later records down, which keeps them in order of allocation. An
// unknown pointer is ignored.
void RemoveMallocInfo(const void* pointer) {
  MallocRecord* const record = std::ranges::find(MallocInfo, pointer, &MallocRecord::pointer);
  if (record == MallocInfo.end()) return;
  std::copy(record + 1, MallocInfo.end(), record);
  Resize(MallocInfo.size() - 1);
}

void DumpMallocInfo() {
  dbgprintf("DumpMallocInfo:\n");
  for (const MallocRecord& record : MallocInfo) {
    dbgprintf("MALLOC: p=0x%zX, %s line %d\n", reinterpret_cast<size_t>(record.pointer), record.file,
              record.line);
  }
}

void ClearMallocInfo() { MallocInfo.Release(); }
