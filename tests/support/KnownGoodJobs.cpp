/*
 * Gathers the job rows that static objects in test files hand over, sorts them by ID, names them
 * and builds a Rig from each.
 */
#include "tests/support/KnownGoodJobs.h"

#include <algorithm>

Rig KnownGoodJob::MakeRig() const {
  Rig rig(id, device);
  if (query != nullptr) rig.Scheme(query);
  rig.Set(settings).Bad(bad);
  if (!select.empty()) rig.SelectOnly(select);
  if (prepare) prepare(rig);
  return rig;
}

KnownGoodJobs::KnownGoodJobs(std::initializer_list<KnownGoodJob> rows) {
  // upper_bound puts a row after those with an equal ID, so duplicates keep their order of
  // arrival.
  for (const KnownGoodJob& row : rows)
    Rows().insert(std::ranges::upper_bound(Rows(), row.id, {}, &KnownGoodJob::id), row);
}

std::string KnownGoodJobs::NameOf(size_t row) {
  const uint32_t id = Rows().at(row).id;
  const auto first = static_cast<size_t>(std::ranges::find(Rows(), id, &KnownGoodJob::id) - Rows().begin());
  return row == first ? sim::Print("Id%02X", id) : sim::Print("Id%02X_%zu", id, row - first + 1);
}

std::vector<KnownGoodJob>& KnownGoodJobs::Rows() {
  // Built on first use, since constructors of static objects elsewhere may need it before main.
  static std::vector<KnownGoodJob> rows;
  return rows;
}
