#pragma once
// The value syntax of the resource documents' attributes.
#include <cstdint>
#include <string>

#include "common/textconv.h"  // Utf8ToWide, WideToUtf8

namespace UtilFunc {

// Decimal integer: blanks, sign, digits up to the first other character; no
// digits gives 0. Saturates at the int32 limits.
int32_t AttrToInt(const std::string& value);
// Hexadecimal ARGB, "0x" optional; saturates at 0xFFFFFFFF.
uint32_t AttrToColor(const std::string& value);
// True only for "true" in any case.
bool AttrToBool(const std::string& value);
// Up to `count` integers separated by single commas ("%d,%d,..." pattern).
// Stops at the first mismatch; the rest of `out` is left as it was. Returns
// how many were read.
int ParseIntList(const std::string& text, int count, int32_t* out);
// Sums and differences of pixel numbers clamped to the int32 range.
int32_t SatAdd(int32_t a, int32_t b);
int32_t SatSub(int32_t a, int32_t b);

}  // namespace UtilFunc
