// Merging one layer's line of offers into the per-pixel layer arrays: the insertion rule written
// without branches, so the compiler turns it into vector selects.
#include "gba/gba_ppu_line.h"

namespace gba::ppu_line {

void merge_offers(LineLayers& layers, const LineOffers& offers) {
  std::int32_t* __restrict top_key = layers.top_key;
  std::uint32_t* __restrict top_payload = layers.top_payload;
  std::int32_t* __restrict under_key = layers.under_key;
  std::uint32_t* __restrict under_payload = layers.under_payload;
  const std::int32_t* __restrict key = offers.key;
  const std::uint32_t* __restrict payload = offers.payload;
  for (std::uint32_t x = 0; x < kScreenWidth; ++x) {
    const std::int32_t pk = key[x];
    const std::uint32_t pp = payload[x];
    const std::int32_t tk = top_key[x];
    const std::uint32_t tp = top_payload[x];
    const std::int32_t uk = under_key[x];
    const std::uint32_t up = under_payload[x];
    const bool front = pk < tk;      // the offer becomes the top, the old top moves down
    const bool second = pk < uk;     // otherwise it may still replace the under entry
    top_key[x] = front ? pk : tk;
    top_payload[x] = front ? pp : tp;
    under_key[x] = front ? tk : (second ? pk : uk);
    under_payload[x] = front ? tp : (second ? pp : up);
  }
}

}  // namespace gba::ppu_line
