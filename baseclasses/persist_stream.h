// CPersistStream: IPersistStream for a filter. The stream starts with a version field
// of 12 UTF-16LE code units (the software version printed as "%011d "), followed by
// the derived class's data (WriteToStream / ReadFromStream, at most SizeMax() bytes).
//
// Not a CUnknown: the derived object's DECLARE_IUNKNOWN supplies the IUnknown methods,
// and its GetClassID serves IPersist and IPersistStream alike.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/win32.h"

// Bytes of the version field at the start of the stream.
inline constexpr ULONG kPersistVersionFieldBytes = 24;

// The version field for a software version: "%011d " as 12 UTF-16LE code units.
void FormatPersistVersionField(int nVersion, BYTE (&field)[kPersistVersionFieldBytes]);

// Parses the version field one code unit at a time: an optional '-', decimal digits
// (unsigned 32-bit arithmetic that wraps), then one terminator (space, tab, LF, CR, NUL).
class CPersistVersionParser {
 public:
  enum Step { kNeedMore, kDone, kInvalid };
  // Takes the next code unit; after kDone or kInvalid the parser takes no more.
  Step Feed(WORD wUnit);
  // The parsed version, meaningful after kDone.
  DWORD Version() const;

 private:
  bool m_bFirst = true;
  bool m_bNegative = false;
  uint32_t m_nValue = 0;
};

// Reads exactly cb bytes: the read's own failure as it comes, VFW_E_INVALID_FILE_FORMAT
// when the stream ends first, else the read's result.
HRESULT ReadStreamExactly(IStream* pStream, void* pv, ULONG cb);

class CPersistStream : public IPersistStream {
 public:
  CPersistStream(IUnknown* punk, HRESULT* phr);
  virtual ~CPersistStream();

  // IPersistStream (GetClassID comes from the derived object)
  STDMETHODIMP IsDirty() override;
  STDMETHODIMP Load(IStream* pStm) override;
  STDMETHODIMP Save(IStream* pStm, BOOL fClearDirty) override;
  STDMETHODIMP GetSizeMax(ULARGE_INTEGER* pcbSize) override;

  // The derived class's data after the version field.
  virtual HRESULT WriteToStream(IStream* pStream);
  virtual HRESULT ReadFromStream(IStream* pStream);
  // Bytes written by WriteToStream, at most.
  virtual int SizeMax();
  // The version written into the version field.
  virtual DWORD GetSoftwareVersion();

 protected:
  // What Save writes: the version field, then the data. The default writes GetSoftwareVersion's
  // field and WriteToStream's data; an object whose version follows its data overrides it to
  // take both from one reading of its state, so that a change made meanwhile on another thread
  // cannot give a stream whose version does not fit its data.
  virtual HRESULT WriteVersionedData(IStream* pStream);
  // Writes the version field of nVersion.
  static HRESULT WriteVersionField(IStream* pStream, DWORD nVersion);

  // Marks the object changed since it was last saved (or clean); any thread may call it.
  void SetDirty(BOOL fDirty) { mPS_fDirty = fDirty; }

  // Reported by IsDirty: set by SetDirty, cleared by a Save that is asked to clear it and by a
  // successful Load.
  std::atomic<BOOL> mPS_fDirty;
  DWORD mPS_dwFileVersion;  // version parsed by the last Load (a signed value); 0 after a failure
};
