// Syslog messages of log records (RFC 5424): the severity of a record's level, facilities by name,
// the message itself, and the cut of a message too long for one datagram.
#ifndef QVOBASE_LOG_SYSLOG_MESSAGE_H
#define QVOBASE_LOG_SYSLOG_MESSAGE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qvo::syslog {

// The facility of a log that names none: "user".
constexpr int kDefaultFacility = 1;
// The severity of a text posted without a level (the plain trace and write forms): informational.
constexpr int kNoLevelSeverity = 6;
// The largest datagram sent (UDP and the local socket); a longer message is cut to it, and its last
// bytes are kCutMarker.
constexpr std::size_t kDatagramLimit = 8000;
constexpr std::string_view kCutMarker = "[cut]";
// The structured data element of every message: the thread, source file and line of the record. Its
// name carries the enterprise number reserved for documentation (32473), as a private element may.
constexpr std::string_view kElementId = "qvo@32473";

// The severity of a record's level: negative (ANNOYING) 7 debug, 0 (INFO) 6 informational,
// 1 (WARNING) 4 warning, 2 (ERROR) 3 error, 3 and above (WORTH) 2 critical.
int severityOf(long level);

// The code of a facility name, any case: kern 0, user 1, mail 2, daemon 3, auth 4, syslog 5, lpr 6,
// news 7, uucp 8, cron 9, authpriv 10, ftp 11, ntp 12, audit 13, alert 14, clock 15, local0 16 ...
// local7 23. -1 for anything else.
int facilityCode(std::string_view name);

// What every message of one log has in common: the facility, and the host, application and process
// fields ready to be copied (" <host> <app> <pid> "). Header fields keep only the printable ASCII
// characters RFC 5424 allows (others become '_'), cut to their largest sizes (host 255, application
// 48); an empty one is "-".
class Identity {
 public:
  Identity(int facility, std::string_view host, std::string_view app, unsigned long processId);
  int facility() const { return m_facility; }
  std::string_view app() const { return std::string_view(m_fields).substr(m_appAt, m_appSize); }
  std::string_view fields() const { return m_fields; }

 private:
  int m_facility;
  std::string m_fields;
  std::size_t m_appAt = 0;
  std::size_t m_appSize = 0;
};

// One record as a message: its level (or none, for a plain text), module, the calling thread's name
// ("MAIN" or its number), the source position (none for a plain text) and the text.
struct Record {
  bool hasLevel;
  long level;
  std::string_view module;
  std::string_view thread;
  bool hasSource;
  std::string_view sourceFile;
  long sourceLine;
  std::string_view text;
};

// The message of `record` at `epochMs` (local time with its offset, to the millisecond):
//   <PRI>1 2026-12-04T16:03:46.007+01:00 HOST APP PID MSGID [qvo@32473 thread="T" file="F" line="L"] TEXT
// PRI is facility * 8 + severity; MSGID is the module (at most 32 characters, "-" when empty). In the
// parameter values '"', '\' and ']' are escaped with '\'. The text goes as it is (its bytes, line ends
// included), without the one line feed that ends a record; an empty text leaves the message after the
// structured data. Built into `small` when it fits, else into `big`.
std::string_view buildMessage(char (&small)[2048], std::string& big, Identity const& identity, Record const& record,
                              std::int64_t epochMs);

// The message itself when it fits a datagram, else its first bytes up to a whole UTF-8 character
// followed by kCutMarker, kDatagramLimit bytes at most, in `buffer`.
std::string_view cutForDatagram(std::string_view message, char (&buffer)[kDatagramLimit]);

}  // namespace qvo::syslog

#endif  // QVOBASE_LOG_SYSLOG_MESSAGE_H
