// Which sectors go into which page of a reservoir's special blocks. Every scheme has a plan for each form
// of page; the plans that several of them share are here.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "bbm/xsr/XsrSectors.h"

namespace xsr {

inline constexpr uint32_t kSmallPageWords = 512;
inline constexpr size_t kSectorsPerLargePage = 4;

// By main words per page. The first two are "small".
enum class PageForm { k512x8, k512x16, k1024, k2048 };

constexpr bool IsSmall(PageForm form) { return form == PageForm::k512x8 || form == PageForm::k512x16; }

struct PageContent {
  enum class Base {
    kErased,       // each DUT's sectors in an erased page
    kImage,        // each DUT's sectors over a page of the image
    kSharedBlank,  // one erased page for all DUTs
    kPlainImage,   // the image's page for all DUTs
  };

  Base base = Base::kErased;
  // Main bytes and spares each follow one another in this order. A place without a sector keeps its bytes.
  std::array<Sector, kSectorsPerLargePage> sectors = {kNoSector, kNoSector, kNoSector, kNoSector};
  // The spares follow the fourth sector, even where the main area is longer.
  bool four_sectors = false;
};

// One sector, at the start of the main and of the spare area.
constexpr PageContent Whole(Sector sector) { return {.sectors = {sector, kNoSector, kNoSector, kNoSector}}; }
// The same twice.
constexpr PageContent Doubled(Sector sector) { return {.sectors = {sector, sector, kNoSector, kNoSector}}; }
// A large page: two sectors, each twice.
constexpr PageContent Pairs(Sector first, Sector second = kNoSector) {
  return {.sectors = {first, first, second, second}, .four_sectors = true};
}
constexpr PageContent OverImage(PageContent content) {
  content.base = PageContent::Base::kImage;
  return content;
}
inline constexpr PageContent kSharedBlank = {.base = PageContent::Base::kSharedBlank};
inline constexpr PageContent kPlainImage = {.base = PageContent::Base::kPlainImage};

// One number, or the numbers from `first` to `last`.
struct Numbers {
  constexpr Numbers(uint32_t only) : first(only), last(only) {}
  constexpr Numbers(uint32_t from, uint32_t to) : first(from), last(to) {}
  constexpr bool Contains(uint32_t number) const { return number >= first && number <= last; }

  uint32_t first;
  uint32_t last;
};

constexpr Numbers From(uint32_t first) { return {first, UINT32_MAX}; }
inline constexpr Numbers kAll = From(0);

struct PageRule {
  Numbers special_blocks;
  Numbers pages;
  PageContent content;
};

// The first rule that fits a page holds. A page without one is programmed erased, DUT by DUT.
using PagePlan = std::span<const PageRule>;

// A form without a plan is "Under development.".
struct PagePlans {
  PagePlan small_x8;
  PagePlan small_x16;
  PagePlan words_1024;
  PagePlan words_2048;

  constexpr PagePlan For(PageForm form) const {
    return std::array{small_x8, small_x16, words_1024, words_2048}[static_cast<size_t>(form)];
  }
};

// ---- Three or four special blocks ----

// The image supplies the partition table.
inline constexpr PageRule kGbbm2SmallPages[] = {
    {0, {0, 1}, Whole(kULockPCH)},  //
    {0, From(4), Whole(kUBMP)},     //
    {2, {0, 1}, Whole(kLockPCHD)},  //
    {2, {2, 3}, kPlainImage},       //
    {2, From(4), Whole(kLBMP)},
};

inline constexpr PageRule kPiaWholePages[] = {
    {0, {0, 1}, Whole(kULockPCH)},  //
    {0, From(4), Whole(kUBMP)},     //
    {2, {0, 1}, Whole(kLockPCHD)},  //
    {2, {2, 3}, Whole(kParti)},     //
    {2, From(4), Whole(kLBMP)},     //
    {3, kAll, kSharedBlank},
};

inline constexpr PageRule kPiaLargePages[] = {
    {0, 0, Pairs(kULockPCH)},
    {0, 1, Pairs(kUBMP, kUBMPNext)},
    {2, 0, Pairs(kLockPCHD, kParti)},
    {2, 1, Pairs(kLBMP, kLBMPNext)},
};

// ---- Six special blocks ----

inline constexpr PageRule kGbbm22WholePages[] = {
    {{0, 1}, kAll, kSharedBlank},   //
    {2, {0, 1}, Whole(kULockPCH)},  //
    {2, From(4), Whole(kUBMP)},     //
    {4, {0, 1}, Whole(kLockPCHD)},  //
    {4, {2, 3}, Whole(kParti)},     //
    {4, From(4), Whole(kLBMP)},
};

inline constexpr PageRule kGbbm22DoubledPages[] = {
    {{0, 1}, kAll, kSharedBlank},  //
    {2, 0, Doubled(kULockPCH)},    //
    {2, {2, 3}, Doubled(kUBMP)},   //
    {2, From(4), kSharedBlank},    //
    {4, 0, Doubled(kLockPCHD)},    //
    {4, 1, Doubled(kParti)},       //
    {4, {2, 3}, Doubled(kLBMP)},   //
    {4, From(4), kSharedBlank},
};

inline constexpr PageRule kGbbm22LargePages[] = {
    {{0, 1}, kAll, kSharedBlank},      //
    {2, 0, Pairs(kULockPCH)},          //
    {2, 1, Pairs(kUBMP, kUBMPNext)},   //
    {4, 0, Pairs(kLockPCHD, kParti)},  //
    {4, 1, Pairs(kLBMP, kLBMPNext)},
};

}  // namespace xsr
