/*
 * Gives up what the stream state owns, one reference per sample and the copied media type, and
 * nulls each pointer so that a repeated release does nothing.
 */
#include "filter/stream_state.h"

StreamState::~StreamState() {
  ReleaseHeldSample();
  ReleasePrevSample();
  ClearPendingType();
}

void StreamState::Restart() {
  m_rtNextOutput = 0;
  m_rtLastOutput = -1;
  m_bOutputStarted = 0;
  m_bRateDecided = 0;
  m_bPassThrough = 0;
  ReleasePrevSample();
}

void StreamState::ReleaseHeldSample() {
  if (m_pHeldSample != nullptr) {
    m_pHeldSample->Release();
    m_pHeldSample = nullptr;
  }
}

void StreamState::ReleasePrevSample() {
  if (m_pPrevSample != nullptr) {
    m_pPrevSample->Release();
    m_pPrevSample = nullptr;
  }
}

void StreamState::SetPendingType(AM_MEDIA_TYPE* pType) {
  // The earlier copy is freed first, so pType must not be the pointer already pending.
  if (m_pNewType != nullptr) DeleteMediaType(m_pNewType);
  m_pNewType = pType;
  m_bTypeChanged = 1;
}

void StreamState::ClearPendingType() {
  m_bTypeChanged = 0;
  m_bDiscontinuityPending = 0;
  if (m_pNewType != nullptr) {
    DeleteMediaType(m_pNewType);
    m_pNewType = nullptr;
  }
}
