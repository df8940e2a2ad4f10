#include "bbm/xsr/Gbbm22Scheme.h"

#include <array>

#include "bbm/ecc/Hamming.h"

namespace xsr {
namespace {

//   0  3 bytes  EccGen_S
//   3  u8       0xF0 when the data holds an even number of ones, else 0xA0
std::array<uint8_t, 4> GetECC(ConstBytes sector) {
  const Ecc3 code = EccGen_S(sector);
  return {code[0], code[1], code[2], ParitiesOf(sector).Total() == 0 ? uint8_t{0xF0} : uint8_t{0xA0}};
}

}  // namespace

void Gbbm22Scheme::CalculateReplacementBlks(Dut dut) {
  PiaScheme::CalculateReplacementBlks(dut);
  dbgprintf(" m_first_UPCB_blk[%d] = %d m_first_LPCB_blk[%d] = %d\n", dut,
            m_reservoir.UnlockedPcbBlock(BadBlocks(dut), 0), dut,
            m_reservoir.LockedPcbBlock(BadBlocks(dut), 0));
}

void Rfs121Scheme::PutSpares(const SectorSet& sectors, PageForm form) const {
  Gbbm22Scheme::PutSpares(sectors, form);
  if (IsSmall(form)) return;
  sectors.PutCodes(GetECC);
  sectors.RepeatMapSpares();
}

}  // namespace xsr
