// Syslog messages of log records: header, structured data and text in one buffer on the caller's
// stack; the time of the current second is kept per thread, so a message costs a copy of each piece.
#include "log/syslog_message.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "common/text_builder.h"
#include "platform/time.h"

namespace qvo::syslog {

using common::put;

namespace {

// Days from 1970-01-01 to the civil date y-m-d (proleptic Gregorian).
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // Counts from March so that a leap day falls at the end of the year. For example, 1970-01-01
  // gives y=1969, era=4, yoe=369, doy=306 and doe=135080; 4*146097+135080 is 719468, and
  // subtracting that gives 0.
  y -= m <= 2 ? 1 : 0;
  // Subtracting 399 first makes the division round down for negative years, so each era starts at
  // a multiple of 400.
  std::int64_t const era = (y >= 0 ? y : y - 399) / 400;
  unsigned const yoe = static_cast<unsigned>(y - era * 400);
  unsigned const doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  unsigned const doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// "2026-12-04T16:03:46." and "+01:00" of one second, local time; kept per thread for the next message.
// Plain data, so that it can live in fast thread-local storage.
struct SecondText {
  // The epoch second that the texts describe; they are reused only while the next message falls in
  // this same second.
  std::int64_t second;
  bool valid;
  std::size_t dateSize;
  char date[40];
  char offset[8];
};

// Zero-initialised, so `valid` is false and the first message on each thread formats its second.
thread_local SecondText t_second{};

// A time that cannot be converted (far beyond the calendar of the system) is left out: "-".
void formatSecond(std::int64_t second, SecondText& out) {
  // `valid` is set even when conversion fails, so a failed second is not tried again; `dateSize` 0
  // makes the message show "-".
  out.second = second;
  out.valid = true;
  out.dateSize = 0;
  out.offset[0] = '\0';
  std::tm tm{};
  if (!platform::localTime(second, &tm)) return;
  // The local calendar time is counted as if it were UTC, and its difference from `second` is the
  // offset: a local 16:03:46 at 15:03:46 UTC gives 3600 s, 60 minutes, "+01:00".
  std::int64_t const local = daysFromCivil(tm.tm_year + 1900, static_cast<unsigned>(tm.tm_mon + 1),
                                           static_cast<unsigned>(tm.tm_mday)) * 86400 +
                             tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec;
  std::int64_t offsetMinutes = (local - second) / 60;
  char const sign = offsetMinutes < 0 ? '-' : '+';
  if (offsetMinutes < 0) offsetMinutes = -offsetMinutes;
  int const n = std::snprintf(out.date, sizeof out.date, "%04d-%02d-%02dT%02d:%02d:%02d.", tm.tm_year + 1900,
                              tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
  // On error or truncation `dateSize` stays 0, and the time field becomes "-".
  if (n <= 0 || static_cast<std::size_t>(n) >= sizeof out.date) return;
  out.dateSize = static_cast<std::size_t>(n);
  // Taking the hours modulo 100 keeps them to two digits, so sign, "hh:mm" and the terminator fit
  // in 7 of the 8 bytes.
  std::snprintf(out.offset, sizeof out.offset, "%c%02d:%02d", sign, static_cast<int>(offsetMinutes / 60 % 100),
                static_cast<int>(offsetMinutes % 60));
}

// A header field as RFC 5424 allows it: printable ASCII without blanks, at most `limit` characters,
// "-" when empty.
std::string headerField(std::string_view value, std::size_t limit) {
  if (value.empty()) return "-";
  // The text is cut first and then mapped. Bytes outside 33..126, including every non-ASCII byte,
  // become '_'.
  std::string field(value.substr(0, limit));
  for (char& c : field) {
    if (c < 33 || c > 126) c = '_';
  }
  return field;
}

bool needsEscape(char c) { return c == '"' || c == '\\' || c == ']'; }

// Gives one extra byte for each character that putEscaped prefixes, so the space counted matches
// the bytes written.
std::size_t escapedSize(std::string_view value) {
  std::size_t size = value.size();
  for (char c : value) size += needsEscape(c) ? 1 : 0;
  return size;
}

char* putEscaped(char* out, std::string_view value) {
  for (char c : value) {
    if (needsEscape(c)) *out++ = '\\';
    *out++ = c;
  }
  return out;
}

}  // namespace

int severityOf(long level) {
  if (level < 0) return 7;
  switch (level) {
    case 0: return 6;
    case 1: return 4;
    case 2: return 3;
    default: return 2;
  }
}

int facilityCode(std::string_view name) {
  static char const* const kNames[] = {"kern",  "user", "mail", "daemon",   "auth", "syslog", "lpr",   "news",
                                       "uucp",  "cron", "authpriv", "ftp",  "ntp",  "audit",  "alert", "clock",
                                       "local0", "local1", "local2", "local3", "local4", "local5", "local6", "local7"};
  // The 24 names are searched in order. Only ASCII upper-case letters of `name` are folded, so
  // "Local0" gives 16.
  for (int code = 0; code < 24; ++code) {
    std::string_view const known = kNames[code];
    if (known.size() != name.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < known.size() && same; ++i) {
      char c = name[i];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      same = c == known[i];
    }
    if (same) return code;
  }
  return -1;
}

Identity::Identity(int facility, std::string_view host, std::string_view app, unsigned long processId)
    : m_facility(facility) {
  // `m_appAt` records where the application field starts, so app() is a view into `m_fields`. For
  // host "h", no app and pid 42 the fields are " h - 42 ", with the app field at 3 and size 1.
  m_fields = " " + headerField(host, 255) + " ";
  m_appAt = m_fields.size();
  std::string const appField = headerField(app, 48);
  m_appSize = appField.size();
  m_fields += appField + " " + std::to_string(processId) + " ";
}

std::string_view buildMessage(char (&small)[2048], std::string& big, Identity const& identity, Record const& record,
                              std::int64_t epochMs) {
  // A floor split: -1 ms becomes second -1 with ms 999, so the millisecond digits are never
  // negative.
  std::int64_t second = epochMs / 1000;
  std::int64_t ms = epochMs % 1000;
  if (ms < 0) {
    ms += 1000;
    --second;
  }
  SecondText& time = t_second;
  if (!time.valid || time.second != second) formatSecond(second, time);

  // For example, facility user (1) with level 1 gives 1*8+4 = 12, so the message starts "<12>1 ".
  int const pri = identity.facility() * 8 + (record.hasLevel ? severityOf(record.level) : kNoLevelSeverity);
  char head[8] = "<";
  // The number may not pass head+5, which leaves room for ">1 "; the largest value, 23*8+7 = 191,
  // needs all 7 bytes.
  char* at = std::to_chars(head + 1, head + sizeof head - 3, pri).ptr;
  at = put(at, ">1 ");
  std::string_view const priPiece(head, static_cast<std::size_t>(at - head));
  char millis[4] = {static_cast<char>('0' + ms / 100), static_cast<char>('0' + ms / 10 % 10),
                    static_cast<char>('0' + ms % 10), 0};
  std::string_view const offset(time.offset);

  std::string_view const module = record.module.substr(0, 32);
  std::size_t const moduleSize = module.empty() ? 1 : module.size();
  char line[24];
  std::size_t lineSize = 0;
  if (record.hasSource) lineSize = static_cast<std::size_t>(std::to_chars(line, line + sizeof line, record.sourceLine).ptr - line);

  std::string_view text = record.text;
  // Only one line end is removed: "a\r\n" becomes "a", and "a\n\n" becomes "a\n".
  if (!text.empty() && text.back() == '\n') {
    text.remove_suffix(1);
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
  }

  // [qvo@32473 thread="T" file="F" line="L"]
  constexpr std::string_view kThread = " thread=\"";
  constexpr std::string_view kFile = "\" file=\"";
  constexpr std::string_view kLine = "\" line=\"";
  // 1 counts '[' and 2 counts the closing '"' and ']'; the blank before '[' is the 1 added to
  // moduleSize below.
  std::size_t sd = 1 + kElementId.size() + kThread.size() + escapedSize(record.thread) + 2;
  if (record.hasSource) sd += kFile.size() + escapedSize(record.sourceFile) + kLine.size() + lineSize;

  // Date, three millisecond digits and the offset, or 1 byte for "-".
  std::size_t const timeSize = time.dateSize != 0 ? time.dateSize + 3 + offset.size() : 1;
  // This must equal exactly the bytes written below; any change to what is written must be matched
  // here.
  std::size_t const size = priPiece.size() + timeSize + identity.fields().size() +
                           moduleSize + 1 + sd + (text.empty() ? 0 : 1 + text.size());
  char* out = common::roomFor(small, big, size);
  char* const begin = out;
  out = put(out, priPiece);
  if (time.dateSize != 0) {
    out = put(out, {time.date, time.dateSize});
    out = put(out, {millis, 3});
    out = put(out, offset);
  } else {
    *out++ = '-';
  }
  out = put(out, identity.fields());
  if (module.empty()) {
    *out++ = '-';
  } else {
    // Module bytes get the same mapping as the header fields, but without the cut to a length
    // limit.
    for (char c : module) *out++ = c < 33 || c > 126 ? '_' : c;
  }
  *out++ = ' ';
  *out++ = '[';
  out = put(out, kElementId);
  out = put(out, kThread);
  out = putEscaped(out, record.thread);
  if (record.hasSource) {
    out = put(out, kFile);
    out = putEscaped(out, record.sourceFile);
    out = put(out, kLine);
    out = put(out, {line, lineSize});
  }
  *out++ = '"';
  *out++ = ']';
  if (!text.empty()) {
    *out++ = ' ';
    out = put(out, text);
  }
  // The view points into `small` or `big`, so it lasts only while the caller leaves both
  // untouched.
  return {begin, static_cast<std::size_t>(out - begin)};
}

std::string_view cutForDatagram(std::string_view message, char (&buffer)[kDatagramLimit]) {
  // A message of exactly kDatagramLimit bytes goes out whole.
  if (message.size() <= kDatagramLimit) return message;
  // With the marker, 7995 bytes are kept at most. If byte 7995 continues a character that starts
  // at 7994, `keep` becomes 7994 and 7999 bytes go out.
  std::size_t keep = kDatagramLimit - kCutMarker.size();
  // Back to the first byte of a character: continuation bytes read 10xxxxxx.
  while (keep > 0 && (static_cast<unsigned char>(message[keep]) & 0xC0) == 0x80) --keep;
  std::memcpy(buffer, message.data(), keep);
  std::memcpy(buffer + keep, kCutMarker.data(), kCutMarker.size());
  return {buffer, keep + kCutMarker.size()};
}

}  // namespace qvo::syslog
