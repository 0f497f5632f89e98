// GUIDs in registry form: "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
#include <cwchar>

#include "platform/host/com.h"

namespace {

// Formatting goes through StringFromGUID2 and parsing through ParseGuid; the public functions add
// the memory and the rules for NULL or malformed text. The length is 32 hex digits, 4 hyphens and
// 2 braces.
constexpr int kGuidChars = 38;  // without the terminator

int HexValue(WCHAR c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  return -1;
}

// Reads digits hex digits at text[pos]; false on a non-hex character.
bool ReadHex(LPCOLESTR text, int pos, int digits, uint32_t* value) {
  uint32_t v = 0;
  for (int i = 0; i < digits; ++i) {
    const int d = HexValue(text[pos + i]);
    if (d < 0) return false;
    // Each digit shifts the earlier ones up by four bits: "1F" gives 1, then 0x10 | 0xF = 0x1F.
    // Eight digits fill the value, so callers ask for no more.
    v = (v << 4) | static_cast<uint32_t>(d);
  }
  *value = v;
  return true;
}

// Fields are stored as they are read, so the content of guid counts only when this returns true.
bool ParseGuid(LPCOLESTR text, GUID* guid) {
  // The length is tested before any fixed position is read, which keeps every index here and below
  // inside the text.
  if (!text || std::wcslen(text) != kGuidChars || text[0] != L'{' || text[37] != L'}' ||
      text[9] != L'-' || text[14] != L'-' || text[19] != L'-' || text[24] != L'-') {
    return false;
  }
  uint32_t v = 0;
  if (!ReadHex(text, 1, 8, &v)) return false;
  guid->Data1 = v;
  if (!ReadHex(text, 10, 4, &v)) return false;
  guid->Data2 = static_cast<uint16_t>(v);
  if (!ReadHex(text, 15, 4, &v)) return false;
  guid->Data3 = static_cast<uint16_t>(v);
  // Two digits per byte; the step from 22 to 25 skips the hyphen at 24.
  static const int kBytePositions[8] = {20, 22, 25, 27, 29, 31, 33, 35};
  for (int i = 0; i < 8; ++i) {
    if (!ReadHex(text, kBytePositions[i], 2, &v)) return false;
    guid->Data4[i] = static_cast<uint8_t>(v);
  }
  return true;
}

}  // namespace

// Returns 39, the characters written with the terminator, or 0 with nothing written when the
// buffer is too small.
int StringFromGUID2(REFGUID rguid, LPOLESTR lpsz, int cchMax) {
  if (!lpsz || cchMax < kGuidChars + 1) return 0;
  std::swprintf(lpsz, static_cast<size_t>(cchMax),
                L"{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                static_cast<unsigned>(rguid.Data1), static_cast<unsigned>(rguid.Data2),
                static_cast<unsigned>(rguid.Data3), rguid.Data4[0], rguid.Data4[1], rguid.Data4[2],
                rguid.Data4[3], rguid.Data4[4], rguid.Data4[5], rguid.Data4[6], rguid.Data4[7]);
  return kGuidChars + 1;
}

// The caller owns the text and frees it with CoTaskMemFree.
HRESULT StringFromCLSID(REFCLSID rclsid, LPOLESTR* lplpsz) {
  if (!lplpsz) return E_INVALIDARG;
  *lplpsz = static_cast<LPOLESTR>(CoTaskMemAlloc((kGuidChars + 1) * sizeof(OLECHAR)));
  if (!*lplpsz) return E_OUTOFMEMORY;
  StringFromGUID2(rclsid, *lplpsz, kGuidChars + 1);
  return S_OK;
}

HRESULT CLSIDFromString(LPCOLESTR lpsz, LPCLSID pclsid) {
  if (!pclsid) return E_INVALIDARG;
  if (!lpsz || !*lpsz) {
    *pclsid = CLSID{};
    return S_OK;
  }
  if (!ParseGuid(lpsz, pclsid)) {
    *pclsid = CLSID{};
    return CO_E_CLASSSTRING;
  }
  return S_OK;
}

HRESULT IIDFromString(LPCOLESTR lpsz, LPIID lpiid) {
  if (!lpiid) return E_INVALIDARG;
  // Only NULL gives the zero IID. An empty string fails the length test in ParseGuid and yields
  // E_INVALIDARG, unlike in CLSIDFromString.
  if (!lpsz) {
    *lpiid = IID{};
    return S_OK;
  }
  return ParseGuid(lpsz, lpiid) ? S_OK : E_INVALIDARG;
}
