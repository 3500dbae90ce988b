// Threads, locks, timers and event dispatchers; strings and arrays parsed and formatted.
#include <cmath>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "QVOString.h"
#include "QVOThread.h"
#include "stress.h"

namespace stress {

namespace {

// A short-lived thread with a result to check.
class Job : public CQVOThread {
 public:
  // Runs on the job's own thread; the worker compares the stored checksum with one it computes
  // from the same loop counter, so a result that was lost or came from another input is caught.
  explicit Job(std::uint32_t input) : m_input(input) {}
  ~Job() override { Stop(true); }
  std::uint32_t result() const { return m_result.load(); }

 protected:
  int Run() override {
    m_result.store(checksum(&m_input, sizeof m_input));
    return 0;
  }

 private:
  std::uint32_t m_input;
  // Atomic because it is written on the job's thread and read by the thread that joined it.
  std::atomic<std::uint32_t> m_result{0};
};

// Wakes the timed unlock of `lock` until told to stop.
class Waker : public CQVOThread {
 public:
  explicit Waker(CQVOLockableObject& lock) : m_lock(lock) {}
  ~Waker() override { Stop(true); }

 protected:
  // Calls CancelTimedUnlock about once a millisecond until stopped, so a timed unlock waiting on
  // the lock ends long before its own time-out.
  int Run() override {
    while (!IsStopped()) {
      m_lock.CancelTimedUnlock();
      CQVOThread::Sleep(1, false);
    }
    return 0;
  }

 private:
  CQVOLockableObject& m_lock;
};

// Counts the events it gets and checks that their numbers follow each other.
class Handler : public CQVOEventDispatcher::CQVOEventHandler {
 public:
  explicit Handler(std::uintptr_t first) : m_expected(first) {}
  // Data carries the sequence number as a pointer and Id carries that number modulo 1000, so seq
  // 1234 must arrive with id 234; both must match the next number this handler expects.
  void PostEvent(CQVOEvent const& event) override {
    auto const seq = reinterpret_cast<std::uintptr_t>(event.Data());
    if (seq != m_expected || event.Id() != static_cast<int>(seq % 1000)) {
      tally().bad("event lost, repeated or changed on its way to a handler",
                  std::to_string(seq) + " for " + std::to_string(m_expected));
    }
    // Resynchronises on the number received, so one lost event is reported once and the following
    // ones are not.
    m_expected = seq + 1;
  }

 private:
  std::uintptr_t m_expected;
};

class Dispatcher : public CQVOEventDispatcher {
 public:
  // Holds the dispatcher's lock over the whole loop, so handlers are not added or removed between
  // the count and the calls.
  void Dispatch(CQVOEvent const& event) {
    CQVOGuard guard(m_lock);
    for (unsigned long i = 0; i < m_nbHandlers; ++i) GetEventHandler(i)->PostEvent(event);
  }
};

struct TimerReading {
  std::unique_ptr<CQVOTimer> timer;
  std::chrono::steady_clock::time_point started;
  // The previous reading in milliseconds, compared with the next one to catch a timer going back.
  float last = 0;
};

}  // namespace

void threadWorker(unsigned id) {
  // A distinct seed per worker, so each worker makes its own repeatable sequence of choices.
  Random r(500 + id);
  CQVOLockableObject lock;
  Dispatcher dispatcher;
  // unique_ptr keeps each handler at one address while the vector grows or erases, since the
  // dispatcher is given handlers by reference.
  std::vector<std::unique_ptr<Handler>> handlers;
  // The next sequence number to dispatch; a new handler expects it first.
  std::uintptr_t seq = 1;
  std::vector<TimerReading> timers;
  for (unsigned n = 0; running(); ++n) {
    // A thread started and joined, its result checked.
    {
      Job job(n);
      job.Start();
      if (!job.Join()) tally().bad("thread join failed");
      if (job.result() != checksum(&n, sizeof n)) tally().bad("thread result lost");
      tally().work("threads started, joined and their results checked");
    }
    // Timed unlocks of 0 and 1 ms, and now and then a long one woken by another thread.
    {
      CQVOGuard guard(lock);
      long t = r.between(0, 1);
      lock.Unlock(t);
      tally().work("timed unlocks of 0 or 1 ms");
    }
    // Every 50th round; the waker must cancel the 20 s timed unlock, and more than 10 s measured
    // means it did not.
    if (n % 50 == 0) {
      Waker waker(lock);
      lock.Lock();
      waker.Start();
      long t = 20000;
      auto const before = std::chrono::steady_clock::now();
      lock.Unlock(t);
      double const took = std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count();
      lock.Unlock();
      waker.Stop(true);
      if (took > 10) tally().bad("a long timed unlock was not woken", std::to_string(took) + " s");
      tally().work("long timed unlocks woken by another thread");
    }
    // Event handlers come and go; every handler sees every event from its arrival on, in order.
    if (handlers.size() < 6 && r.chance(0.3)) {
      handlers.push_back(std::make_unique<Handler>(seq));
      dispatcher.AddEventHandler(*handlers.back());
    } else if (!handlers.empty() && r.chance(0.2)) {
      // Inclusive range, so with 3 handlers the index is 0, 1 or 2.
      std::size_t const i = static_cast<std::size_t>(r.between(0, static_cast<int>(handlers.size()) - 1));
      dispatcher.RemoveEventHandler(*handlers[i]);
      handlers.erase(handlers.begin() + static_cast<std::ptrdiff_t>(i));
    }
    for (int i = 0; i < 20; ++i, ++seq) {
      dispatcher.Dispatch(CQVOEvent(static_cast<int>(seq % 1000), reinterpret_cast<void*>(seq)));
    }
    if (dispatcher.getNbEventHandlers() != handlers.size()) tally().bad("event handler count wrong");
    // Each of the 20 events reached every registered handler.
    tally().work("events dispatched", 20 * handlers.size());
    // Timers are made and dropped; each counts up, never ahead of the clock by more than a step.
    if (timers.size() < 4 && r.chance(0.2)) {
      // The timer is built before `started` is read, so its reading may lead the wall count a
      // little; the check allows a lead of 250 ms.
      timers.push_back({std::make_unique<CQVOTimer>(true), std::chrono::steady_clock::now(), 0});
    } else if (!timers.empty() && r.chance(0.1)) {
      // Always drops the oldest timer.
      timers.erase(timers.begin());
    }
    for (TimerReading& t : timers) {
      float const e = t.timer->elapsed();
      double const wall =
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t.started).count();
      if (e < t.last) tally().bad("a timer went back", std::to_string(e) + " after " + std::to_string(t.last));
      if (e > wall + 250) tally().bad("a timer ran ahead of the clock", std::to_string(e) + " ms in " + std::to_string(wall));
      t.last = e;
      tally().work("timer readings checked");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(r.between(1, 10)));
  }
  // handlers is destroyed before dispatcher, in reverse declaration order, so they are taken out
  // of it first.
  for (auto& h : handlers) dispatcher.RemoveEventHandler(*h);
}

void stringWorker(unsigned id) {
  Random r(600 + id);
  while (running()) {
    int const size = r.between(1, 40);
    std::vector<long> longs;
    std::vector<double> doubles;
    std::vector<std::string> texts;
    for (int i = 0; i < size; ++i) {
      longs.push_back(static_cast<long>(r.between(-2000000000, 2000000000)));
      // Rounded to four decimals, so a value that survives formatting and parsing comes back
      // within 1e-6.
      doubles.push_back(std::round(r.real(-1e6, 1e6) * 1e4) / 1e4);
      texts.push_back(r.letters(r.between(1, 20)));
    }
    if (CQVOString(longs).ConvertToLongVector() != longs) tally().bad("array of longs changed by format and parse");
    std::vector<double> const back = CQVOString(doubles).ConvertToDoubleVector();
    bool same = back.size() == doubles.size();
    for (std::size_t i = 0; same && i < back.size(); ++i) same = std::fabs(back[i] - doubles[i]) < 1e-6;
    if (!same) tally().bad("array of doubles changed by format and parse");
    CQVOString joined(texts);
    if (joined.ConvertToStringVector() != texts) tally().bad("array of texts changed by format and parse");
    // The same texts taken apart one token at a time.
    for (std::size_t i = 0; i < texts.size(); ++i) {
      // Each call takes the next '|'-separated piece from the same joined string, so the pieces
      // must match the texts in order.
      CQVOString const token = joined.Token('|');
      if (std::string(token.c_str()) != texts[i]) {
        tally().bad("token split wrong", std::string(token.c_str()) + " for " + texts[i]);
        break;
      }
    }
    long value = 0;
    CQVOString number;
    // size is at least 1, so longs[0] always exists.
    EQVO::String::toString(longs[0], number);
    if (!EQVO::String::toLong(number, value) || value != longs[0]) tally().bad("number changed by format and parse");
    tally().work("string and array conversions checked");
    std::this_thread::sleep_for(std::chrono::milliseconds(r.between(1, 4)));
  }
}

}  // namespace stress
