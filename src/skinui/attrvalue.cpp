/*
 * Parses attribute text into integers, colours, booleans and integer lists, and clamps pixel
 * arithmetic to int32. ReadInt is the one integer scanner that AttrToInt and ParseIntList share;
 * it moves a position forward, so a list can be read one number at a time.
 */
#include "skinui/attrvalue.h"

#include <windows.h>

#include <climits>

namespace UtilFunc {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Reads one decimal integer at text[*pos] the way %d does; false without digits.
bool ReadInt(const std::string& text, size_t* pos, int32_t* out) {
  size_t i = *pos;
  while (i < text.size() && IsBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  size_t first = i;
  int64_t v = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    // Once v passes 2^40, further digits are still consumed but ignored, so v stays far inside
    // int64 and the clamp below still gives the limit: "99999999999999" reads as INT32_MAX.
    if (v <= INT64_C(1) << 40) v = v * 10 + (text[i] - '0');
    ++i;
  }
  if (i == first) return false;
  if (negative) v = -v;
  if (v > INT32_MAX) v = INT32_MAX;
  if (v < INT32_MIN) v = INT32_MIN;
  *out = static_cast<int32_t>(v);
  *pos = i;
  return true;
}

}  // namespace

int32_t AttrToInt(const std::string& value) {
  size_t pos = 0;
  int32_t v = 0;
  return ReadInt(value, &pos, &v) ? v : 0;
}

uint32_t AttrToColor(const std::string& value) {
  size_t i = 0;
  while (i < value.size() && IsBlank(value[i])) ++i;
  // "0x" followed by nothing, like text with no hex digits at all, gives 0.
  if (i + 1 < value.size() && value[i] == '0' && (value[i + 1] == 'x' || value[i + 1] == 'X')) i += 2;
  uint64_t v = 0;
  for (; i < value.size(); ++i) {
    char c = value[i];
    int d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else
      break;
    v = v * 16 + d;
    if (v > 0xFFFFFFFFu) v = 0x1FFFFFFFFull;  // keeps saturating without wrapping
  }
  return v > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(v);
}

bool AttrToBool(const std::string& value) {
  return value.size() == 4 &&
         CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, value.c_str(), 4, "true", 4) == CSTR_EQUAL;
}

int ParseIntList(const std::string& text, int count, int32_t* out) {
  size_t pos = 0;
  int n = 0;
  while (n < count) {
    if (n > 0) {
      // The comma must come right after the previous number, and blanks are allowed only after it,
      // since ReadInt skips them: "1, 2" reads two numbers, "1 ,2" reads one.
      if (pos >= text.size() || text[pos] != ',') break;
      ++pos;
    }
    if (!ReadInt(text, &pos, &out[n])) break;
    ++n;
  }
  return n;
}

int32_t SatAdd(int32_t a, int32_t b) {
  int64_t s = static_cast<int64_t>(a) + b;
  return s > INT32_MAX ? INT32_MAX : s < INT32_MIN ? INT32_MIN : static_cast<int32_t>(s);
}

int32_t SatSub(int32_t a, int32_t b) {
  int64_t s = static_cast<int64_t>(a) - b;
  return s > INT32_MAX ? INT32_MAX : s < INT32_MIN ? INT32_MIN : static_cast<int32_t>(s);
}

}  // namespace UtilFunc
