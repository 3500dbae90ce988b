// CQVONamedPipeNTLWBSO_Connector: opens or creates one channel of a blocking named pipe on its own
// thread, with one retry in the opposite direction, and waits for the other end without limit.
#include "pipe/lwbso_connector.h"

#include "pipe/channels.h"
#include "pipe/open_steps.h"
#include "platform/error.h"
#include "platform/pipe.h"

namespace pf = qvo::platform;
using Mode = CQVONamedPipe::CHANNEL_ACCESS_MODE;

namespace qvo::pipe {

// Only the first announcement counts: later calls return at once, so the final announce in Run
// cannot overwrite an outcome that ConnectChannel already reported.
void ChannelDecision::announce(bool ok, bool created, Mode openedAs) {
  std::lock_guard<std::mutex> g(m_lock);
  if (m_bDecided) return;
  m_bDecided = true;
  m_bOk = ok;
  m_bCreated = created;
  m_eOpenedAs = openedAs;
  m_announced.notify_all();
}

// Blocks until some announce has run, with no time-out, so every path of the connector that
// announces to this decision must reach an announce.
void ChannelDecision::wait() {
  std::unique_lock<std::mutex> g(m_lock);
  m_announced.wait(g, [this] { return m_bDecided; });
}

}  // namespace qvo::pipe

CQVONamedPipeNTLWBSO_Connector::CQVONamedPipeNTLWBSO_Connector(CQVONamedPipeNTLWBSO* pipe, char const* name,
                                                               Mode mode, void** handle, bool* created,
                                                               unsigned long retries)
    : CQVOThread(-1),
      m_pPipe(pipe),
      m_szName(name),
      m_eMode(mode),
      m_pHandle(handle),
      m_pbCreated(created),
      m_retries(retries),
      m_bResult(false) {}

// Joining here keeps the thread from writing through m_pHandle and m_pbCreated after the variables
// they point to are gone.
CQVONamedPipeNTLWBSO_Connector::~CQVONamedPipeNTLWBSO_Connector() { Join(); }

int CQVONamedPipeNTLWBSO_Connector::Run() {
  if (m_bJoin) {
    Mode ignored;
    // Joins an existing channel, waiting at most m_lJoinTimeout; the direction it reports is not
    // needed here.
    const pf::SysError e = qvo::pipe::joinSecondChannel(m_pPipe, m_szName, m_eMode, false,
                                              pf::Timeout::fromSigned(m_lJoinTimeout), *m_pHandle, ignored);
    m_pPipe->recordOpen(!e);
    if (e) e.setErrno();
    m_bResult = !e;
  } else {
    m_bResult = ConnectChannel(m_szName, m_eMode, *m_pHandle, *m_pbCreated, m_retries);
  }
  announce(m_bResult, *m_pbCreated, m_eMode);  // a failure that came before any decision
  return 0;
}

void CQVONamedPipeNTLWBSO_Connector::announce(bool ok, bool created, Mode openedAs) {
  if (m_pDecision != nullptr) m_pDecision->announce(ok, created, openedAs);
}

bool CQVONamedPipeNTLWBSO_Connector::ConnectChannel(char const* nativeName, Mode mode, void*& handle,
                                                    bool& created, unsigned long retries) {
  const qvo::pipe::OpenedChannel opened = qvo::pipe::openOrCreateChannel(m_pPipe, nativeName, mode, false, retries);
  // Stored atomically because a Close on another thread may read the handle while this connector
  // waits.
  qvo::pipe::shared::store(handle, opened.handle.raw);
  m_pPipe->recordOpen(!opened.error);
  if (opened.error) {
    opened.error.setErrno();
    return false;
  }
  // Announcing before the wait for the peer lets Open's first.wait() return, so the second
  // connector can start while this one blocks.
  announce(true, opened.created, opened.openedAs);
  // Only a created channel waits for its other end, without limit; an opened one is already
  // connected.
  if (!opened.created) return true;
  created = true;
  const bool connected = m_pPipe->WaitForConnection(handle) == 1;
  m_pPipe->recordOpen(connected);
  return connected;
}
