#pragma once
// The PNG images skin tools write, decoded without GDI+: 8 bits per channel, RGB or RGBA, not
// interlaced. Under Wine, loading GDI+ and the codecs it brings costs a run's first dialog far
// more than drawing the dialog does; a skin of such images is drawn without them.
//
// Anything else is left to GDI+ (tasks/dialog/SkinPackage.h), which then decides as it always
// has: other colour types and depths, interlaced images, colour-space chunks (gAMA, cHRM,
// iCCP) and transparency outside the alpha channel (tRNS), whose treatment is GDI+'s own, and
// any file that is not a well-formed PNG (a damaged chunk, rows that do not inflate whole).

#include "tasks/dialog/SkinImage.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace kickoff {

// The image `bytes` hold, as GDI+ gives it: 32 bits with alpha for RGBA, 24 bits without for
// RGB, not yet premultiplied. Null when the bytes are not a PNG of that form (or are larger
// than kMaxSkinImageSide), which is GDI+'s to decode or refuse.
[[nodiscard]] std::unique_ptr<SkinImage> DecodePlainPng(const std::uint8_t* bytes, std::size_t size);

}  // namespace kickoff
