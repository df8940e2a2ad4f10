// The signature block. The host reads it; the module never does. Only the controller's build has it.
#include "BuildStamp.h"  // written by cmake/BuildStamp.cmake

struct SignatureBlock {
  char title[40] = "Veltrona Corporation Algorithm";
  // clang-format off
  char text[1000] =
      "OS=OSE 4.3.1\n"
      "Compiler=" BUILD_COMPILER "\n"
      "Builddate=" BUILD_DATE "\n"
      "Encryption=1\n"
      "Signature=" BUILD_SIGNATURE;
  // clang-format on
  char padding[12] = {};  // belongs to the section, not to the block
};

static_assert(sizeof(SignatureBlock) == 1052);

[[gnu::section("algo_signature")]] extern constexpr SignatureBlock algo_signature_block = {};
