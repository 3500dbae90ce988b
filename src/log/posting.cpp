// Text and records into a back-end: one formatting into a stack buffer, one record, one post. Kept
// out of line from the trace forms, so that their switched-off path has no frame for the buffers.
// A log that sends a syslog copy builds its message here too, on the caller's stack; a log that does
// not pays one load for it.
#include "log/posting.h"

#include <string>

#include "common/format.h"
#include "log/record.h"
#include "log/syslog_message.h"
#include "platform/time.h"

namespace qvo::posting {

namespace {

// Posts `line` with the message of `record` for `sink`.
void postWithCopy(LogImplementation* impl, syslog::Sink const& sink, std::string_view line, bool flushNow,
                  syslog::Record const& record) {
  char small[2048];
  std::string big;
  impl->post(line, flushNow,
             syslog::buildMessage(small, big, sink.identity(), record, platform::currentTimeMs()));
}

}  // namespace

void postText(LogImplementation* impl, std::string_view module, std::string_view text, bool flushNow) {
  syslog::Sink const* sink = impl->syslogSink();
  if (sink == nullptr || text.empty()) {
    impl->post(text, flushNow);
    return;
  }
  postWithCopy(impl, *sink, text, flushNow,
               syslog::Record{false, 0, module, record::threadName(), false, {}, 0, text});
}

void postRecord(LogImplementation* impl, std::string_view module, long level, std::string_view sourceFile,
                long sourceLine, std::string_view text, bool flushNow) {
  char small[1024];
  std::string big;
  std::string_view const line = record::buildRecord(small, big, module, level, sourceFile, sourceLine, text);
  syslog::Sink const* sink = impl->syslogSink();
  if (sink == nullptr) {
    impl->post(line, flushNow);
    return;
  }
  postWithCopy(impl, *sink, line, flushNow,
               syslog::Record{true, level, module, record::threadName(), true, sourceFile, sourceLine, text});
}

void postFormattedText(LogImplementation* impl, std::string_view module, char const* format, va_list args) {
  char small[2048];
  std::string big;
  postText(impl, module, common::formatInto(small, big, format, args), false);
}

void postFormattedRecord(LogImplementation* impl, std::string_view module, long level, std::string_view sourceFile,
                         long sourceLine, bool flushNow, char const* format, va_list args) {
  char small[2048];
  std::string big;
  postRecord(impl, module, level, sourceFile, sourceLine, common::formatInto(small, big, format, args), flushNow);
}

}  // namespace qvo::posting
