// What looks like a fault to the sweep, but is what the job was told to do.
#pragma once

#include <cstdint>
#include <string_view>

namespace sweep {

bool IsExempt(uint32_t scheme_id, std::string_view variation, std::string_view fault);

}  // namespace sweep
