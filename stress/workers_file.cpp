// Files: create, reopen exclusively at once, copy, rename and delete with every byte checked; and the same
// operations on names that another thread removes and makes again under them.
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "QVOFile.h"
#include "stress.h"

namespace stress {

namespace {

namespace fs = std::filesystem;

// Returns the whole file as a string of its reported size, read from the start after
// MovePointer(0, 0). When the size or the read fails it returns a marker text instead, so a
// comparison with the expected content fails rather than passing by chance. A zero-size file skips
// the read and yields an empty string.
std::string readAll(CQVOFile& f) {
  long const size = f.Size();
  if (size < 0) return "<size failed>";
  std::string bytes(static_cast<std::size_t>(size), '\0');
  f.MovePointer(0, 0);
  if (size > 0 && f.Read(&bytes[0], static_cast<unsigned int>(size), 1) != static_cast<unsigned int>(size)) {
    return "<read failed>";
  }
  return bytes;
}

// The content of a closed file, opened exclusively.
std::string contentOf(char const* name, CQVODir const& dir) {
  CQVOFile f(name, dir, "r", 'b', 0, true);
  // The errno is put into the marker text so that the finding shows why the exclusive open was
  // refused.
  if (!f.IsOpen()) return "<open failed: errno " + std::to_string(errno) + ">";
  return readAll(f);
}

// Builds workDir + "/" + leaf + id and creates it, ignoring errors; a failure shows up later as
// failed opens. For example, folder("files", 0) gives workDir + "/files0".
std::string folder(char const* leaf, unsigned id) {
  std::string const path = settings().workDir + "/" + leaf + std::to_string(id);
  std::error_code ignored;
  fs::create_directories(path, ignored);
  return path;
}

void roundTrip(CQVODir const& dir, unsigned n, Random& r) {
  std::string const content = r.letters(r.between(1, 20000));
  // n % 4 cycles through four name sets: n = 5 uses a1.bin, b1.bin and c1.bin. Each round trip
  // deletes its files, so a name is free again when it comes round.
  std::string const a = "a" + std::to_string(n % 4) + ".bin";
  std::string const b = "b" + std::to_string(n % 4) + ".bin";
  std::string const c = "c" + std::to_string(n % 4) + ".bin";
  {
    // The block ends f's life, so the file is closed before contentOf reopens it exclusively.
    CQVOFile f(a.c_str(), dir, "w+", 'b', r.between(0, 1), true);
    if (!f.IsOpen()) return tally().bad("file not created", a + ": errno " + std::to_string(errno));
    if (f.Write(content.data(), static_cast<unsigned int>(content.size())) != content.size()) {
      return tally().bad("file write failed", a);
    }
    if (f.Close() != 1) return tally().bad("file close failed", a);
  }
  // Taken exclusively right after its close, while other threads start children.
  if (contentOf(a.c_str(), dir) != content) {
    return tally().bad("a closed file was refused or changed right after its close", a + ": errno " + std::to_string(errno));
  }
  CQVOFile source(a.c_str(), dir, "r", 'b', 1, false);
  CQVOFile copy(b.c_str(), dir, "r+", 'b', 0, false);
  if (copy.Copy(source, CQVOFile::eCopyOverwrite) != 1) return tally().bad("copy failed", a + " to " + b);
  if (contentOf(b.c_str(), dir) != content) return tally().bad("copy corrupt", b);
  // After the rename, copy's Delete works on c, as the failure message and the check on c below
  // assume.
  if (copy.Rename(c.c_str()) != 1) return tally().bad("rename failed", b + " to " + c);
  // A temporary object asks only whether the old name still exists.
  if (CQVOFile(b.c_str(), dir, "r", 'b', 0, false).Exist()) return tally().bad("renamed file still under its old name", b);
  if (contentOf(c.c_str(), dir) != content) return tally().bad("renamed file corrupt", c);
  if (!copy.Delete() || !source.Delete()) return tally().bad("delete failed", a + ", " + c);
  if (CQVOFile(c.c_str(), dir, "r", 'b', 0, false).Exist()) return tally().bad("deleted file still there", c);
  tally().work("file round trips (create, reopen, copy, rename, delete) with every byte checked");
}

// One operation on names that the vanisher removes and makes: it succeeds, or fails as documented with
// errno set.
void vanishingOperation(CQVODir const& dir, Random& r) {
  // x and y are drawn independently from v0 to v7 and may be the same name; the vanisher works on
  // the same eight names.
  std::string const x = "v" + std::to_string(r.between(0, 7));
  std::string const y = "v" + std::to_string(r.between(0, 7));
  int const op = r.between(0, 4);
  // errno is cleared so that a failure which sets nothing can be told apart at the errno check
  // below.
  errno = 0;
  bool ok = true;
  bool documented = true;
  char const* what = "";
  switch (op) {
    case 0: {
      what = "open";
      CQVOFile f(x.c_str(), dir, "r", 'b', r.between(0, 1), true);
      ok = f.IsOpen();
      break;
    }
    case 1: {
      what = "copy";
      CQVOFile source(x.c_str(), dir, "r", 'b', 1, false);
      CQVOFile destination(y.c_str(), dir, "r+", 'b', 0, false);
      int const got = destination.Copy(source, CQVOFile::eCopyOverwrite);
      ok = got == 1;
      // Copy must return 1 or 0, and any other value is a finding. Open, delete and write leave
      // documented true.
      documented = got == 1 || got == 0;
      break;
    }
    case 2: {
      what = "rename";
      CQVOFile f(x.c_str(), dir, "r", 'b', 0, false);
      int const got = f.Rename(y.c_str());
      ok = got == 1;
      documented = got == 1 || got == 0;
      break;
    }
    case 3: {
      what = "delete";
      CQVOFile f(x.c_str(), dir, "r", 'b', 0, false);
      ok = f.Delete();
      break;
    }
    default: {
      what = "write";
      CQVOFile f(x.c_str(), dir, "a", 'b', 1, true);
      ok = f.IsOpen() && f.Write("line\n", 5) == 5 && f.Close() == 1;
      break;
    }
  }
  // errno is saved at once, before the tally calls can change it.
  int const error = errno;
  tally().work("file operations on names that vanish");
  if (!documented) return tally().bad(std::string("a file operation on a vanishing name gave no documented result"), what);
  if (!ok) {
    if (error == 0) return tally().bad("a file operation failed without errno", what);
    // A failure with errno set counts as an expected fault, not a finding.
    tally().fault(std::string("file ") + what + " on a name that vanished or appeared: failed with errno set");
  }
}

}  // namespace

void fileWorker(unsigned id) {
  Random r(200 + id);
  // Both folders use index 0 whatever the id, so every file worker shares them; the seed 200 + id
  // still differs per worker.
  CQVODir const own(nativePath(folder("files", 0)).c_str(), CQVODir::msc_iKeepPath);
  CQVODir const vanishing(nativePath(folder("vanish", 0)).c_str(), CQVODir::msc_iKeepPath);
  for (unsigned n = 0; running(); ++n) {
    roundTrip(own, n, r);
    for (int i = 0; i < 4; ++i) vanishingOperation(vanishing, r);
    std::this_thread::sleep_for(std::chrono::milliseconds(r.between(1, 6)));
  }
}

// Every 0 to 3 ms, either removes or rewrites (with 0 to 300 letters) one of v0 to v7, so the
// operations in vanishingOperation race with names that come and go.
void vanisher(unsigned id) {
  Random r(300 + id);
  std::string const dir = folder("vanish", 0);
  while (running()) {
    std::string const path = dir + "/v" + std::to_string(r.between(0, 7));
    std::error_code ignored;
    if (r.chance(0.5)) {
      fs::remove(path, ignored);
    } else {
      // The temporary stream is written and closed within this statement.
      std::ofstream(path, std::ios::binary) << r.letters(r.between(0, 300));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(r.between(0, 3)));
  }
}

}  // namespace stress
