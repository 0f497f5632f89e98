// UTF-8 to and from wide characters (UTF-32 on this host), and the
// case-blind wide comparison.
#include <cwctype>
#include <string>

#include "platform/host/sync.h"
#include "platform/host/text.h"
#include "platform/host/utf8.h"

namespace {

// Converts strings between UTF-8 and wide characters one code point at a time, and compares wide
// strings ignoring case. The Win32-style calls validate their arguments, build the whole result in
// a temporary string through DecodeOne or EncodeOne, then let Deliver measure or copy it. ToUtf8
// and FromUtf8 use the same two routines without size limits or error codes. Malformed input
// becomes U+FFFD on either path, unless MultiByteToWideChar is asked to reject it.
bool KnownCodePage(UINT codePage) { return codePage == CP_ACP || codePage == CP_UTF8; }

// Decodes one UTF-8 sequence at s[i] (n bytes in all); advances i. An invalid
// sequence gives U+FFFD and advances one byte, and sets *invalid.
char32_t DecodeOne(const unsigned char* s, size_t n, size_t& i, bool* invalid) {
  const unsigned char lead = s[i];
  // The lead byte's high bits give the length: 0xE2 >> 4 is 0xE, so three bytes. Continuation
  // bytes and leads of 0xF8 and above match nothing and give 0.
  int length = lead < 0x80           ? 1
               : (lead >> 5) == 0x6  ? 2
               : (lead >> 4) == 0xE  ? 3
               : (lead >> 3) == 0x1E ? 4
                                     : 0;
  // Smallest code point allowed for each length, indexed by length. It rejects overlong forms: C0
  // 80 decodes to 0, below the 0x80 needed for two bytes.
  static const char32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
  // Also catches a sequence cut off by the end of the input, before any byte past n is read.
  if (length == 0 || i + length > n) {
    ++i;
    *invalid = true;
    return 0xFFFD;
  }
  // Keeps the lead's payload bits: for length 3 the mask is 0x0F, so 0xE2 gives 2. ASCII is taken
  // whole, as the shifted mask would drop bit 6.
  char32_t c = length == 1 ? lead : lead & (0x7F >> length);
  for (int k = 1; k < length; ++k) {
    if ((s[i + k] & 0xC0) != 0x80) {
      // Stepping over the lead alone lets the offending byte be decoded afresh: E2 41 gives U+FFFD
      // and then 'A'.
      ++i;
      *invalid = true;
      return 0xFFFD;
    }
    // Each continuation byte adds six bits: E2 82 AC goes from 2 to 0x82 to 0x20AC.
    c = (c << 6) | (s[i + k] & 0x3F);
  }
  if (c < kMinimum[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    ++i;
    *invalid = true;
    return 0xFFFD;
  }
  i += length;
  return c;
}

void EncodeOne(char32_t c, std::string& out) {
  // A wchar_t can hold values that are not code points; negative ones become huge after the cast
  // to char32_t and are caught here too.
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    // U+00E9 becomes C3 A9: the top bits (3) go in the lead and the low six (0x29) in the
    // continuation byte.
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Copies count items to out (capacity outSize; 0 asks for the size).
template <typename T>
int Deliver(const T* items, size_t count, T* out, int outSize) {
  // Returns before out is touched, so a size query may pass a null buffer.
  if (outSize == 0) return static_cast<int>(count);
  // All or nothing: a buffer that is too small is left unwritten, not filled in part.
  if (count > static_cast<size_t>(outSize)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  for (size_t i = 0; i < count; ++i) out[i] = items[i];
  return static_cast<int>(count);
}

}  // namespace

int WINAPI MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte,
                               LPWSTR lpWideCharStr, int cchWideChar) {
  // A negative capacity must be stopped here, because Deliver casts it to size_t, where it would
  // look enormous. An empty source length is an error too, not an empty result.
  if (!KnownCodePage(CodePage) || !lpMultiByteStr || cbMultiByte == 0 || cchWideChar < 0 ||
      (cchWideChar > 0 && !lpWideCharStr)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // With a negative length "ab" counts as 3 and the result includes the terminator. An explicit
  // length is taken as given, and no terminator is added.
  const size_t n =
      cbMultiByte < 0 ? std::char_traits<char>::length(lpMultiByteStr) + 1 : size_t(cbMultiByte);
  const auto* bytes = reinterpret_cast<const unsigned char*>(lpMultiByteStr);
  std::wstring wide;
  bool invalid = false;
  for (size_t i = 0; i < n;) wide += static_cast<wchar_t>(DecodeOne(bytes, n, i, &invalid));
  // Tested after decoding and before Deliver, so a size query on malformed text fails as well.
  if (invalid && (dwFlags & MB_ERR_INVALID_CHARS)) {
    SetLastError(ERROR_NO_UNICODE_TRANSLATION);
    return 0;
  }
  return Deliver(wide.data(), wide.size(), lpWideCharStr, cchWideChar);
}

int WINAPI WideCharToMultiByte(UINT CodePage, DWORD, LPCWSTR lpWideCharStr, int cchWideChar,
                               LPSTR lpMultiByteStr, int cbMultiByte, LPCSTR,
                               LPBOOL lpUsedDefaultChar) {
  if (!KnownCodePage(CodePage) || !lpWideCharStr || cchWideChar == 0 || cbMultiByte < 0 ||
      (cbMultiByte > 0 && !lpMultiByteStr)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (lpUsedDefaultChar) *lpUsedDefaultChar = FALSE;
  const size_t n = cchWideChar < 0 ? std::wcslen(lpWideCharStr) + 1 : size_t(cchWideChar);
  std::string bytes;
  // One wchar_t is one code point here, so surrogates are not paired; each becomes U+FFFD.
  for (size_t i = 0; i < n; ++i) EncodeOne(static_cast<char32_t>(lpWideCharStr[i]), bytes);
  return Deliver(bytes.data(), bytes.size(), lpMultiByteStr, cbMultiByte);
}

// Both strings must be non-null and terminated. Folding uses towlower, so it follows the C locale
// in force. "ab" against "ABC" gives -1, as the terminator sorts below 'c'.
int WINAPI lstrcmpiW(LPCWSTR a, LPCWSTR b) {
  for (;; ++a, ++b) {
    const wint_t ca = std::towlower(static_cast<wint_t>(*a));
    const wint_t cb = std::towlower(static_cast<wint_t>(*b));
    if (ca != cb) return ca < cb ? -1 : 1;
    // Reached with equal characters, so a zero here means both strings ended together.
    if (ca == 0) return 0;
  }
}

namespace zm_host {

// Null gives an empty string, and conversion stops at the first zero character.
std::string ToUtf8(LPCWSTR text) {
  std::string bytes;
  if (text) {
    for (; *text; ++text) EncodeOne(static_cast<char32_t>(*text), bytes);
  }
  return bytes;
}

// Runs by size, so embedded zero characters are kept; malformed bytes turn into U+FFFD without
// being reported.
std::wstring FromUtf8(const std::string& text) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  std::wstring wide;
  bool invalid = false;
  for (size_t i = 0; i < text.size();)
    wide += static_cast<wchar_t>(DecodeOne(bytes, text.size(), i, &invalid));
  return wide;
}

}  // namespace zm_host
