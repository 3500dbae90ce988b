// The syslog copy of a log back-end: choosing the destination, facility and application name, the
// sinks kept for the back-end's life, their stop, and qvo::Log::setSyslog.
#include <string>

#include "QVOLog.h"
#include "log/implementation.h"
#include "log/syslog_message.h"
#include "log/syslog_sink.h"
#include "platform/socket.h"
#include "platform/thread.h"

namespace qvo {

namespace {

std::string trimmed(std::string const& s) {
  std::size_t const first = s.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return std::string();
  return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

bool isOff(std::string const& value) {
  return value.size() == 3 && (value[0] == 'o' || value[0] == 'O') && (value[1] == 'f' || value[1] == 'F') &&
         (value[2] == 'f' || value[2] == 'F');
}

}  // namespace

bool LogImplementation::setSyslog(std::string const& destination, std::string const& facility,
                                  std::string const& appName) {
  std::string const where = trimmed(destination);
  std::string const facilityName = trimmed(facility);
  std::string const app = trimmed(appName);
  int code = syslog::kDefaultFacility;
  if (!facilityName.empty()) {
    code = syslog::facilityCode(facilityName);
    if (code < 0) {
      reportProblem("syslog: unknown facility '" + facilityName +
                    "' (kern, user, mail, daemon, auth, syslog, lpr, news, uucp, cron, authpriv, ftp, ntp, audit, "
                    "alert, clock, local0 to local7)");
      return false;
    }
  }
  std::unique_ptr<syslog::Sink> sink;
  bool const off = isOff(where);
  if (!off) {
    syslog::Destination parsed;
    std::string problem;
    if (!syslog::parseDestination(where, &parsed, &problem)) {
      reportProblem("syslog: " + problem);
      return false;
    }
    syslog::Identity identity(code, platform::hostName(), app.empty() ? platform::currentProgramName() : app,
                              platform::currentProcessId());
    // A TCP sink's sender hands over what waits at process exit, while the threads still run.
    if (parsed.kind == syslog::Destination::Kind::tcp) enrolForExit();
    sink = syslog::Sink::open(parsed, std::move(identity), &problem);
    if (sink == nullptr) {
      reportProblem("syslog: " + parsed.name() + ": " + problem);
      return false;
    }
  }
  std::lock_guard<std::mutex> control(m_syslogControl);
  syslog::Sink* old;
  {
    // Lines are written and their messages taken under the file lock: once it is let go, every later
    // line's message goes to the new sink (a synchronous line written just before may still be sending
    // to the old one; after the old one's stop, such a TCP message is dropped).
    std::lock_guard<std::mutex> file(m_fileLock);
    old = m_syslog.exchange(sink.get(), std::memory_order_acq_rel);
  }
  if (sink != nullptr) m_syslogSinks.push_back(std::move(sink));
  m_syslogSettings = SyslogSettings{off ? std::string("off") : where, facilityName, app};
  if (old != nullptr) old->stop();  // a TCP collector gets what waits for it
  return true;
}

LogImplementation::SyslogSettings LogImplementation::syslogSettings() {
  std::lock_guard<std::mutex> control(m_syslogControl);
  return m_syslogSettings;
}

void LogImplementation::stopSyslog() {
  std::lock_guard<std::mutex> control(m_syslogControl);
  for (auto& sink : m_syslogSinks) sink->stop();
}

bool Log::setSyslog(std::string const& destination, std::string const& facility, std::string const& appName) {
  return m_impl != nullptr && m_impl->setSyslog(destination, facility, appName);
}

bool Log::setSyslog(char const* destination, char const* facility, char const* appName) {
  auto text = [](char const* s) { return std::string(s != nullptr ? s : ""); };
  return setSyslog(text(destination), text(facility), text(appName));
}

}  // namespace qvo
