// What every test of the Wine suite shares: the module under test registered with
// regsvr32, COM, and the paths of the test clips and artifacts.
#pragma once

#include <windows.h>
#include <dshow.h>

#include <string>

#include "include/ZMFramerateConverter.h"

namespace wine_suite {

// The .ax as regsvr32 was given it, e.g. "Z:/work/.../ZMFramerateConverter.ax".
std::wstring ModulePath();
// A file of the generated clips folder.
std::wstring MediaPath(const wchar_t* name);
// A Unix path in the artifacts folder, for files kept after the run.
std::string ArtifactPath(const char* name);

// Runs a command line and waits for it at most timeoutMs; its exit code, or -1.
long RunProcess(const std::wstring& commandLine, DWORD timeoutMs);
// regsvr32 /s [/u] of the module, or of a copy of it; the exit code (0 on success).
long RunRegsvr32(bool unregister, const std::wstring& module = ModulePath());

// Same path text, whatever the separators and letter case.
bool SamePath(std::wstring a, std::wstring b);

// The first pin of filter in direction dir, with a reference; VFW_E_NOT_FOUND without one.
HRESULT FindPin(IBaseFilter* filter, PIN_DIRECTION dir, IPin** out);
// The first output pin of `from` connected straight to the first input pin of `to`.
HRESULT ConnectFilters(IGraphBuilder* graph, IBaseFilter* from, IBaseFilter* to);

// What IPropertyPage::GetPageInfo gives, with its strings copied and freed.
struct PageInfo {
  HRESULT hr = E_FAIL;
  std::wstring title;
  SIZE size = {0, 0};
};
PageInfo ReadPageInfo(IPropertyPage* page);

// Holds a COM interface pointer and releases it.
template <class T>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;
  ~ComPtr() { Reset(); }
  T** operator&() {
    Reset();
    return &p_;
  }
  T* operator->() const { return p_; }
  T* get() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  void Reset() {
    if (p_) p_->Release();
    p_ = nullptr;
  }
  // Queries into another holder: As(iid, &other).
  template <class U>
  HRESULT As(REFIID iid, U** out) const {
    return p_->QueryInterface(iid, reinterpret_cast<void**>(out));
  }

 private:
  T* p_ = nullptr;
};

}  // namespace wine_suite
