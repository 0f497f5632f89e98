// A template table of test classes for the module support in baseclasses: objects
// made and refused in each way a creation function can, and one listed filter.
#pragma once

#include <atomic>
#include <vector>

#include "baseclasses/class_factory.h"

namespace test_templates {

// Makes a plain object (a CUnknown with IUnknown only).
inline constexpr CLSID kClsidPlain = {0x5a1c0001, 0x1111, 0x4222, {0x83, 0x33, 0, 0, 0, 0, 0, 1}};
// Makes a plain object and has filter setup data (kFilterSetup).
inline constexpr CLSID kClsidFilter = {0x5a1c0002, 0x1111, 0x4222, {0x83, 0x33, 0, 0, 0, 0, 0, 2}};
// Returns no object and leaves the result alone.
inline constexpr CLSID kClsidNoObject = {
    0x5a1c0003, 0x1111, 0x4222, {0x83, 0x33, 0, 0, 0, 0, 0, 3}};
// Returns no object and reports kCreateError.
inline constexpr CLSID kClsidFails = {0x5a1c0004, 0x1111, 0x4222, {0x83, 0x33, 0, 0, 0, 0, 0, 4}};
// Returns an object and reports kCreateError.
inline constexpr CLSID kClsidFailsWithObject = {
    0x5a1c0005, 0x1111, 0x4222, {0x83, 0x33, 0, 0, 0, 0, 0, 5}};
// In no template.
inline constexpr CLSID kClsidUnknown = {
    0x5a1c00ff, 0x1111, 0x4222, {0x83, 0x33, 0, 0, 0, 0, 0, 0xff}};

inline constexpr HRESULT kCreateError = static_cast<HRESULT>(0x80040217);  // VFW_E_CANNOT_CONNECT

extern const AMOVIESETUP_FILTER kFilterSetup;

// What the creation and init routines were called with. Creation may run on many
// threads at once; the init routines run on one.
struct Calls {
  std::atomic<int> nCreated{0};
  std::atomic<LPUNKNOWN> pLastOuter{nullptr};
  std::vector<BOOL> initLoading;
  std::vector<CLSID> initClsid;

  void Reset() {
    nCreated = 0;
    pLastOuter = nullptr;
    initLoading.clear();
    initClsid.clear();
  }
};
extern Calls g_calls;

}  // namespace test_templates
