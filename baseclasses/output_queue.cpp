#include "baseclasses/output_queue.h"

#include <new>

struct COutputQueue::Item {
  ItemKind eKind;
  IMediaSample* pSample;
  REFERENCE_TIME tStart;
  REFERENCE_TIME tStop;
  double dRate;
  Item* pNext;
};

COutputQueue::COutputQueue(IPin* pInputPin, HRESULT* phr, BOOL bAuto, BOOL bQueue, LONG lBatchSize,
                           BOOL bBatchExact, LONG /*lListSize*/, DWORD dwPriority,
                           bool /*bFlushingOpt*/)
    : m_pPin(pInputPin),
      m_pInputPin(NULL),
      m_bQueue(bQueue),
      m_lBatchSize(lBatchSize > 0 ? lBatchSize : 1),
      m_bBatchExact(bBatchExact),
      m_hThread(NULL),
      m_hWork(NULL),
      m_hIdle(NULL),
      m_hPopEvent(NULL),
      m_pHead(NULL),
      m_pTail(NULL),
      m_nQueuedSamples(0),
      m_ppBatch(NULL),
      m_nBatched(0),
      m_ppSend(NULL),
      m_bBusy(FALSE),
      m_bFlushing(FALSE),
      m_bSendAnyway(FALSE),
      m_bTerminate(FALSE),
      m_hr(S_OK) {
  m_pPin->AddRef();
  HRESULT hr = m_pPin->QueryInterface(IID_IMemInputPin, reinterpret_cast<void**>(&m_pInputPin));
  // This and the later failure exits leave cleanup to the destructor, which tests the thread, the
  // events and m_pInputPin before using them.
  if (FAILED(hr)) {
    m_pInputPin = NULL;
    *phr = hr;
    return;
  }
  // The peer's answer overrides bQueue: S_OK (may block) selects the thread, S_FALSE direct calls.
  // Any other result leaves bQueue's choice.
  if (bAuto) {
    hr = m_pInputPin->ReceiveCanBlock();
    if (hr == S_OK) {
      m_bQueue = TRUE;
    } else if (hr == S_FALSE) {
      m_bQueue = FALSE;
    }
  }
  m_ppBatch = new (std::nothrow) IMediaSample*[m_lBatchSize];
  m_ppSend = new (std::nothrow) IMediaSample*[m_lBatchSize];
  if (!m_ppBatch || !m_ppSend) {
    *phr = E_OUTOFMEMORY;
    return;
  }
  if (m_bQueue) {
    // m_hWork resets itself after waking the worker. m_hIdle is manual and starts set, because
    // nothing is being delivered yet.
    m_hWork = CreateEvent(NULL, FALSE, FALSE, NULL);
    m_hIdle = CreateEvent(NULL, TRUE, TRUE, NULL);
    if (!m_hWork || !m_hIdle) {
      *phr = E_OUTOFMEMORY;
      return;
    }
    DWORD dwThreadId = 0;
    // Started after the arrays and events exist, since ThreadProc uses them at once.
    m_hThread = CreateThread(NULL, 0, InitialThreadProc, this, 0, &dwThreadId);
    if (!m_hThread) {
      *phr = E_OUTOFMEMORY;
      return;
    }
    // A new thread already runs at normal priority.
    if (static_cast<int>(dwPriority) != THREAD_PRIORITY_NORMAL)
      SetThreadPriority(m_hThread, static_cast<int>(dwPriority));
  }
}

COutputQueue::~COutputQueue() {
  if (m_hThread) {
    {
      CAutoLock lock(this);
      m_bTerminate = TRUE;
      SetEvent(m_hWork);
    }
    // Waits without the lock, which the worker needs to see m_bTerminate. The worker exits before
    // taking more, so FreeQueued below releases what is still listed.
    WaitForSingleObject(m_hThread, INFINITE);
    CloseHandle(m_hThread);
  }
  {
    CAutoLock lock(this);
    FreeQueued();
  }
  if (m_hWork) CloseHandle(m_hWork);
  if (m_hIdle) CloseHandle(m_hIdle);
  delete[] m_ppBatch;
  delete[] m_ppSend;
  if (m_pInputPin) m_pInputPin->Release();
  m_pPin->Release();
}

DWORD WINAPI COutputQueue::InitialThreadProc(LPVOID pv) {
  return static_cast<COutputQueue*>(pv)->ThreadProc();
}

DWORD COutputQueue::ThreadProc() {
  for (;;) {
    LONG nBatch = 0;
    Item* pControl = NULL;
    BOOL bPass = FALSE;
    {
      CAutoLock lock(this);
      for (;;) {
        if (m_bTerminate) {
          SetBusy(FALSE);
          return 0;
        }
        pControl = TakeNext(&nBatch);
        if (pControl || nBatch > 0) break;
        SetBusy(FALSE);
        Unlock();
        WaitForSingleObject(m_hWork, INFINITE);
        Lock();
      }
      SetBusy(TRUE);
      if (m_hPopEvent) SetEvent(m_hPopEvent);
      // A downstream pin that takes no more samples (S_FALSE) still gets the end of the
      // stream and new segments; one that failed gets nothing more.
      bPass = !FAILED(m_hr) && !m_bFlushing;
    }
    if (nBatch > 0) SendBatch(nBatch);
    if (pControl) {
      if (bPass) DeliverControl(*pControl);
      delete pControl;
    }
  }
}

COutputQueue::Item* COutputQueue::TakeNext(LONG* pnBatch) {
  *pnBatch = 0;
  if (!m_pHead) return NULL;
  if (m_pHead->eKind != ItemKind::kSample) {
    Item* pItem = m_pHead;
    m_pHead = pItem->pNext;
    if (!m_pHead) m_pTail = NULL;
    return pItem;
  }
  // A partial exact batch waits for more samples, a control item behind it or SendAnyway.
  if (m_bBatchExact && m_nQueuedSamples < m_lBatchSize && !m_bSendAnyway) {
    const Item* pItem = m_pHead;
    while (pItem && pItem->eKind == ItemKind::kSample) pItem = pItem->pNext;
    if (!pItem) return NULL;
  }
  m_bSendAnyway = FALSE;
  while (m_pHead && m_pHead->eKind == ItemKind::kSample && *pnBatch < m_lBatchSize) {
    Item* pItem = m_pHead;
    m_pHead = pItem->pNext;
    if (!m_pHead) m_pTail = NULL;
    m_ppSend[(*pnBatch)++] = pItem->pSample;
    m_nQueuedSamples--;
    delete pItem;
  }
  return NULL;
}

HRESULT COutputQueue::Append(Item* pItem) {
  if (!pItem) return E_OUTOFMEMORY;
  pItem->pNext = NULL;
  if (m_pTail) {
    m_pTail->pNext = pItem;
  } else {
    m_pHead = pItem;
  }
  m_pTail = pItem;
  if (pItem->eKind == ItemKind::kSample) m_nQueuedSamples++;
  SetEvent(m_hWork);
  return S_OK;
}

// Call with the lock held. Drops queued control items along with the samples, but leaves m_ppSend
// alone: SendBatch releases those.
void COutputQueue::FreeQueued() {
  while (Item* pItem = m_pHead) {
    m_pHead = pItem->pNext;
    if (pItem->pSample) pItem->pSample->Release();
    delete pItem;
  }
  m_pTail = NULL;
  m_nQueuedSamples = 0;
  for (LONG i = 0; i < m_nBatched; i++) m_ppBatch[i]->Release();
  m_nBatched = 0;
}

// Call with the lock held. Moving the samples out of m_ppBatch keeps a flush from releasing them
// while they are being sent.
LONG COutputQueue::TakeGathered() {
  const LONG nSamples = m_nBatched;
  for (LONG i = 0; i < nSamples; i++) m_ppSend[i] = m_ppBatch[i];
  m_nBatched = 0;
  return nSamples;
}

// Call without the lock, since downstream may block and the lock is taken at the end.
void COutputQueue::SendBatch(LONG nSamples) {
  // A single sample goes through Receive: some pins' ReceiveMultiple refuses samples that
  // their Receive takes (Wine's sample grabber while paused).
  LONG nProcessed = 0;
  const HRESULT hr = nSamples == 1 ? m_pInputPin->Receive(m_ppSend[0])
                                   : m_pInputPin->ReceiveMultiple(m_ppSend, nSamples, &nProcessed);
  for (LONG i = 0; i < nSamples; i++) m_ppSend[i]->Release();
  CAutoLock lock(this);
  // S_FALSE counts as a stop too, and a later result does not replace the first.
  if (hr != S_OK && m_hr == S_OK) m_hr = hr;
}

// Call with the lock held, so that m_bBusy and m_hIdle change together.
void COutputQueue::SetBusy(BOOL bBusy) {
  m_bBusy = bBusy;
  if (bBusy) {
    ResetEvent(m_hIdle);
  } else {
    SetEvent(m_hIdle);
  }
}

void COutputQueue::BeginFlush() {
  {
    CAutoLock lock(this);
    m_bFlushing = TRUE;
    FreeQueued();
  }
  // Called without the lock: a Receive blocked downstream can return through this flush, and
  // SendBatch then needs the lock.
  m_pPin->BeginFlush();
}

void COutputQueue::EndFlush() {
  {
    CAutoLock lock(this);
    // A batch taken before BeginFlush may still be on its way downstream.
    while (m_bBusy) {
      Unlock();
      WaitForSingleObject(m_hIdle, INFINITE);
      Lock();
    }
  }
  // Downstream leaves its flush only once the worker is idle, so no old sample follows it.
  // m_bFlushing is cleared last, which keeps new samples refused until then. Without a thread
  // m_bBusy stays FALSE and nothing is waited for.
  m_pPin->EndFlush();
  CAutoLock lock(this);
  m_bFlushing = FALSE;
  m_hr = S_OK;
}

void COutputQueue::EOS() { PassControl(ItemKind::kEndOfStream, 0, 0, 0.0); }

void COutputQueue::NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate) {
  PassControl(ItemKind::kNewSegment, tStart, tStop, dRate);
}

void COutputQueue::PassControl(ItemKind eKind, REFERENCE_TIME tStart, REFERENCE_TIME tStop,
                               double dRate) {
  Item control = {eKind, NULL, tStart, tStop, dRate, NULL};
  LONG nSamples = 0;
  {
    CAutoLock lock(this);
    if (m_bFlushing) return;
    if (m_bQueue) {
      Item* pItem = new (std::nothrow) Item(control);
      Append(pItem);
      return;
    }
    nSamples = TakeGathered();
  }
  if (nSamples > 0) SendBatch(nSamples);
  {
    CAutoLock lock(this);
    if (FAILED(m_hr)) return;
  }
  DeliverControl(control);
}

void COutputQueue::DeliverControl(const Item& control) {
  if (control.eKind == ItemKind::kEndOfStream) {
    m_pPin->EndOfStream();
  } else {
    m_pPin->NewSegment(control.tStart, control.tStop, control.dRate);
  }
}

// Releases a partial batch: with a thread it only flags the request and wakes the worker,
// otherwise the caller's thread sends.
void COutputQueue::SendAnyway() {
  LONG nSamples = 0;
  {
    CAutoLock lock(this);
    if (m_bQueue) {
      m_bSendAnyway = TRUE;
      SetEvent(m_hWork);
      return;
    }
    nSamples = TakeGathered();
  }
  if (nSamples > 0) SendBatch(nSamples);
}

HRESULT COutputQueue::Receive(IMediaSample* pSample) {
  LONG nProcessed = 0;
  return ReceiveMultiple(&pSample, 1, &nProcessed);
}

HRESULT COutputQueue::ReceiveMultiple(IMediaSample** pSamples, LONG nSamples,
                                      LONG* nSamplesProcessed) {
  if (nSamplesProcessed) *nSamplesProcessed = nSamples;
  {
    CAutoLock lock(this);
    HRESULT hrRefuse = m_hr != S_OK ? m_hr : (m_bFlushing ? S_FALSE : S_OK);
    for (LONG i = 0; i < nSamples; i++) {
      IMediaSample* pSample = pSamples[i];
      if (hrRefuse != S_OK) {
        pSample->Release();
        continue;
      }
      if (m_bQueue) {
        Item* pItem = new (std::nothrow) Item();
        if (pItem) {
          pItem->eKind = ItemKind::kSample;
          pItem->pSample = pSample;
        }
        if (FAILED(Append(pItem))) {
          pSample->Release();
          hrRefuse = E_OUTOFMEMORY;
        }
        continue;
      }
      m_ppBatch[m_nBatched++] = pSample;
      if (m_nBatched == m_lBatchSize || (!m_bBatchExact && i == nSamples - 1)) {
        // Downstream is called without the lock, so that a flush can reach it.
        const LONG nSend = TakeGathered();
        Unlock();
        SendBatch(nSend);
        Lock();
        if (m_hr != S_OK && hrRefuse == S_OK) hrRefuse = m_hr;
      }
    }
    return hrRefuse;
  }
}

// Samples gathered in direct mode count as pending, as does a batch the worker is still
// delivering.
BOOL COutputQueue::IsIdle() {
  CAutoLock lock(this);
  return !m_pHead && !m_bBusy && m_nBatched == 0;
}

// The worker sets this event whenever it takes something from the list. The queue does not close
// the handle, so it stays the caller's.
void COutputQueue::SetPopEvent(HANDLE hEvent) {
  CAutoLock lock(this);
  m_hPopEvent = hEvent;
}
