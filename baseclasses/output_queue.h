// COutputQueue: delivers samples, end of stream and new segments to one downstream
// input pin in order, from a worker thread of its own or on the caller's thread.
//
// The queue takes over one reference on each sample it is given and releases it once
// the downstream pin has had it, or when it discards it. Once the downstream pin gives a
// result other than S_OK the queue keeps that result: later samples are released unsent
// and get it, until a flush ends. An end of stream or new segment is still passed on
// after S_FALSE (a pin that takes no more samples), not after a failure.
// Its own lock only; it takes none of the filter's.
#pragma once

#include "platform/win32.h"
#include "baseclasses/critsec.h"

// Initial size of the queue's list.
#define DEFAULTCACHE 10

class COutputQueue : public CCritSec {
 public:
  // pInputPin: the downstream pin (must have IMemInputPin; its failure in *phr).
  // bAuto: ask the pin's ReceiveCanBlock: S_OK queues, S_FALSE calls directly, a failure
  // keeps bQueue. bQueue: deliver from a worker thread at dwPriority. lBatchSize: samples
  // per ReceiveMultiple; bBatchExact: hold a partial batch until it is full, an EOS or a
  // new segment follows, or SendAnyway. A batch of one sample goes to the pin's Receive,
  // larger batches to its ReceiveMultiple. lListSize: unused (the list grows as needed).
  // bFlushingOpt: no effect (flushing is always checked under the lock).
  COutputQueue(IPin* pInputPin, HRESULT* phr, BOOL bAuto = TRUE, BOOL bQueue = TRUE,
               LONG lBatchSize = 1, BOOL bBatchExact = FALSE, LONG lListSize = DEFAULTCACHE,
               DWORD dwPriority = THREAD_PRIORITY_NORMAL, bool bFlushingOpt = false);
  // Ends the worker thread; samples still queued are released unsent.
  ~COutputQueue();
  COutputQueue(const COutputQueue&) = delete;
  COutputQueue& operator=(const COutputQueue&) = delete;

  // Discards and releases the queued samples, passes BeginFlush downstream; samples
  // offered until EndFlush are released unsent (S_FALSE).
  void BeginFlush();
  // Waits until the worker has finished discarding, passes EndFlush downstream, clears
  // the kept result and accepts samples again.
  void EndFlush();
  // Queued behind the samples (passed at once without a worker).
  void EOS();
  void NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate);
  // Sends a partial batch now.
  void SendAnyway();

  // Takes over one reference. With a worker: S_OK once queued. Otherwise the
  // downstream result. The kept result while one is kept; S_FALSE while flushing.
  HRESULT Receive(IMediaSample* pSample);
  // The same for nSamples samples; *nSamplesProcessed (may be null) = nSamples taken over.
  HRESULT ReceiveMultiple(IMediaSample** pSamples, LONG nSamples, LONG* nSamplesProcessed);

  // Nothing queued and nothing being delivered.
  BOOL IsIdle();
  // Signalled each time the worker takes an item off the list (null: none).
  void SetPopEvent(HANDLE hEvent);

 private:
  enum class ItemKind { kSample, kEndOfStream, kNewSegment };
  struct Item;  // a sample, an end of stream or a new segment
  static DWORD WINAPI InitialThreadProc(LPVOID pv);
  DWORD ThreadProc();
  // An end of stream or new segment: queued, or passed on at once after the gathered samples.
  void PassControl(ItemKind eKind, REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate);
  // Lock not held: passes an end of stream or new segment downstream.
  void DeliverControl(const Item& control);
  // Lock held: appends an item and wakes the worker; E_OUTOFMEMORY.
  HRESULT Append(Item* pItem);
  // Lock held: takes the next control item off the list (returned), or the next batch of
  // samples into m_ppSend (*pnBatch of them); neither when there is nothing to send yet.
  Item* TakeNext(LONG* pnBatch);
  // Lock held: releases every queued item and the gathered samples.
  void FreeQueued();
  // Lock held: moves the gathered samples into m_ppSend; their number.
  LONG TakeGathered();
  // Lock not held: delivers m_ppSend's samples downstream and releases them; keeps a
  // result other than S_OK.
  void SendBatch(LONG nSamples);
  // Lock held: the worker is (or is no longer) delivering.
  void SetBusy(BOOL bBusy);

  IPin* m_pPin;               // the downstream pin, one reference held
  IMemInputPin* m_pInputPin;  // its IMemInputPin, one reference held
  BOOL m_bQueue;              // a worker thread delivers
  LONG m_lBatchSize;
  BOOL m_bBatchExact;
  HANDLE m_hThread;
  HANDLE m_hWork;      // auto-reset: the list has work or the worker must end
  HANDLE m_hIdle;      // manual-reset: set while the worker delivers nothing
  HANDLE m_hPopEvent;  // not owned
  Item* m_pHead;       // the list, oldest first
  Item* m_pTail;
  LONG m_nQueuedSamples;     // samples on the list
  IMediaSample** m_ppBatch;  // lBatchSize slots: samples gathered without a worker
  LONG m_nBatched;
  IMediaSample** m_ppSend;  // lBatchSize slots: the batch being delivered, used only by
                            // the delivering thread
  BOOL m_bBusy;             // the worker is delivering outside the lock
  BOOL m_bFlushing;
  BOOL m_bSendAnyway;
  BOOL m_bTerminate;
  HRESULT m_hr;  // the kept downstream result, S_OK when none
};
