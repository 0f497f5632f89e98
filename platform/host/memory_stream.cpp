// IStream over a global memory block. Clones share the block and keep their
// own seek positions; the stream's size may be less than the block's.
#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>

#include "platform/host/com_object.h"
#include "platform/host/stream.h"

namespace {

// What a stream and its clones share.
struct Contents {
  // The stream starts out with the whole block as its contents, so a caller's block of 64 bytes
  // gives a stream of size 64.
  Contents(HGLOBAL block, bool deleteOnRelease)
      : block(block), size(GlobalSize(block)), deleteOnRelease(deleteOnRelease) {}
  // Runs when the last stream sharing these contents lets go of them. With deleteOnRelease false
  // the block outlives the streams and stays with whoever holds its handle.
  ~Contents() {
    if (deleteOnRelease) GlobalFree(block);
  }
  // Makes room for newSize bytes, the new ones zero; lock held.
  bool Reserve(ULONGLONG newSize) {
    // With this limit the cast below loses nothing. The doubling cannot overflow either, because
    // it is reached only when capacity is less than newSize.
    if (newSize > SIZE_MAX / 2) return false;
    const SIZE_T capacity = GlobalSize(block);
    if (newSize <= capacity) return true;
    // At least doubling keeps a run of small writes from reallocating each time: from a capacity
    // of 100, a request for 101 gives 200 and a request for 500 gives 500.
    return GlobalReAlloc(block, std::max<SIZE_T>(static_cast<SIZE_T>(newSize), capacity * 2), 0) !=
           nullptr;
  }

  // Guards size, the bytes in the block and the position_ of every stream on these contents. It is
  // not recursive, so a method holding it must not call another that takes it.
  std::mutex lock;
  HGLOBAL block;
  SIZE_T size;  // the stream's size, at most the block's
  const bool deleteOnRelease;
};

class MemoryStream final : public zm_host::ComObject, public IStream {
 public:
  explicit MemoryStream(std::shared_ptr<Contents> contents, ULONGLONG position = 0)
      : ComObject(nullptr), contents_(std::move(contents)), position_(position) {}

  // Needs no lock, as the handle is not reassigned after construction.
  HGLOBAL Block() const { return contents_->block; }

  ZM_HOST_DELEGATING_UNKNOWN

  STDMETHODIMP Read(void* pv, ULONG cb, ULONG* pcbRead) override {
    if (!pv && cb) return STG_E_INVALIDPOINTER;
    std::lock_guard<std::mutex> lock(contents_->lock);
    ULONG count = 0;
    // The test comes before the subtraction, which is unsigned and would wrap for a position past
    // the end. With size 10 and position 8, a request for 5 gives 2 bytes; at or past the end it
    // gives 0 bytes and still S_OK.
    if (position_ < contents_->size)
      count = static_cast<ULONG>(std::min<ULONGLONG>(cb, contents_->size - position_));
    if (count) std::memcpy(pv, static_cast<BYTE*>(GlobalLock(contents_->block)) + position_, count);
    position_ += count;
    if (pcbRead) *pcbRead = count;
    return S_OK;
  }

  STDMETHODIMP Write(const void* pv, ULONG cb, ULONG* pcbWritten) override {
    if (pcbWritten) *pcbWritten = 0;
    if (!pv && cb) return STG_E_INVALIDPOINTER;
    std::lock_guard<std::mutex> lock(contents_->lock);
    const ULONGLONG end = position_ + cb;
    // Must come before GlobalLock, since reallocating may move the bytes. On failure the position
    // and the size are unchanged.
    if (!contents_->Reserve(end)) return STG_E_MEDIUMFULL;
    BYTE* data = static_cast<BYTE*>(GlobalLock(contents_->block));
    // Fills the gap left by seeking past the end, where the block may still hold bytes from before
    // a shrink. With size 10 and position 15, writing 5 bytes zeroes 10 to 14 and makes the size
    // 20.
    if (position_ > contents_->size)
      std::memset(data + contents_->size, 0, position_ - contents_->size);
    if (cb) std::memcpy(data + position_, pv, cb);
    position_ = end;
    // Overwriting inside the stream leaves its size alone.
    contents_->size = std::max<SIZE_T>(contents_->size, static_cast<SIZE_T>(end));
    if (pcbWritten) *pcbWritten = cb;
    return S_OK;
  }

  STDMETHODIMP Seek(LARGE_INTEGER dlibMove, DWORD dwOrigin,
                    ULARGE_INTEGER* plibNewPosition) override {
    std::lock_guard<std::mutex> lock(contents_->lock);
    LONGLONG origin = 0;
    switch (dwOrigin) {
      case STREAM_SEEK_SET:
        break;
      case STREAM_SEEK_CUR:
        origin = static_cast<LONGLONG>(position_);
        break;
      case STREAM_SEEK_END:
        origin = static_cast<LONGLONG>(contents_->size);
        break;
      default:
        return STG_E_INVALIDFUNCTION;
    }
    // From an origin of 10, a move of -10 lands on 0 and -11 is refused, leaving the position as
    // it was. Landing past the end is allowed and does not change the size.
    if (dlibMove.QuadPart < -origin) return STG_E_INVALIDFUNCTION;  // before the start
    position_ = static_cast<ULONGLONG>(origin + dlibMove.QuadPart);
    if (plibNewPosition) plibNewPosition->QuadPart = position_;
    return S_OK;
  }

  STDMETHODIMP SetSize(ULARGE_INTEGER libNewSize) override {
    std::lock_guard<std::mutex> lock(contents_->lock);
    if (!contents_->Reserve(libNewSize.QuadPart)) return STG_E_MEDIUMFULL;
    const SIZE_T newSize = static_cast<SIZE_T>(libNewSize.QuadPart);
    BYTE* data = static_cast<BYTE*>(GlobalLock(contents_->block));
    if (newSize > contents_->size)
      std::memset(data + contents_->size, 0, newSize - contents_->size);
    // Shrinking only lowers this number. The block keeps its capacity, and positions may be left
    // past the new end.
    contents_->size = newSize;
    return S_OK;
  }

  // Holds no lock of its own: Read takes it for each chunk, and pstm may be a clone whose Write
  // takes the same lock. Copying starts at this stream's position and advances it.
  STDMETHODIMP CopyTo(IStream* pstm, ULARGE_INTEGER cb, ULARGE_INTEGER* pcbRead,
                      ULARGE_INTEGER* pcbWritten) override {
    if (!pstm) return STG_E_INVALIDPOINTER;
    ULONGLONG read = 0;
    ULONGLONG written = 0;
    HRESULT hr = S_OK;
    BYTE chunk[4096];
    while (read < cb.QuadPart) {
      ULONG got = 0;
      hr = Read(chunk, static_cast<ULONG>(std::min<ULONGLONG>(sizeof(chunk), cb.QuadPart - read)),
                &got);
      // Reaching the end before cb bytes is success, with the smaller count reported.
      if (FAILED(hr) || got == 0) break;
      read += got;
      ULONG put = 0;
      hr = pstm->Write(chunk, got, &put);
      written += put;
      if (FAILED(hr)) break;
    }
    if (pcbRead) pcbRead->QuadPart = read;
    if (pcbWritten) pcbWritten->QuadPart = written;
    return hr;
  }

  STDMETHODIMP Commit(DWORD) override { return S_OK; }
  STDMETHODIMP Revert() override { return S_OK; }
  STDMETHODIMP LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
    return STG_E_INVALIDFUNCTION;
  }
  STDMETHODIMP UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
    return STG_E_INVALIDFUNCTION;
  }

  STDMETHODIMP Stat(STATSTG* pstatstg, DWORD) override {
    if (!pstatstg) return STG_E_INVALIDPOINTER;
    std::lock_guard<std::mutex> lock(contents_->lock);
    *pstatstg = STATSTG{};
    pstatstg->type = STGTY_STREAM;
    pstatstg->cbSize.QuadPart = contents_->size;
    pstatstg->grfMode = STGM_READWRITE;
    return S_OK;
  }

  STDMETHODIMP Clone(IStream** ppstm) override {
    if (!ppstm) return STG_E_INVALIDPOINTER;
    std::lock_guard<std::mutex> lock(contents_->lock);
    *ppstm = new MemoryStream(contents_, position_);
    return S_OK;
  }

 private:
  // The cast matters because the class has two bases, and the untyped result must point at the
  // IStream part. ISequentialStream is a base of IStream, so one pointer serves both.
  void* FindInterface(REFIID riid) override {
    if (IsEqualIID(riid, IID_IStream) || IsEqualIID(riid, IID_ISequentialStream))
      return static_cast<IStream*>(this);
    return nullptr;
  }

  std::shared_ptr<Contents> contents_;
  ULONGLONG position_;  // guarded by contents_->lock
};

}  // namespace

HRESULT CreateStreamOnHGlobal(HGLOBAL hGlobal, BOOL fDeleteOnRelease, LPSTREAM* ppstm) {
  if (!ppstm) return E_INVALIDARG;
  *ppstm = nullptr;
  HGLOBAL block = hGlobal ? hGlobal : GlobalAlloc(GMEM_MOVEABLE, 0);
  if (!block) return E_OUTOFMEMORY;
  std::shared_ptr<Contents> contents;
  try {
    contents = std::make_shared<Contents>(block, fDeleteOnRelease != FALSE);
  } catch (...) {
    // Only a block allocated here is freed; a caller's block remains the caller's when creation
    // fails.
    if (!hGlobal) GlobalFree(block);
    return E_OUTOFMEMORY;
  }
  return zm_host::Deliver(new MemoryStream(std::move(contents)), nullptr, IID_IStream,
                          reinterpret_cast<void**>(ppstm));
}

HRESULT GetHGlobalFromStream(LPSTREAM pstm, HGLOBAL* phglobal) {
  if (!phglobal) return E_INVALIDARG;
  // Recognises streams made by this implementation. Another IStream, or null, gives a null result
  // and E_INVALIDARG.
  auto* stream = dynamic_cast<MemoryStream*>(pstm);
  if (!stream) {
    *phglobal = nullptr;
    return E_INVALIDARG;
  }
  *phglobal = stream->Block();
  return S_OK;
}
