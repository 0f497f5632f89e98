// Basic Win32 and COM types with their Windows sizes and values (LP64 host).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// Maps the Win32 and COM vocabulary onto fixed-width C++ types and macros, so code written for
// Windows compiles on this host with the integer sizes it expects. Calling-convention and
// declaration macros expand to nothing or to ordinary C++, while HRESULT and GUID come with the
// helpers that test, build and compare them. Plain long is avoided for LONG and its relatives
// because it has 64 bits under LP64.
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef uint32_t DWORD;
typedef int32_t INT;
typedef uint32_t UINT;
typedef int32_t BOOL;
typedef uint8_t BYTE;
typedef uint16_t WORD;
typedef int16_t SHORT;
typedef uint16_t USHORT;
typedef int64_t LONGLONG;
typedef uint64_t ULONGLONG;
// The _PTR integers match the pointer width, so a pointer cast to one and back survives; LONG or
// DWORD would cut off its upper half.
typedef int64_t LONG_PTR;
typedef uint64_t ULONG_PTR;
typedef uint64_t DWORD_PTR;
typedef uint64_t UINT_PTR;
typedef int64_t INT_PTR;
typedef size_t SIZE_T;
// Signed on purpose: the top bit marks failure, which is what SUCCEEDED and FAILED test.
typedef LONG HRESULT;
typedef char CHAR;
// Wider than the two bytes of Windows on this host, so buffer sizes in bytes must use
// sizeof(WCHAR), not 2.
typedef wchar_t WCHAR;
typedef WCHAR OLECHAR;
typedef WCHAR* LPWSTR;
typedef const WCHAR* LPCWSTR;
typedef WCHAR* LPOLESTR;
typedef const WCHAR* LPCOLESTR;
typedef char* LPSTR;
typedef const char* LPCSTR;
typedef WCHAR TCHAR;
typedef LPWSTR LPTSTR;
typedef LPCWSTR LPCTSTR;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef BYTE* LPBYTE;
typedef DWORD* LPDWORD;
typedef LONG* LPLONG;
typedef LONG* PLONG;
typedef float FLOAT;
typedef double DOUBLE;
// An integer count of 100-nanosecond units, unlike the similarly named REFTIME, which is a double
// in seconds.
typedef LONGLONG REFERENCE_TIME;
typedef void* HANDLE;
typedef UINT_PTR WPARAM;
typedef LONG_PTR LPARAM;
typedef LONG_PTR LRESULT;
typedef void* PVOID;
typedef LONG SCODE;
typedef DWORD LCID;
typedef WORD LANGID;
typedef double REFTIME;
typedef ULONG* LPULONG;
typedef BOOL* LPBOOL;
typedef WORD* LPWORD;
typedef INT* LPINT;
typedef UINT* LPUINT;
typedef LONGLONG* PLONGLONG;
typedef REFERENCE_TIME* LPREFERENCE_TIME;
typedef HANDLE* LPHANDLE;
typedef HANDLE HGLOBAL;
typedef HANDLE HLOCAL;

// Handles of distinct kinds are distinct pointer types, as in the SDK.
#define ZM_DECLARE_HANDLE(name) \
  struct name##__;              \
  typedef name##__* name
// Each struct stays incomplete, so passing an HWND where an HKEY is expected fails to compile,
// although any of them still converts to void*.
ZM_DECLARE_HANDLE(HWND);
ZM_DECLARE_HANDLE(HINSTANCE);
ZM_DECLARE_HANDLE(HKEY);
ZM_DECLARE_HANDLE(HMENU);
ZM_DECLARE_HANDLE(HFONT);
ZM_DECLARE_HANDLE(HICON);
ZM_DECLARE_HANDLE(HBRUSH);
ZM_DECLARE_HANDLE(HDC);
#undef ZM_DECLARE_HANDLE
typedef HINSTANCE HMODULE;
typedef HICON HCURSOR;
typedef HKEY* PHKEY;

// The halves overlay QuadPart in little-endian order: 0x100000002 reads as HighPart 1 and LowPart
// 2. HighPart is signed and carries the sign, so -1 gives HighPart -1 and LowPart 0xFFFFFFFF.
union LARGE_INTEGER {
  struct {
    DWORD LowPart;
    LONG HighPart;
  };
  LONGLONG QuadPart;
};
union ULARGE_INTEGER {
  struct {
    DWORD LowPart;
    DWORD HighPart;
  };
  ULONGLONG QuadPart;
};
typedef LARGE_INTEGER* PLARGE_INTEGER;
typedef ULARGE_INTEGER* PULARGE_INTEGER;

// Two DWORDs need just 4-byte alignment, so combine them by shifting the high part by 32 rather
// than casting the address to a 64-bit pointer.
struct FILETIME {
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
};
typedef FILETIME* PFILETIME;
typedef FILETIME* LPFILETIME;

struct SIZE {
  LONG cx;
  LONG cy;
};
typedef SIZE SIZEL;
typedef SIZE* LPSIZE;

struct POINT {
  LONG x;
  LONG y;
};
typedef POINT* LPPOINT;

// BOOL is an integer, and any nonzero value counts as true; test against zero instead of comparing
// with TRUE.
#define TRUE 1
#define FALSE 0
#define WINAPI
#define CALLBACK
#define APIENTRY
#define WINAPIV
#define STDMETHODCALLTYPE
#define STDAPICALLTYPE
#define EXTERN_C extern "C"
#define DECLSPEC_SELECTANY
#define DECLSPEC_NOVTABLE
#define CONST const
#define VOID void
#define STDAPI extern "C" HRESULT
#define STDAPI_(type) extern "C" type
#define STDMETHODIMP HRESULT STDMETHODCALLTYPE
#define STDMETHODIMP_(type) type STDMETHODCALLTYPE
#define STDMETHOD(method) virtual HRESULT STDMETHODCALLTYPE method
#define STDMETHOD_(type, method) virtual type STDMETHODCALLTYPE method
#define PURE = 0
#define DECLSPEC_UUID(x)
// Replaces the word everywhere after this header, so no later code can use it as an identifier.
#define interface struct
#define MIDL_INTERFACE(x) struct
#define DECLARE_INTERFACE(iface) struct iface
#define DECLARE_INTERFACE_(iface, base) struct iface : public base
#define THIS_
#define THIS void

// Takes a literal directly: pasting happens before x is expanded, so a macro called NAME would
// turn into LNAME.
#define TEXT(x) L##x

#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)
#define FAILED(hr) (((HRESULT)(hr)) < 0)
// The cast drops the result to 32 bits: severity 1, facility 7, code 5 gives 0x80070005.
#define MAKE_HRESULT(sev, fac, code) \
  ((HRESULT)(((unsigned long)(sev) << 31) | ((unsigned long)(fac) << 16) | ((unsigned long)(code))))
// Zero and values already negative pass through; 5 becomes 0x80070005. The argument is evaluated
// more than once, so it must have no side effects.
#define HRESULT_FROM_WIN32(x) \
  ((HRESULT)(x) <= 0 ? ((HRESULT)(x)) : ((HRESULT)(((x)&0x0000FFFF) | (7 << 16) | 0x80000000)))

// The fields add up to 16 bytes (4 + 2 + 2 + 8) with no padding, which the bytewise comparison in
// IsEqualGUID relies on.
struct GUID {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];
};
typedef GUID IID;
typedef GUID CLSID;
typedef const GUID& REFGUID;
typedef const IID& REFIID;
typedef const CLSID& REFCLSID;
typedef GUID* LPGUID;
typedef CLSID* LPCLSID;
typedef IID* LPIID;
typedef const GUID* LPCGUID;

inline bool IsEqualGUID(REFGUID a, REFGUID b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }
#define IsEqualIID(a, b) IsEqualGUID(a, b)
#define IsEqualCLSID(a, b) IsEqualGUID(a, b)
inline bool operator==(REFGUID a, REFGUID b) { return IsEqualGUID(a, b); }
inline bool operator!=(REFGUID a, REFGUID b) { return !IsEqualGUID(a, b); }

// One definition per identifier for the whole program (C++17 inline variables).
#define DEFINE_GUID(name, l, w1, w2, b1, b2, b3, b4, b5, b6, b7, b8) \
  inline constexpr GUID name = {l, w1, w2, {b1, b2, b3, b4, b5, b6, b7, b8}}
