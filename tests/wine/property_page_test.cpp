// The property page on the X display, in two frames:
// - Wine's real property frame (OleCreatePropertyFrame). It is modal, so a second thread
//   plays the user: it reads the lists, keeps a screenshot, picks a row with the keyboard
//   and closes the frame with Cancel.
// - A frame of the test's own, a top-level window hosting the page through IPropertyPage
//   as a frame does. Wine 8's frame never applies a dirty page: it keeps Apply disabled
//   after the page reports PROPPAGESTATUS_DIRTY, and neither Apply (enabled by hand) nor OK
//   writes the page's values to the filter. So the user's choice being applied, and the
//   page reacting to it, are shown here.
#include "tests/wine/wine_suite.h"

#include <commctrl.h>
#include <gtest/gtest.h>
#include <wincodec.h>

#include <cstdlib>
#include <cstring>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace wine_suite {
namespace {

constexpr int kRateList = 1014;
constexpr int kModeList = 1015;
constexpr int kInterpolationList = 1016;
constexpr int kInterpolationLabel = 1017;
const wchar_t kCaption[] = L"Converter";
const std::vector<std::wstring> kRateRows = {L"15",    L"24",    L"25",   L"50",
                                             L"23.97", L"29.97", L"59.94"};
const std::vector<std::wstring> kModeRows = {L"Field", L"Progressive"};
const std::vector<std::wstring> kInterpolationRows = {L"None", L"Blend", L"Motion"};

#define ZM_NEEDS_DISPLAY() \
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (the test command starts Xvfb)"

struct ChildSearch {
  int id;
  const wchar_t* className;
  HWND found;
};

BOOL CALLBACK FindChild(HWND hwnd, LPARAM param) {
  auto* search = reinterpret_cast<ChildSearch*>(param);
  if (search->className) {
    wchar_t name[64] = {};
    GetClassNameW(hwnd, name, 63);
    if (_wcsicmp(name, search->className) == 0) search->found = hwnd;
  } else if (GetDlgCtrlID(hwnd) == search->id) {
    search->found = hwnd;
  }
  return search->found == nullptr;
}

HWND ChildById(HWND parent, int id) {
  ChildSearch search = {id, nullptr, nullptr};
  EnumChildWindows(parent, FindChild, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND ChildByClass(HWND parent, const wchar_t* className) {
  ChildSearch search = {0, className, nullptr};
  EnumChildWindows(parent, FindChild, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

std::vector<std::wstring> Items(HWND list) {
  std::vector<std::wstring> items;
  LRESULT count = SendMessageW(list, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    wchar_t text[64] = {};
    if (SendMessageW(list, CB_GETLBTEXTLEN, i, 0) < 63)
      SendMessageW(list, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
    items.push_back(text);
  }
  return items;
}

// Arrow keys on a list, as a user moves its selection: positive steps go down, negative up.
// The combo box changes its selection and tells its dialog with CBN_SELCHANGE.
void PressArrows(HWND list, int steps) {
  const WPARAM key = steps > 0 ? VK_DOWN : VK_UP;
  for (int i = 0; i < std::abs(steps); ++i) {
    SendMessageW(list, WM_KEYDOWN, key, 1);
    SendMessageW(list, WM_KEYUP, key, 0xC0000001);
  }
}

struct Settings {
  float rate;
  int mode;
};

Settings Read(IZMFramerateConverter* settings) {
  Settings s = {-1.0f, -1};
  settings->GetOutputFramerate(&s.rate);
  settings->GetCombineMode(&s.mode, 0);
  return s;
}

std::wstring Widen(const std::string& s) { return std::wstring(s.begin(), s.end()); }

// A window's area of the screen, 32-bit pixels top-down.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<DWORD> pixels;
  bool operator==(const Picture& o) const {
    return width == o.width && height == o.height && pixels == o.pixels;
  }
};

Picture CaptureWindow(HWND window) {
  Picture picture;
  RECT r = {};
  if (!GetWindowRect(window, &r) || r.right <= r.left || r.bottom <= r.top) return picture;
  const int w = r.right - r.left;
  const int h = r.bottom - r.top;
  BITMAPINFO bi = {};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = w;
  bi.bmiHeader.biHeight = -h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(memory, bitmap);
  if (bits && BitBlt(memory, 0, 0, w, h, screen, r.left, r.top, SRCCOPY)) {
    GdiFlush();
    const DWORD* p = static_cast<const DWORD*>(bits);
    picture.width = w;
    picture.height = h;
    picture.pixels.assign(p, p + static_cast<size_t>(w) * h);
    for (DWORD& px : picture.pixels) px |= 0xFF000000;  // opaque
  }
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return picture;
}

// A window as it settles on the screen: captures 200 ms apart until two agree (at most
// five seconds), since the frame's own thread paints it.
Picture SettledCapture(HWND window) {
  Picture last = CaptureWindow(window);
  for (int i = 0; i < 25; ++i) {
    Sleep(200);
    Picture next = CaptureWindow(window);
    if (next == last && !next.pixels.empty()) return next;
    last = next;
  }
  return last;
}

size_t Colours(const Picture& picture) {
  std::set<DWORD> colours(picture.pixels.begin(), picture.pixels.end());
  return colours.size();
}

// Writes a picture to a PNG file (a Unix path) through WIC.
HRESULT SavePng(const Picture& picture, const std::string& unixPath) {
  if (picture.pixels.empty()) return E_FAIL;
  ComPtr<IWICImagingFactory> factory;
  ComPtr<IWICStream> stream;
  ComPtr<IWICBitmapEncoder> encoder;
  ComPtr<IWICBitmapFrameEncode> frame;
  const std::wstring path = L"Z:" + Widen(unixPath);
  const UINT stride = static_cast<UINT>(picture.width) * 4;
  WICPixelFormatGUID format = GUID_WICPixelFormat32bppBGRA;
  HRESULT hr = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IWICImagingFactory, reinterpret_cast<void**>(&factory));
  if (SUCCEEDED(hr)) hr = factory->CreateStream(&stream);
  if (SUCCEEDED(hr)) hr = stream->InitializeFromFilename(path.c_str(), GENERIC_WRITE);
  if (SUCCEEDED(hr)) hr = factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, &encoder);
  if (SUCCEEDED(hr)) hr = encoder->Initialize(stream.get(), WICBitmapEncoderNoCache);
  if (SUCCEEDED(hr)) hr = encoder->CreateNewFrame(&frame, nullptr);
  if (SUCCEEDED(hr)) hr = frame->Initialize(nullptr);
  if (SUCCEEDED(hr))
    hr = frame->SetSize(static_cast<UINT>(picture.width), static_cast<UINT>(picture.height));
  if (SUCCEEDED(hr)) hr = frame->SetPixelFormat(&format);
  if (SUCCEEDED(hr) && !IsEqualGUID(format, GUID_WICPixelFormat32bppBGRA)) hr = E_FAIL;
  if (SUCCEEDED(hr)) {
    hr = frame->WritePixels(static_cast<UINT>(picture.height), stride,
                            stride * static_cast<UINT>(picture.height),
                            reinterpret_cast<BYTE*>(const_cast<DWORD*>(picture.pixels.data())));
  }
  if (SUCCEEDED(hr)) hr = frame->Commit();
  if (SUCCEEDED(hr)) hr = encoder->Commit();
  return hr;
}

// The width and height of a PNG file, read back through WIC; {0, 0} when it cannot be read.
SIZE PngSize(const std::string& unixPath) {
  SIZE size = {0, 0};
  ComPtr<IWICImagingFactory> factory;
  ComPtr<IWICBitmapDecoder> decoder;
  ComPtr<IWICBitmapFrameDecode> frame;
  const std::wstring path = L"Z:" + Widen(unixPath);
  UINT w = 0, h = 0;
  if (SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                 IID_IWICImagingFactory, reinterpret_cast<void**>(&factory))) &&
      SUCCEEDED(factory->CreateDecoderFromFilename(path.c_str(), nullptr, GENERIC_READ,
                                                   WICDecodeMetadataCacheOnDemand, &decoder)) &&
      SUCCEEDED(decoder->GetFrame(0, &frame)) && SUCCEEDED(frame->GetSize(&w, &h))) {
    size.cx = static_cast<LONG>(w);
    size.cy = static_cast<LONG>(h);
  }
  return size;
}

// What a filter holds when the page opens, and what the lists then show selected.
struct Preset {
  float rate;
  int mode;
  LRESULT rateRow;  // CB_ERR: no row matches
  LRESULT modeRow;
};

// A new filter and its settings interface.
::testing::AssertionResult NewFilter(ComPtr<IUnknown>& filter,
                                     ComPtr<IZMFramerateConverter>& settings) {
  HRESULT hr = CoCreateInstance(CLSID_ZMFramerateConverter, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IUnknown, reinterpret_cast<void**>(&filter));
  if (SUCCEEDED(hr)) hr = filter.As(IID_IZMFramerateConverter, &settings);
  if (FAILED(hr)) return ::testing::AssertionFailure() << "no filter: " << std::hex << hr;
  return ::testing::AssertionSuccess();
}

Settings Preload(IZMFramerateConverter* settings, const Preset& p) {
  settings->SetOutputFramerate(p.rate);
  settings->SetCombineMode(p.mode, 0);
  return Read(settings);
}

// ---------------------------------------------------------------------------------------
// Wine's property frame.

struct FrameCase {
  const char* name;
  Preset preset;
};

void PrintTo(const FrameCase& c, std::ostream* os) { *os << c.name; }

struct FrameUser {
  HWND frame = nullptr;
  std::wstring tab;
  std::vector<std::wstring> rates;
  std::vector<std::wstring> modes;
  LRESULT rateRow = CB_ERR;
  LRESULT modeRow = CB_ERR;
  LRESULT rateRowAfterKey = CB_ERR;
  RECT frameRect = {};
  size_t screenshotColours = 0;
  HRESULT screenshotSaved = E_FAIL;
  std::string screenshot;
};

BOOL CALLBACK FindFrame(HWND hwnd, LPARAM param) {
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  wchar_t title[256] = {};
  GetWindowTextW(hwnd, title, 255);
  if (pid == GetCurrentProcessId() && IsWindowVisible(hwnd) && wcsstr(title, kCaption)) {
    *reinterpret_cast<HWND*>(param) = hwnd;
    return FALSE;
  }
  return TRUE;
}

DWORD WINAPI PlayUser(void* param) {
  auto* user = static_cast<FrameUser*>(param);
  for (int i = 0; i < 200 && !user->frame; ++i) {
    EnumWindows(FindFrame, reinterpret_cast<LPARAM>(&user->frame));
    if (!user->frame) Sleep(50);
  }
  if (!user->frame) return 1;
  HWND rates = ChildById(user->frame, kRateList);
  HWND modes = ChildById(user->frame, kModeList);
  if (HWND tabs = ChildByClass(user->frame, WC_TABCONTROLW)) {
    wchar_t text[64] = {};
    TCITEMW item = {};
    item.mask = TCIF_TEXT;
    item.pszText = text;
    item.cchTextMax = 63;
    if (SendMessageW(tabs, TCM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item))) user->tab = text;
  }
  if (rates && modes) {
    user->rates = Items(rates);
    user->modes = Items(modes);
    user->rateRow = SendMessageW(rates, CB_GETCURSEL, 0, 0);
    user->modeRow = SendMessageW(modes, CB_GETCURSEL, 0, 0);
    GetWindowRect(user->frame, &user->frameRect);
    const Picture picture = SettledCapture(user->frame);
    user->screenshotColours = Colours(picture);
    if (SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) {
      user->screenshotSaved = SavePng(picture, user->screenshot);
      CoUninitialize();
    }
    PressArrows(rates, 1);
    user->rateRowAfterKey = SendMessageW(rates, CB_GETCURSEL, 0, 0);
  }
  PostMessageW(user->frame, WM_COMMAND, IDCANCEL, 0);
  return 0;
}

class WineFrame : public ::testing::TestWithParam<FrameCase> {};

TEST_P(WineFrame, ShowsTheListsInOrderWithTheCurrentValues) {
  ZM_NEEDS_DISPLAY();
  const FrameCase& c = GetParam();
  ComPtr<IUnknown> filter;
  ComPtr<IZMFramerateConverter> settings;
  ASSERT_TRUE(NewFilter(filter, settings));
  const Settings before = Preload(settings.get(), c.preset);

  FrameUser user;
  user.screenshot = ArtifactPath((std::string("property_page_") + c.name + ".png").c_str());
  HANDLE thread = CreateThread(nullptr, 0, PlayUser, &user, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  IUnknown* objects[] = {filter.get()};
  CLSID page = CLSID_ZMConverterProp;
  // Modal until the user thread presses Cancel, which it does once it has found the frame.
  HRESULT hr = OleCreatePropertyFrame(nullptr, 0, 0, kCaption, 1, objects, 1, &page, 0, 0, nullptr);
  ASSERT_EQ(WaitForSingleObject(thread, 30000), WAIT_OBJECT_0);
  CloseHandle(thread);
  ASSERT_EQ(hr, S_OK);
  ASSERT_NE(user.frame, nullptr) << "the property frame never appeared";

  EXPECT_EQ(user.tab, L"Frame Rate");
  EXPECT_EQ(user.rates, kRateRows);
  EXPECT_EQ(user.modes, kModeRows);
  EXPECT_EQ(user.rateRow, c.preset.rateRow);
  EXPECT_EQ(user.modeRow, c.preset.modeRow);
  // The list takes the user's key: one row down, or the first row from none.
  EXPECT_EQ(user.rateRowAfterKey, c.preset.rateRow == CB_ERR ? 0 : c.preset.rateRow + 1);
  EXPECT_EQ(user.screenshotSaved, S_OK) << "screenshot " << user.screenshot;
  EXPECT_GE(user.screenshotColours, 3u) << "a blank screenshot";
  const SIZE png = PngSize(user.screenshot);
  EXPECT_EQ(png.cx, user.frameRect.right - user.frameRect.left);
  EXPECT_EQ(png.cy, user.frameRect.bottom - user.frameRect.top);

  // Cancel leaves the settings as they were, whatever was chosen.
  const Settings after = Read(settings.get());
  EXPECT_EQ(after.rate, before.rate);
  EXPECT_EQ(after.mode, before.mode);
}

INSTANTIATE_TEST_SUITE_P(PropertyPage, WineFrame,
                         ::testing::Values(FrameCase{"NewFilter", {15.0f, 1, 0, 1}},
                                           FrameCase{"Rate2397Field", {23.97f, 0, 4, 0}},
                                           FrameCase{"Rate30MatchesNoRow", {30.0f, 1, CB_ERR, 1}}),
                         [](const ::testing::TestParamInfo<FrameCase>& info) {
                           return std::string(info.param.name);
                         });

// ---------------------------------------------------------------------------------------
// A frame of our own.

// The page site: records the status changes the page reports.
class PageSite : public IPropertyPageSite {
 public:
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IPropertyPageSite)) {
      *out = static_cast<IPropertyPageSite*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override {
    return static_cast<ULONG>(InterlockedIncrement(&refs_));
  }
  STDMETHODIMP_(ULONG) Release() override {
    return static_cast<ULONG>(InterlockedDecrement(&refs_));
  }
  STDMETHODIMP OnStatusChange(DWORD flags) override {
    if (flags & PROPPAGESTATUS_DIRTY) ++dirtyReports;
    return S_OK;
  }
  STDMETHODIMP GetLocaleID(LCID* locale) override {
    if (!locale) return E_POINTER;
    *locale = GetUserDefaultLCID();
    return S_OK;
  }
  STDMETHODIMP GetPageContainer(IUnknown** out) override {
    if (out) *out = nullptr;
    return E_NOTIMPL;
  }
  STDMETHODIMP TranslateAccelerator(MSG*) override { return S_FALSE; }

  LONG refs() const { return refs_; }
  int dirtyReports = 0;

 private:
  LONG refs_ = 1;  // the test's own
};

// A plain top-level window for the page to live in.
HWND CreateFrameWindow(SIZE client) {
  static const wchar_t kClass[] = L"ZMTestPropertyFrame";
  WNDCLASSW wc = {};
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = kClass;
  RegisterClassW(&wc);  // fails harmlessly when already registered
  RECT r = {0, 0, client.cx, client.cy};
  AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, FALSE);
  return CreateWindowExW(0, kClass, L"Converter page", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20,
                         r.right - r.left, r.bottom - r.top, nullptr, nullptr, wc.hInstance,
                         nullptr);
}

// The page in a frame of our own, as a frame drives it: created, given its site and one
// object (Connect), activated in a window of the page's size (Activate), and at the end
// deactivated with the object and the site taken back (Close).
struct HostedPage {
  PageSite site;  // outlives the page, which may hold it until released
  ComPtr<IPropertyPage> page;
  HWND window = nullptr;

  ::testing::AssertionResult Connect(IUnknown* object) {
    HRESULT hr = CoCreateInstance(CLSID_ZMConverterProp, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_IPropertyPage, reinterpret_cast<void**>(&page));
    if (FAILED(hr)) return ::testing::AssertionFailure() << "no page: " << std::hex << hr;
    info = ReadPageInfo(page.get());
    if (FAILED(info.hr)) return ::testing::AssertionFailure() << "no page info";
    window = CreateFrameWindow(info.size);
    if (!window) return ::testing::AssertionFailure() << "no frame window";
    IUnknown* objects[] = {object};
    if (FAILED(hr = page->SetPageSite(&site)) || FAILED(hr = page->SetObjects(1, objects)))
      return ::testing::AssertionFailure() << "page refused its site or object: " << std::hex << hr;
    return ::testing::AssertionSuccess();
  }
  ::testing::AssertionResult Activate() {
    RECT area = {0, 0, info.size.cx, info.size.cy};
    const HRESULT hr = page->Activate(window, &area, FALSE);
    if (FAILED(hr)) return ::testing::AssertionFailure() << "Activate: " << std::hex << hr;
    return ::testing::AssertionSuccess();
  }
  void Close() {
    EXPECT_EQ(page->Deactivate(), S_OK);
    EXPECT_EQ(ChildById(window, kRateList), nullptr);
    EXPECT_EQ(page->SetObjects(0, nullptr), S_OK);
    EXPECT_EQ(page->SetPageSite(nullptr), S_OK);
    EXPECT_EQ(site.refs(), 1);
    DestroyWindow(window);
    window = nullptr;
  }

  PageInfo info;
};

// Whether the page left a control of its dialog visible (its own style, whatever the frame's).
bool Shown(HWND control) { return (GetWindowLongW(control, GWL_STYLE) & WS_VISIBLE) != 0; }

struct OwnFrameCase {
  const char* name;
  Preset preset;
  int rateSteps;  // arrow keys on the rate list (down > 0, up < 0)
  int modeSteps;
  float meanwhileRate;  // set by another client after the page has read the filter; 0: none
  Settings expected;    // after Apply
};

void PrintTo(const OwnFrameCase& c, std::ostream* os) { *os << c.name; }

class OwnFrame : public ::testing::TestWithParam<OwnFrameCase> {};

TEST_P(OwnFrame, ChoosingARateAndAModeThenApplyChangesTheFilter) {
  ZM_NEEDS_DISPLAY();
  const OwnFrameCase& c = GetParam();
  ComPtr<IUnknown> filter;
  ComPtr<IZMFramerateConverter> settings;
  ASSERT_TRUE(NewFilter(filter, settings));
  Preload(settings.get(), c.preset);

  HostedPage hosted;
  ASSERT_TRUE(hosted.Connect(filter.get()));
  if (c.meanwhileRate > 0) settings->SetOutputFramerate(c.meanwhileRate);
  ASSERT_TRUE(hosted.Activate());
  HWND window = hosted.window;
  IPropertyPage* page = hosted.page.get();

  HWND rates = ChildById(window, kRateList);
  HWND modes = ChildById(window, kModeList);
  ASSERT_NE(rates, nullptr);
  ASSERT_NE(modes, nullptr);
  EXPECT_EQ(GetAncestor(rates, GA_ROOT), window);
  // Lists without an edit field: there is no text to type that the page would ignore.
  for (HWND list : {rates, modes}) {
    EXPECT_EQ(GetWindowLongW(list, GWL_STYLE) & 0x3, CBS_DROPDOWNLIST);
    EXPECT_EQ(FindWindowExW(list, nullptr, L"Edit", nullptr), nullptr);
  }
  EXPECT_EQ(Items(rates), kRateRows);
  EXPECT_EQ(Items(modes), kModeRows);
  EXPECT_EQ(SendMessageW(rates, CB_GETCURSEL, 0, 0), c.preset.rateRow);
  EXPECT_EQ(SendMessageW(modes, CB_GETCURSEL, 0, 0), c.preset.modeRow);
  EXPECT_EQ(page->IsPageDirty(), S_FALSE);

  PressArrows(rates, c.rateSteps);
  PressArrows(modes, c.modeSteps);
  const bool touched = c.rateSteps != 0 || c.modeSteps != 0;
  EXPECT_EQ(hosted.site.dirtyReports > 0, touched);
  EXPECT_EQ(page->IsPageDirty(), touched ? S_OK : S_FALSE);

  // The filter saved and clean: an apply that writes a setting makes it dirty.
  ComPtr<IPersistStream> persist;
  ComPtr<IStream> saved;
  ASSERT_EQ(filter.As(IID_IPersistStream, &persist), S_OK);
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &saved), S_OK);
  ASSERT_EQ(persist->Save(saved.get(), TRUE), S_OK);

  // What a frame does for Apply or OK.
  EXPECT_EQ(page->Apply(), S_OK);
  EXPECT_EQ(page->IsPageDirty(), S_FALSE);
  EXPECT_EQ(persist->IsDirty(), touched ? S_OK : S_FALSE);
  hosted.Close();

  const Settings after = Read(settings.get());
  EXPECT_EQ(after.rate, c.expected.rate);
  EXPECT_EQ(after.mode, c.expected.mode);
}

INSTANTIATE_TEST_SUITE_P(
    PropertyPage, OwnFrame,
    ::testing::Values(
        // 15 -> "25", Progressive -> "Field".
        OwnFrameCase{"Rate25Field", {15.0f, 1, 0, 1}, 2, -1, 0, {25.0f, 0}},
        OwnFrameCase{"Rate5994Field", {15.0f, 1, 0, 1}, 6, -1, 0, {59.94f, 0}},
        // Only the mode is chosen: the rate that matches no row is written back unchanged.
        OwnFrameCase{"Rate30KeptModeField", {30.0f, 1, CB_ERR, 1}, 0, -1, 0, {30.0f, 0}},
        OwnFrameCase{"ProgressiveFromField", {23.97f, 0, 4, 0}, 0, 1, 0, {23.97f, 1}},
        // An untouched page writes nothing: a rate set meanwhile by another client stays.
        OwnFrameCase{"UntouchedWritesNothing", {23.97f, 0, 4, 0}, 0, 0, 50.0f, {50.0f, 0}}),
    [](const ::testing::TestParamInfo<OwnFrameCase>& info) {
      return std::string(info.param.name);
    });

// The saved stream's bytes, from its start.
std::vector<BYTE> StreamBytes(IStream* stream) {
  std::vector<BYTE> bytes;
  LARGE_INTEGER zero = {};
  if (FAILED(stream->Seek(zero, STREAM_SEEK_SET, nullptr))) return bytes;
  BYTE buffer[256];
  ULONG read = 0;
  while (SUCCEEDED(stream->Read(buffer, sizeof buffer, &read)) && read > 0)
    bytes.insert(bytes.end(), buffer, buffer + read);
  return bytes;
}

// The third list on a filter of this module: Blend picked with the keyboard and applied is the
// filter's interpolation, and the filter then saves the stream of version 1.
TEST(OwnFrameInterpolation, BlendPickedAndAppliedIsSavedInVersionOne) {
  ZM_NEEDS_DISPLAY();
  ComPtr<IUnknown> filter;
  ComPtr<IZMFramerateConverter> settings;
  ASSERT_TRUE(NewFilter(filter, settings));
  ComPtr<IZMFramerateConverter7> interpolation;
  ASSERT_EQ(filter.As(IID_IZMFramerateConverter7, &interpolation), S_OK);

  HostedPage hosted;
  ASSERT_TRUE(hosted.Connect(filter.get()));
  ASSERT_TRUE(hosted.Activate());
  HWND list = ChildById(hosted.window, kInterpolationList);
  HWND label = ChildById(hosted.window, kInterpolationLabel);
  ASSERT_NE(list, nullptr);
  ASSERT_NE(label, nullptr);
  EXPECT_TRUE(Shown(list));
  EXPECT_TRUE(Shown(label));
  EXPECT_EQ(Items(list), kInterpolationRows);
  EXPECT_EQ(SendMessageW(list, CB_GETCURSEL, 0, 0), 0);
  PressArrows(list, 1);
  EXPECT_EQ(SendMessageW(list, CB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(hosted.page->Apply(), S_OK);
  hosted.Close();

  int value = -1;
  EXPECT_EQ(interpolation->GetFrameInterpolation(&value), S_OK);
  EXPECT_EQ(value, ZMINTERPOLATE_Blend);
  const Settings after = Read(settings.get());
  EXPECT_EQ(after.rate, 15.0f);
  EXPECT_EQ(after.mode, 1);

  ComPtr<IPersistStream> persist;
  ComPtr<IStream> saved;
  ASSERT_EQ(filter.As(IID_IPersistStream, &persist), S_OK);
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &saved), S_OK);
  ASSERT_EQ(persist->Save(saved.get(), TRUE), S_OK);
  const std::vector<BYTE> bytes = StreamBytes(saved.get());
  ASSERT_EQ(bytes.size(), 36u);
  const wchar_t* field = L"00000000001 ";
  for (size_t i = 0; i < 12; ++i) {
    EXPECT_EQ(bytes[2 * i], static_cast<BYTE>(field[i])) << "code unit " << i;
    EXPECT_EQ(bytes[2 * i + 1], 0) << "code unit " << i;
  }
  EXPECT_EQ(bytes[32], ZMINTERPOLATE_Blend);
}

// A settings object of the first version only, as an older filter answers: rate and mode.
class OlderConverter : public IZMFramerateConverter {
 public:
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IZMFramerateConverter)) {
      *out = static_cast<IZMFramerateConverter*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override {
    return static_cast<ULONG>(InterlockedIncrement(&refs_));
  }
  STDMETHODIMP_(ULONG) Release() override {
    return static_cast<ULONG>(InterlockedDecrement(&refs_));
  }
  STDMETHODIMP SetOutputFramerate(float rate) override {
    this->rate = rate;
    return S_OK;
  }
  STDMETHODIMP GetOutputFramerate(float* rate) override {
    *rate = this->rate;
    return S_OK;
  }
  STDMETHODIMP SetCombineMode(int mode, int) override {
    this->mode = mode;
    return S_OK;
  }
  STDMETHODIMP GetCombineMode(int* mode, int) override {
    *mode = this->mode;
    return S_OK;
  }

  LONG refs() const { return refs_; }
  float rate = 25.0f;
  int mode = 1;

 private:
  LONG refs_ = 1;  // the test's own
};

// An object without the interpolation's interface: the third list and its label are not shown,
// the other two lists work as on any filter.
TEST(OwnFrameOlderObject, ShowsNoThirdListAndAppliesTheOtherTwo) {
  ZM_NEEDS_DISPLAY();
  OlderConverter older;
  HostedPage hosted;
  ASSERT_TRUE(hosted.Connect(&older));
  ASSERT_TRUE(hosted.Activate());
  HWND rates = ChildById(hosted.window, kRateList);
  HWND modes = ChildById(hosted.window, kModeList);
  HWND list = ChildById(hosted.window, kInterpolationList);
  HWND label = ChildById(hosted.window, kInterpolationLabel);
  ASSERT_NE(rates, nullptr);
  ASSERT_NE(modes, nullptr);
  ASSERT_NE(list, nullptr);
  ASSERT_NE(label, nullptr);
  EXPECT_TRUE(Shown(rates));
  EXPECT_TRUE(Shown(modes));
  EXPECT_FALSE(Shown(list));
  EXPECT_FALSE(Shown(label));
  EXPECT_TRUE(Items(list).empty());
  EXPECT_EQ(SendMessageW(rates, CB_GETCURSEL, 0, 0), 2);
  PressArrows(modes, -1);
  EXPECT_EQ(hosted.page->Apply(), S_OK);
  hosted.Close();
  EXPECT_EQ(older.rate, 25.0f);
  EXPECT_EQ(older.mode, 0);
  EXPECT_EQ(older.refs(), 1);
}

}  // namespace
}  // namespace wine_suite
