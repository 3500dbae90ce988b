// qvo::Log: the handle, its trace and write forms, settings and record headers (the process-wide
// handle is in process_log.cpp).
#include <cstdarg>

#include "QVOLog.h"
#include "log/implementation.h"
#include "log/posting.h"
#include "log/record.h"

namespace qvo {

unsigned int Log::DefaultMaxThreadedLogBuffer = LogImplementation::kLargestQueue;
double Log::DefaultOSMaxFileSizeRatio = 0.5;

namespace {

// Writable, like every switch word (an atomic read may not be a plain load everywhere).
detail::LogSwitches kNoBackEnd;

}  // namespace

// After attach, m_switches is never null: a handle without an implementation points it at the
// file-local kNoBackEnd, so switch reads need no null check.
void Log::attach(LogImplementation* impl) {
  m_impl = impl;
  m_switches = impl != nullptr ? &impl->switches() : &kNoBackEnd;
}

// Each constructor takes one acquire for the new implementation, matched by release in the
// destructor. The writer thread starts before makeInstance, so the process-wide log is already
// threaded when it is published.
Log::Log(bool threaded, bool setAsInstance) : m_impl(nullptr), m_switches(nullptr) {
  attach(new LogImplementation);
  m_impl->acquire();
  if (threaded) m_impl->startWriter();
  if (setAsInstance) makeInstance();
}

// Unlike the unnamed form, this one becomes the process instance only if openOutput succeeds. On
// failure the handle still owns an implementation, but with no open output.
Log::Log(std::string const& name, bool threaded, bool setAsInstance) : m_impl(nullptr), m_switches(nullptr) {
  attach(new LogImplementation);
  m_impl->acquire();
  if (threaded) m_impl->startWriter();
  if (m_impl->openOutput(name) && setAsInstance) makeInstance();
}

// A null name becomes an empty string, which is passed on to openOutput like any other name.
Log::Log(char const* name, bool threaded, bool setAsInstance)
    : Log(std::string(name != nullptr ? name : ""), threaded, setAsInstance) {}

// The copy shares the other handle's implementation and takes its own share of it. A copy of a
// handle without an implementation stays without one and acquires nothing.
Log::Log(Log const& other) : m_impl(nullptr), m_switches(nullptr) {
  attach(other.m_impl);
  if (m_impl != nullptr) m_impl->acquire();
}

// Assigning a handle that already shares the same implementation, self-assignment included, does
// nothing.
Log& Log::operator=(Log const& other) {
  if (m_impl == other.m_impl) return *this;
  if (isProcessHandle()) {
    // Assigning to the process-wide handle replaces the process-wide log.
    Log replacement(other);
    // Only the process-wide log is replaced here; this handle's m_impl is left as it was, and the
    // temporary releases its share when it goes out of scope.
    replacement.makeInstance();
    return *this;
  }
  // The new share is taken and attached before the old one is released. That way the handle never
  // points at an implementation it has already given up.
  if (other.m_impl != nullptr) other.m_impl->acquire();
  LogImplementation* old = m_impl;
  attach(other.m_impl);
  release(old);
  return *this;
}

// release is called even when m_impl is null, as it is for a handle without an implementation.
Log::~Log() { release(m_impl); }

bool Log::operator==(Log const& other) const { return m_impl == other.m_impl; }
bool Log::operator!=(Log const& other) const { return m_impl != other.m_impl; }

bool Log::open(std::string const& name, bool setAsInstance) {
  if (m_impl == nullptr) return false;
  // Queued work is drained before openOutput changes the output. Records posted before open are
  // therefore handled while the previous output is still in place.
  m_impl->drain();
  if (!m_impl->openOutput(name)) return false;
  if (setAsInstance) makeInstance();
  return true;
}

bool Log::close() {
  if (m_impl == nullptr) return false;
  m_impl->drain();
  m_impl->closeOutput();
  return true;
}

bool Log::isOpen() const { return m_impl != nullptr && m_impl->isOpen(); }

void Log::sync() {
  if (m_impl != nullptr) m_impl->drain();
}

bool Log::isTraced(std::string_view module) const { return m_impl != nullptr && m_impl->modules().isTraced(module); }

// False means only that the module is not traced or that there is no implementation. True does not
// report that the text was written.
bool Log::postText(std::string_view module, std::string_view text, bool flushNow) {
  if (!isTraced(module)) return false;
  posting::postText(m_impl, module, text, flushNow);
  return true;
}

bool Log::postRecord(std::string_view module, long level, std::string_view sourceFile, long sourceLine,
                     std::string_view text, bool flushNow) {
  if (!isTraced(module)) return false;
  posting::postRecord(m_impl, module, level, sourceFile, sourceLine, text, flushNow);
  return true;
}

// The formatting forms check the module before they format; their bodies are the shared path of
// posting.cpp, as for CQVOLog.
bool Log::trace(std::string const& module, char const* format, ...) {
  // mayTrace and isTraced are both checked before the variable arguments are touched, so a refused
  // module costs no formatting.
  if (!mayTrace(module.data(), module.size()) || !isTraced(module)) return false;
  QVO_WITH_VA_ARGS(format, posting::postFormattedText(m_impl, module, format, args));
  return true;
}

bool Log::trace(char const* module, char const* format, ...) {
  std::string_view const name(detail::nameText(module), detail::nameSize(module));
  if (!mayTrace(name.data(), name.size()) || !isTraced(name)) return false;
  QVO_WITH_VA_ARGS(format, posting::postFormattedText(m_impl, name, format, args));
  return true;
}

bool Log::trace(std::string const& module, long level, std::string const& sourceFile, long sourceLine,
                char const* format, ...) {
  if (!mayTrace(module.data(), module.size()) || !isTraced(module)) return false;
  QVO_WITH_VA_ARGS(format, posting::postFormattedRecord(m_impl, module, level, sourceFile, sourceLine, false, format, args));
  return true;
}

bool Log::trace(std::string const& module, TraceLevel level, std::string const& sourceFile, long sourceLine,
                char const* format, ...) {
  if (!mayTrace(module.data(), module.size()) || !isTraced(module)) return false;
  // The TraceLevel forms convert the level to long and otherwise follow the long-level path.
  QVO_WITH_VA_ARGS(format, posting::postFormattedRecord(m_impl, module, static_cast<long>(level), sourceFile,
                                                        sourceLine, false, format, args));
  return true;
}

// write differs from the matching trace form only by passing true, rather than false, to
// postFormattedRecord.
bool Log::write(std::string const& module, long level, std::string const& sourceFile, long sourceLine,
                char const* format, ...) {
  if (!mayTrace(module.data(), module.size()) || !isTraced(module)) return false;
  QVO_WITH_VA_ARGS(format, posting::postFormattedRecord(m_impl, module, level, sourceFile, sourceLine, true, format, args));
  return true;
}

bool Log::trace(char const* module, long level, char const* sourceFile, long sourceLine, char const* format, ...) {
  // The char const* forms build the module view from detail::nameText and detail::nameSize. The
  // source file goes through nameText too.
  std::string_view const name(detail::nameText(module), detail::nameSize(module));
  if (!mayTrace(name.data(), name.size()) || !isTraced(name)) return false;
  QVO_WITH_VA_ARGS(format, posting::postFormattedRecord(m_impl, name, level, detail::nameText(sourceFile), sourceLine,
                                                        false, format, args));
  return true;
}

bool Log::trace(char const* module, TraceLevel level, char const* sourceFile, long sourceLine, char const* format,
                ...) {
  std::string_view const name(detail::nameText(module), detail::nameSize(module));
  if (!mayTrace(name.data(), name.size()) || !isTraced(name)) return false;
  QVO_WITH_VA_ARGS(format, posting::postFormattedRecord(m_impl, name, static_cast<long>(level),
                                                        detail::nameText(sourceFile), sourceLine, false, format, args));
  return true;
}

bool Log::write(char const* module, long level, char const* sourceFile, long sourceLine, char const* format, ...) {
  std::string_view const name(detail::nameText(module), detail::nameSize(module));
  if (!mayTrace(name.data(), name.size()) || !isTraced(name)) return false;
  QVO_WITH_VA_ARGS(format, posting::postFormattedRecord(m_impl, name, level, detail::nameText(sourceFile), sourceLine,
                                                        true, format, args));
  return true;
}

// The setters return false when there is no implementation, otherwise the implementation's own
// result. The getters return 0 in the same case.
bool Log::setMaxFileSizeInByte(unsigned int size) { return m_impl != nullptr && m_impl->setMaxFileSize(size); }

bool Log::setOSMaxFileSizeInByte(double ratio) { return m_impl != nullptr && m_impl->setMaxFileSizeRatio(ratio); }

unsigned int Log::getMaxFileSizeInByte() const { return m_impl != nullptr ? m_impl->maxFileSize() : 0; }

// Turning threading off goes through stopWriter, the same call initTrace makes when the
// threaded-log key is false.
bool Log::setThreadedLog(bool threaded) {
  if (m_impl == nullptr) return false;
  if (threaded)
    m_impl->startWriter();
  else
    m_impl->stopWriter();
  return true;
}

bool Log::isLogThreaded() const { return m_impl != nullptr && m_impl->isThreaded(); }

bool Log::setMaxThreadedLogBuffer(unsigned int size) { return m_impl != nullptr && m_impl->setMaxQueue(size); }

unsigned int Log::getMaxThreadedLogBuffer() const { return m_impl != nullptr ? m_impl->maxQueue() : 0; }

void Log::activateModule(std::string const& module, bool traced) {
  if (m_impl != nullptr) m_impl->modules().set(module, traced);
}


std::string const& Log::COutFilename() {
  // A function-local static is built once, on first call, so the returned reference stays valid
  // for the life of the program.
  static std::string const name = "stdout";
  return name;
}

std::string const& Log::CErrFilename() {
  static std::string const name = "stderr";
  return name;
}

std::string Log::getLevelDescr(long level) const { return std::string(record::levelText(level)); }

// Unlike the level and thread texts, the date text is empty when the handle has no implementation.
std::string Log::getDateTimeDescr() const {
  return m_impl != nullptr ? std::string(record::dateTimeNow()) : std::string();
}

std::string Log::getThreadDescr() const { return std::string(record::threadText()); }

// Every prefix starts with a newline and ends with a newline and a tab, so the text that follows
// is indented beneath its header.
std::string Log::prefixLog() const { return "\n" + getThreadDescr() + " : " + getDateTimeDescr() + "\n\t"; }

std::string Log::prefixLog(std::string const& module) const {
  return "\n" + module + " " + getThreadDescr() + " : " + getDateTimeDescr() + "\n\t";
}

std::string Log::prefixLog(std::string const& module, long level) const {
  return "\n" + getLevelDescr(level) + " " + module + " " + getThreadDescr() + " : " + getDateTimeDescr() + "\n\t";
}

// For example, prefixLog("net", level, "a.cpp", 42) gives "\n", then the level text, " net ", the
// thread text, " : a.cpp - 42 : ", the date and "\n\t".
std::string Log::prefixLog(std::string const& module, long level, std::string const& sourceFile,
                           long sourceLine) const {
  return "\n" + getLevelDescr(level) + " " + module + " " + getThreadDescr() + " : " + sourceFile + " - " +
         std::to_string(sourceLine) + " : " + getDateTimeDescr() + "\n\t";
}

}  // namespace qvo
