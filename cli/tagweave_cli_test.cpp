// End-to-end runs of the tagweave command: each case sets up a fresh
// directory, runs the built program in it and compares the files it leaves,
// standard output, standard error and the exit status byte for byte.
#include "testing/run_program.h"
#include "testing/test_text.h"
#include "testing/tiny_png.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace tagweave {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using testing::program_call;
using testing::program_run;
using testing::temp_dir;

// Expected standard error text for any unusable command line. Cases append it after the diagnostic
// line, as in "tagweave: invalid option -- 'x'\n" + usage, and always expect status 1. It is the
// short legacy summary, unlike help below, and it must match the program byte for byte.
const std::string usage =
    "usage:\n"
    "\ttagweave [opt ...] [file ...]\n"
    "\twhere opt is one of \n"
    "\t\t-n (number sections)\n"
    "\t\t-t string (set title to string)\n"
    "\t\t-a string (set author to string)\n"
    "\t\t-p (page break after title/table of contents)\n"
    "\t\t-c (table of contents)\n"
    "\t\t-h string (string appears after \\begin{document})\n"
    "\t\t-f string (string appears before \\end{document})\n"
    "\t\t-o (specify LaTeX \\documentstyle options\n"
    "\t\t-s (write to stdout)\n"
    "\tIf file is - then input is taken from stdin and written to stdout.\n";

// Expected standard output for --help, with the status left at its default of 0. It stands for the
// whole output even when --help comes among other options before any file name, as LongOptions
// shows.
const std::string help =
    "Usage: tagweave [OPTION]... FILE...\n"
    "Convert each HTML FILE to a LaTeX document: page.html to page.tex.\n"
    "A FILE of - is read from standard input and written to standard output.\n"
    "\n"
    "  -n, --numbered           number the sections\n"
    "  -t, --title=STRING       set the title to STRING\n"
    "  -a, --author=STRING      set the author to STRING\n"
    "  -p, --page-break         page break after the title and the contents\n"
    "  -c, --contents           write a table of contents\n"
    "  -h, --header=STRING      STRING appears after \\begin{document}\n"
    "  -f, --footer=STRING      STRING appears before \\end{document}\n"
    "  -o, --style=OPTIONS      the \\documentstyle options: [12pt]{report}\n"
    "  -s, --stdout             write every document to standard output\n"
    "      --output=FILE        write the one document to FILE\n"
    "      --html5              read today's HTML, write LaTeX2e for pdflatex\n"
    "      --engine=ENGINE      with --html5: LaTeX for pdflatex or lualatex\n"
    "      --encoding=LABEL     with --html5: the input's encoding\n"
    "      --link-urls=WHERE    with --html5: a link's URL in a footnote or "
    "none\n"
    "      --whole-page         with --html5: navigation and site chrome too\n"
    "      --book=OUT           with --html5: one document OUT of all the "
    "pages,\n"
    "                           each a chapter\n"
    "      --follow             with --book: add the local pages they link to\n"
    "      --help               display this help and exit\n"
    "      --version            output version information and exit\n"
    "\n"
    "Exit status: 0 when every document was written whole, 1 otherwise, 3 "
    "when\n"
    "memory ran out.\n";

using testing::banner;
using testing::default_document;
using testing::default_preamble;

/// Something in the test directory: a file with its contents, a directory
/// (read-only once everything is made, if asked), a symbolic or hard link
/// with its target, or a FIFO with what a writer will send through it.
struct entry {
  // The kind decides how make() creates the entry before a run and what describe() records for it
  // in a snapshot. read_only_directory is created like directory and loses its owner write bit in
  // run_case only after every entry is made, so entries inside it can still be created first.
  enum kind_t {
    file,
    directory,
    read_only_directory,
    symlink,
    hard_link,
    fifo
  } kind;
  // Path relative to the test directory, with slashes for subfolders. The cases list a folder
  // before the entries inside it, and make() handles entries in list order.
  std::string name;
  std::string contents;  // file contents, link target or FIFO data
};

// Each builder fixes the kind and moves its strings into the entry, so case tables read as
// file("a.html", "A\n") or symlink("s.tex", "s.html"). Kinds with no contents get an empty string.
entry file(std::string name, std::string contents) {
  return {entry::file, std::move(name), std::move(contents)};
}
entry directory(std::string name) {
  return {entry::directory, std::move(name), ""};
}
entry read_only_directory(std::string name) {
  return {entry::read_only_directory, std::move(name), ""};
}
// The target is kept as written and handed to create_symlink unchanged, so a relative one resolves
// from the link's own folder: symlink("out/link.tex", "real.tex") points at out/real.tex. The
// target need not exist, as "no-such-dir/page.tex" shows.
entry symlink(std::string name, std::string target) {
  return {entry::symlink, std::move(name), std::move(target)};
}
// Unlike a symbolic link's target, this one is a path inside the test directory that make() joins
// to it. It must already exist, so it comes after its file in the setup list.
entry hard_link(std::string name, std::string target) {
  return {entry::hard_link, std::move(name), std::move(target)};
}
// The data is not written when the FIFO is made. run_case starts a fifo_writer for each FIFO, and
// that writer sends the data once a reader opens it.
entry fifo(std::string name, std::string data) {
  return {entry::fifo, std::move(name), std::move(data)};
}

// One run of the program and everything expected from it. The defaults describe a run with no
// arguments, no input and no files that succeeds silently. Tables use designated initializers,
// which C++ requires in declaration order, so the fields a case gives must follow the order below.
struct cli_case {
  std::string name{};
  std::vector<std::string> args{};
  std::vector<entry> setup{};
  std::string input{};        // standard input
  std::string stdout_path{};  // empty: standard output is captured
  // Descriptor numbers the program starts without, passed to run_program as they are. The cases
  // use 0, 1 and 2 to close standard input, output and error.
  std::vector<int> closed_fds{};
  bool stderr_terminal = false;         // standard error is a terminal
  std::size_t address_space_limit = 0;  // bytes; 0: no limit
  std::size_t file_size_limit = 0;      // bytes; 0: no limit
  // Expected standard output, compared byte for byte with what the program wrote; err below is
  // compared the same way.
  std::string out{};
  std::string err{};
  // Expected exit status, 0 by default. The cases use 1 for a failed or unfinished document and 3
  // when memory ran out, as the help text states.
  int status = 0;
  /// Files the run must create or overwrite; nothing else may change.
  std::vector<entry> created{};
};

/// Everything under `root`, by relative path: a file as its contents, a
/// directory or link marked as such.
using tree = std::map<std::string, std::string>;

// Turns an entry into the text a snapshot stores for it, so that entries listed in a case's
// created compare equal to what snapshot() finds on disk. A file becomes its contents and a
// symbolic link its target text; a FIFO becomes a marker. Both directory kinds map to the same
// marker because a snapshot does not look at permission bits.
std::string describe(const entry& e) {
  switch (e.kind) {
    case entry::file: return e.contents;
    case entry::directory:
    case entry::read_only_directory: return "<directory>";
    case entry::symlink: return "<link to " + e.contents + ">";
    case entry::hard_link: return "";  // listed under its own contents
    case entry::fifo: return "<fifo>";
  }
  // Reached only if kind holds a value outside the enumerators.
  return "";
}

// Maps every path under root to its describe() text. recursive_directory_iterator does not follow
// directory links by default, so links are recorded but not entered. The snapshot therefore shows
// a link's text, and the file a link leads to is seen only if it lies under root itself. A
// read-only folder is still listed, since listing needs read and search rights, not write.
tree snapshot(const fs::path& root) {
  tree result;
  for (auto it = fs::recursive_directory_iterator(root);
       it != fs::recursive_directory_iterator(); ++it) {
    // For a root of /tmp/x, /tmp/x/out/real.tex becomes "out/real.tex", the same form as the names
    // in entries.
    std::string name = it->path().lexically_relative(root).string();
    // The link test comes first because is_directory() and is_fifo() follow links. Otherwise a
    // link to /dev/full or to a folder would be read or described through its target.
    if (it->is_symlink()) {
      result[name] = describe(symlink(name, fs::read_symlink(it->path())));
    } else if (it->is_directory()) {
      result[name] = describe(directory(name));
    } else if (it->is_fifo()) {
      result[name] = describe(fifo(name, ""));
    } else {
      // Binary mode keeps every byte, so a \r\n or a NUL in an output compares exactly with the
      // expected text.
      std::ifstream in(it->path(), std::ios::binary);
      std::ostringstream contents;
      contents << in.rdbuf();
      result[name] = contents.str();
    }
  }
  return result;
}

/// `text` cut to its first bytes, so that a failing case with a large file
/// prints a readable line.
std::string abridged(const std::string& text) {
  // A failing 16 MiB output thus prints as its first 120 bytes, quoted, followed by its total
  // size.
  constexpr std::size_t shown = 120;
  if (text.size() <= shown) return testing::quoted(text);
  return testing::quoted(text.substr(0, shown)) + "... (" +
         std::to_string(text.size()) + " bytes)";
}

/// What `t` holds under `name`; nothing when it holds nothing.
std::optional<std::string> held(const tree& t, const std::string& name) {
  auto it = t.find(name);
  if (it == t.end()) return std::nullopt;
  return it->second;
}

/// One line per name whose entry differs between the folder found and the
/// one expected; empty when they agree.
std::string differences(const tree& found, const tree& expected) {
  // The union of both sides' names, so a stray new file shows as found with "expected nothing" and
  // a missing one as "nothing" found. The std::set keeps the resulting lines sorted by path.
  std::set<std::string> names;
  for (const auto& [name, contents] : found) names.insert(name);
  for (const auto& [name, contents] : expected) names.insert(name);
  auto shown = [](const std::optional<std::string>& entry) {
    return entry ? abridged(*entry) : "nothing";
  };
  std::string result;
  for (const std::string& name : names) {
    std::optional<std::string> is = held(found, name);
    std::optional<std::string> should = held(expected, name);
    // Every name came from one of the two maps, so at least one optional holds a value. Equal
    // contents are skipped, so two matching trees give the empty string that run_case expects.
    if (is == should) continue;
    result += name + ": " + shown(is) + ", expected " + shown(should) + "\n";
  }
  return result;
}

// Creates one setup entry inside dir. An ASSERT failure here records a fatal failure and returns
// from make() only; the caller carries on with the case.
void make(const temp_dir& dir, const entry& e) {
  switch (e.kind) {
    case entry::file: dir.write(e.name, e.contents); break;
    case entry::directory:
    case entry::read_only_directory:
      // A read-only folder is created writable like any other so that its contents can be made;
      // run_case removes the write bit afterwards.
      fs::create_directories(dir.path() / e.name);
      break;
    case entry::symlink:
      // create_symlink takes the target first and the new link's path second.
      fs::create_symlink(e.contents, dir.path() / e.name);
      break;
    case entry::hard_link:
      // The existing file comes first and the new name second; both are inside dir.
      fs::create_hard_link(dir.path() / e.contents, dir.path() / e.name);
      break;
    case entry::fifo:
      // Mode 0600 gives read and write to the owner only. The FIFO stays empty until its
      // fifo_writer runs.
      ASSERT_EQ(::mkfifo((dir.path() / e.name).c_str(), 0600), 0);
      break;
  }
}

/// A process that writes to a FIFO as `cat data > fifo &` would. Killed if
/// still waiting for a reader when the case ends.
class fifo_writer {
 public:
  // Forks a child that blocks in open() until a reader opens the FIFO, then writes the data and
  // leaves. The parent returns at once with the child's pid. When fork fails, pid_ is -1 and the
  // destructor does nothing.
  fifo_writer(const fs::path& path, const std::string& data) {
    pid_ = ::fork();
    if (pid_ != 0) return;
    // The child leaves through _exit, which skips the destructors and exit handlers of the test
    // process it was copied from. A failed open or write gives status 1, which nothing reads.
    int fd = ::open(path.c_str(), O_WRONLY);
    if (fd < 0 || ::write(fd, data.data(), data.size()) < 0) ::_exit(1);
    ::_exit(0);
  }
  // Kills the child whether or not it has finished, then reaps it so no zombie outlives the case.
  // A child still blocked because the program never opened the FIFO ends here.
  ~fifo_writer() {
    // A pid of 0 is seen only in the child, which never returns from the constructor; -1 means
    // fork failed.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  fifo_writer(const fifo_writer&) = delete;
  fifo_writer& operator=(const fifo_writer&) = delete;

 private:
  // The child's process ID, as the parent sees it.
  pid_t pid_;
};

/// Counts how often a file is opened for reading and closed again. A FIFO
/// opened twice by a reader loses what its writer sent or waits for a writer
/// that is gone, depending on timing; the count shows the fault every time.
/// (Closes are counted rather than opens: inotify merges an event with an
/// identical one right before it, and two opens may follow each other.)
class open_counter {
 public:
  // The watch is made before any fifo_writer starts and before the program runs, so no open is
  // missed. It is non-blocking, so reads() returns once the queue is empty, and close-on-exec, so
  // the program does not inherit it. The writer opens for writing, so its close is IN_CLOSE_WRITE
  // and is never counted; only closes after reading are.
  explicit open_counter(const fs::path& path)
      : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    // On failure the case goes on with a recorded failure. reads() then finds nothing to count, so
    // the FIFO check fails as well.
    if (fd_ < 0 || ::inotify_add_watch(fd_, path.c_str(),
                                       IN_OPEN | IN_CLOSE_NOWRITE) < 0) {
      ADD_FAILURE() << "cannot watch " << path;
    }
  }
  ~open_counter() { ::close(fd_); }
  open_counter(const open_counter&) = delete;
  open_counter& operator=(const open_counter&) = delete;

  /// Reads that ended since the last call.
  int reads() {
    // Drains every queued event: once the queue is empty, read() returns -1 with EAGAIN and the
    // loop ends. Each record is an inotify_event header followed by len bytes of name, and the
    // cursor moves past both. For a watch on a file rather than a folder len is 0, so two closes
    // take exactly two headers.
    int count = 0;
    // Aligned for inotify_event so that the casts below point at properly aligned headers.
    alignas(inotify_event) char events[4096];
    ssize_t got;
    while ((got = ::read(fd_, events, sizeof events)) > 0) {
      for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(events + at);
        if (event->mask & IN_CLOSE_NOWRITE) ++count;
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    return count;
  }

 private:
  // The inotify descriptor, or -1 when inotify_init1 failed.
  int fd_;
};

/// Whether the build runs under AddressSanitizer, which reserves far more
/// address space than any limit a test could set.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool address_sanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang reports AddressSanitizer through __has_feature, which is tested on a line of its own
// because a compiler without __has_feature cannot evaluate the call. GCC uses __SANITIZE_ADDRESS__
// instead.
constexpr bool address_sanitized = true;
#else
constexpr bool address_sanitized = false;
#endif
#else
// A compiler with neither macro is taken as not sanitized, so memory-limited cases run there.
constexpr bool address_sanitized = false;
#endif

/// Lowers this process's file size limit, which the program it starts
/// inherits, while it lives: a write past the limit fails as on a full
/// disk, without a full file system to hand.
class file_size_limit {
 public:
  // Lowers only the soft limit and keeps the hard one, so the destructor can raise the limit back.
  // A value of zero means no limit, and then nothing is saved or changed. While the object lives
  // the limit holds for this test process too, which is why run_case scopes it to the run_program
  // call alone.
  explicit file_size_limit(std::size_t bytes) {
    if (bytes == 0 || ::getrlimit(RLIMIT_FSIZE, &saved_) != 0) return;
    rlimit lowered{static_cast<rlim_t>(bytes), saved_.rlim_max};
    // set_ records success only, so the destructor restores only a limit it actually changed.
    set_ = ::setrlimit(RLIMIT_FSIZE, &lowered) == 0;
    if (!set_) ADD_FAILURE() << "cannot limit the file size";
  }
  ~file_size_limit() {
    if (set_) ::setrlimit(RLIMIT_FSIZE, &saved_);
  }
  file_size_limit(const file_size_limit&) = delete;
  file_size_limit& operator=(const file_size_limit&) = delete;

 private:
  // The soft and hard limits as they were before, put back by the destructor.
  rlimit saved_{};
  bool set_ = false;
};

/// Runs a program with the capabilities it is told to drop.
constexpr const char* setpriv = "/usr/bin/setpriv";

/// How `c` runs the program: as root, through setpriv without capabilities
/// when the case has a read-only folder, which is then read-only to the
/// program too. Empty when that cannot be done here.
std::optional<std::pair<std::string, std::vector<std::string>>> command_for(
    const cli_case& c) {
  // Only cases with a read-only folder need the program's rights cut.
  bool read_only = std::any_of(c.setup.begin(), c.setup.end(), [](auto& e) {
    return e.kind == entry::read_only_directory;
  });
  // A process that is not root is held to the folder's permission bits anyway, so the program runs
  // directly. So does every case without a read-only folder, whether the test runs as root or not.
  if (!read_only || ::geteuid() != 0) {
    return std::pair{std::string(TAGWEAVE_BIN), c.args};
  }
  // Returning nothing makes run_case print a skip line and leave the case out, rather than run as
  // root past the read-only bits and see writes succeed.
  if (::access(setpriv, X_OK) != 0) return std::nullopt;
  // With both the inheritable and bounding sets emptied, the program gains no capabilities when
  // setpriv starts it, even as root, so the kernel applies the folder's missing write bit.
  // setpriv's own options come first, then the program's path and the case's arguments, which
  // setpriv passes on unchanged.
  std::vector<std::string> args = {"--inh-caps=-all", "--bounding-set=-all",
                                   TAGWEAVE_BIN};
  args.insert(args.end(), c.args.begin(), c.args.end());
  return std::pair{std::string(setpriv), std::move(args)};
}

// Runs one case from setup to comparison. The folder snapshot is taken after setup and before the
// run. The created entries then overwrite or add their names in it, so any other change the run
// makes, whether a new file or a changed one, shows in differences(). Every expectation is
// non-fatal, so one mismatch still lets the others report.
void run_case(const cli_case& c) {
  SCOPED_TRACE(c.name);
  // Skipping here only prints and returns, so the other cases of the same test still run and the
  // test is not marked skipped.
  if (c.address_space_limit != 0 && address_sanitized) {
    std::printf("skipped \"%s\": memory limits under AddressSanitizer\n",
                c.name.c_str());
    return;
  }
  auto command = command_for(c);
  if (!command) {
    std::printf("skipped \"%s\": no setpriv to drop root's rights\n",
                c.name.c_str());
    return;
  }
  temp_dir dir;
  // Entries are made in list order, so a folder listed earlier exists before the files placed
  // inside it.
  for (const entry& e : c.setup) make(dir, e);
  // Write bits come off only after every entry exists, because a user who is not root could not
  // create a file inside the folder later. Only the owner's write bit is removed.
  for (const entry& e : c.setup) {
    if (e.kind != entry::read_only_directory) continue;
    fs::permissions(dir.path() / e.name, fs::perms::owner_write,
                    fs::perm_options::remove);
  }
  tree expected_files = snapshot(dir.path());
  // Suppose setup has a.tex holding "KEEP\n" and created lists file("a.tex", doc): then a.tex is
  // expected to hold doc. With a link page.tex to out/link.tex and created out/real.tex, both
  // links are expected unchanged and only out/real.tex new.
  for (const entry& e : c.created) expected_files[e.name] = describe(e);
  // Each FIFO gets a writer, and a count of the program's reads of it.
  std::vector<std::unique_ptr<fifo_writer>> writers;
  std::vector<std::unique_ptr<open_counter>> fifo_reads;
  for (const entry& e : c.setup) {
    if (e.kind != entry::fifo) continue;
    // The counter is made before the writer is forked, so the writer's open and every open by the
    // program fall inside the watch.
    fifo_reads.push_back(std::make_unique<open_counter>(dir.path() / e.name));
    writers.push_back(
        std::make_unique<fifo_writer>(dir.path() / e.name, e.contents));
  }

  program_run run;
  {
    // The limit lasts only for this block. Its destructor restores the old limit before the
    // snapshot and the checks, which read and compare files in this process.
    file_size_limit limit(c.file_size_limit);
    // When stdout_path is set, that file takes the place of the captured standard output, as with
    // "/dev/full" in the write-error cases. argv0 is the name the program is started under, the
    // same whether it runs directly or through setpriv.
    run = testing::run_program({.program = command->first,
                                .args = command->second,
                                .argv0 = "tagweave",
                                .directory = dir.path(),
                                .input = c.input,
                                .stdout_path = c.stdout_path,
                                .closed_fds = c.closed_fds,
                                .stderr_terminal = c.stderr_terminal,
                                .address_space_limit = c.address_space_limit});
  }
  // Clearing the writers kills any that still wait for a reader. A program that never opened a
  // FIFO then leaves no child behind, and no later open of the FIFO can add to the count.
  writers.clear();
  for (auto& counter : fifo_reads) {
    // Exactly one read is expected. None means the program never read the FIFO; two mean it opened
    // it again.
    EXPECT_EQ(counter->reads(), 1) << "a FIFO opened more than once";
  }
  EXPECT_FALSE(run.timed_out);
  EXPECT_EQ(run.out, c.out);
  EXPECT_EQ(run.err, c.err);
  EXPECT_EQ(run.status, c.status);
  // An empty string means the folder after the run matches the expected tree; otherwise the
  // failure lists one line per differing path.
  EXPECT_EQ(differences(snapshot(dir.path()), expected_files), "");
}

// Runs the cases in order, each in a fresh temporary directory, so no case sees another's files.
void run_cases(const std::vector<cli_case>& cases) {
  for (const cli_case& c : cases) run_case(c);
}

// Every case ends with status 1 and lists no created files, so the folder check proves that a
// rejected command line writes nothing, not even for a page.html beside the bad option. "every
// unknown option is diagnosed" shows that parsing goes on past the first bad letter and that both
// reports come before a single usage.
TEST(TagweaveCommandLine, UnusableCommandLinesPrintUsageAndTouchNoFile) {
  const std::vector<entry> page = {file("page.html", "Text\n")};
  run_cases({
      {.name = "no arguments", .err = usage, .status = 1},
      {.name = "options only",
       .args = {"-n", "-s", "-t", "Title"},
       .err = usage,
       .status = 1},
      {.name = "--link-urls takes footnote or none",
       .args = {"--html5", "--link-urls=all", "page.html"},
       .setup = page,
       .err =
           "tagweave: --link-urls takes footnote or none, not 'all'\n" + usage,
       .status = 1},
      {.name = "--engine takes pdflatex or lualatex",
       .args = {"--html5", "--engine=xetex", "page.html"},
       .setup = page,
       .err = "tagweave: --engine takes pdflatex or lualatex, not 'xetex'\n" +
              usage,
       .status = 1},
      {.name = "unknown option before a file",
       .args = {"-x", "page.html"},
       .setup = page,
       .err = "tagweave: invalid option -- 'x'\n" + usage,
       .status = 1},
      {.name = "every unknown option is diagnosed",
       .args = {"-x", "-n", "-y", "page.html"},
       .setup = page,
       .err = "tagweave: invalid option -- 'x'\n"
              "tagweave: invalid option -- 'y'\n" +
              usage,
       .status = 1},
      {.name = "unknown option letter among grouped flags",
       .args = {"-nqc", "page.html"},
       .setup = page,
       .err = "tagweave: invalid option -- 'q'\n" + usage,
       .status = 1},
      {.name = "-t as the last word",
       .args = {"-t"},
       .err = "tagweave: option requires an argument -- 't'\n" + usage,
       .status = 1},
      {.name = "-o as the last word after a flag",
       .args = {"-n", "-o"},
       .err = "tagweave: option requires an argument -- 'o'\n" + usage,
       .status = 1},
  });
}

// --help ignores a following file name and writes nothing else. The version line is built from the
// library's version(), so the expectation follows it.
TEST(TagweaveCommandLine, HelpAndVersionGoToStandardOutput) {
  run_cases({
      {.name = "--help", .args = {"--help"}, .out = help},
      {.name = "--help with more words",
       .args = {"--help", "page.html"},
       .out = help},
      {.name = "--version",
       .args = {"--version"},
       .out = "tagweave " + std::string(version()) + "\n"},
  });
}

// An option word after the first file name is taken as a file: "--help" there becomes a missing
// --help.html, while page.html before it is still converted. --help after -n and --title, or
// --version after -s, still wins, and page.html is then not converted.
TEST(TagweaveCommandLine, LongOptions) {
  const std::vector<entry> page = {file("page.html", "Text\n")};
  run_cases({
      {.name = "--help among other options",
       .args = {"-n", "--title=T", "--help", "page.html"},
       .setup = page,
       .out = help},
      {.name = "--version after an option",
       .args = {"-s", "--version"},
       .out = "tagweave " + std::string(version()) + "\n"},
      {.name = "--stdout writes no file",
       .args = {"--stdout", "page.html"},
       .setup = page,
       .out = default_document("Text\n")},
      {.name = "--help after a bad option: the command line is unusable",
       .args = {"-x", "--help"},
       .err = "tagweave: invalid option -- 'x'\n" + usage,
       .status = 1},
      {.name = "--help after a file name is a file name",
       .args = {"page.html", "--help"},
       .setup = page,
       .err = "can't open file --help.html for reading.\n",
       .status = 1,
       .created = {file("page.tex", default_document("Text\n"))}},
      {.name = "unknown long option",
       .args = {"--bogus", "page.html"},
       .setup = page,
       .err = "tagweave: unrecognized option '--bogus'\n" + usage,
       .status = 1},
      {.name = "long option without its argument",
       .args = {"--title"},
       .err = "tagweave: option '--title' requires an argument\n" + usage,
       .status = 1},
      {.name = "a flag given an argument",
       .args = {"--stdout=yes", "page.html"},
       .setup = page,
       .err = "tagweave: option '--stdout' doesn't allow an argument\n" + usage,
       .status = 1},
  });
}

// Runs the program directly rather than through run_case. Each long form and its short form read
// the same standard input, their outputs must match, and the long form must also succeed silently.
// "--title" is tried both as "--title=VALUE" and as a separate word.
TEST(TagweaveCommandLine, LongOptionsAreTheShortOnes) {
  struct alias_case {
    std::vector<std::string> long_form;
    std::vector<std::string> short_form;
  };
  const std::vector<alias_case> cases = {
      {{"--numbered"}, {"-n"}},
      {{"--title", "T & U"}, {"-t", "T & U"}},
      {{"--title=T & U"}, {"-t", "T & U"}},
      {{"--author=A"}, {"-a", "A"}},
      {{"--page-break", "--contents", "--title=T"}, {"-p", "-c", "-t", "T"}},
      {{"--header=\\relax "}, {"-h", "\\relax "}},
      {{"--footer", "% end\n"}, {"-f", "% end\n"}},
      {{"--style=[12pt]{report}"}, {"-o", "[12pt]{report}"}},
      {{"--num", "--cont"}, {"-n", "-c"}},  // unambiguous prefixes
  };
  // A heading and a paragraph, so that -n, -c and -p change what is written.
  const std::string input = "<h1>A</h1><p>x\n";
  for (const alias_case& c : cases) {
    SCOPED_TRACE(c.long_form.front());
    // Appends "-" so the document comes from standard input and goes to standard output, where the
    // two runs can be compared.
    auto run_with = [&](std::vector<std::string> args) {
      args.push_back("-");
      return testing::run_program(
          {.program = TAGWEAVE_BIN, .args = args, .input = input});
    };
    program_run by_long = run_with(c.long_form);
    program_run by_short = run_with(c.short_form);
    EXPECT_EQ(by_long.out, by_short.out);
    EXPECT_EQ(by_long.err, "");
    EXPECT_EQ(by_long.status, 0);
  }
}

// Options are read only up to the first file name. After it, "-n" is a file name: it is tried as
// -n.html when -n does not exist and converted as is when it does. The section stays \section*
// there because -n was never an option, while in "-- ends the options" the section is numbered and
// "-s" is a file.
TEST(TagweaveCommandLine, OptionScanningStopsAtTheFirstFileName) {
  const std::string heading = "<h1>Intro</h1>\n";
  run_cases({
      {.name = "-n after a file is a file argument",
       .args = {"page.html", "-n"},
       .setup = {file("page.html", heading)},
       .err = "can't open file -n.html for reading.\n",
       .status = 1,
       .created = {file("page.tex", default_document("\\section*{Intro}"))}},
      {.name = "-n after a file names an existing file",
       .args = {"page.html", "-n"},
       .setup = {file("page.html", heading), file("-n", "dash n\n")},
       .created = {file("page.tex", default_document("\\section*{Intro}")),
                   file("-n.tex", default_document("dash n\n"))}},
      {.name = "-- ends the options",
       .args = {"-n", "--", "-s"},
       .setup = {file("-s", heading)},
       .created = {file("-s.tex", default_document("\\section{Intro}"))}},
      {.name = "an option's argument may begin with a hyphen",
       .args = {"-t", "-s", "page.html"},
       .setup = {file("page.html", "x\n")},
       .created = {file("page.tex", banner + "\\documentstyle{article}\n"
                                             "\\begin{document}\n"
                                             "\\title{-s}\n"
                                             "\\author{}\n"
                                             "\\maketitle\n"
                                             "x\n"
                                             "\\end{document}\n")}},
  });
}

// The cases fix the naming rules. An argument is read as given when it exists; otherwise .html is
// added, unless the name already ends in .html. The output name drops one final, case-sensitive
// .html and adds .tex. So a missing "page.htm" reads page.htm.html and writes page.htm.tex, and ""
// reads .html and writes .tex.
TEST(TagweaveCommandLine, DerivesInputAndOutputNames) {
  run_cases({
      {.name = "page.html",
       .args = {"page.html"},
       .setup = {file("page.html", "from page.html\n")},
       .created = {file("page.tex", default_document("from page.html\n"))}},
      {.name = "page.html missing: no second .html",
       .args = {"page.html"},
       .err = "can't open file page.html for reading.\n",
       .status = 1},
      {.name = "page exists",
       .args = {"page"},
       .setup = {file("page", "from page\n"),
                 file("page.html", "from page.html\n")},
       .created = {file("page.tex", default_document("from page\n"))}},
      {.name = "page does not exist",
       .args = {"page"},
       .setup = {file("page.html", "from page.html\n")},
       .created = {file("page.tex", default_document("from page.html\n"))}},
      {.name = "neither page nor page.html",
       .args = {"page"},
       .err = "can't open file page.html for reading.\n",
       .status = 1},
      {.name = "page.htm does not exist",
       .args = {"page.htm"},
       .setup = {file("page.htm.html", "from page.htm.html\n")},
       .created = {file("page.htm.tex",
                        default_document("from page.htm.html\n"))}},
      {.name = "page.htm exists",
       .args = {"page.htm"},
       .setup = {file("page.htm", "from page.htm\n")},
       .created = {file("page.htm.tex", default_document("from page.htm\n"))}},
      {.name = "page.HTML: the suffix is case-sensitive",
       .args = {"page.HTML"},
       .setup = {file("page.HTML", "upper\n")},
       .created = {file("page.HTML.tex", default_document("upper\n"))}},
      {.name = "old.d/page: the dot is in the directory name",
       .args = {"old.d/page"},
       .setup = {directory("old.d"), file("old.d/page.html", "in old.d\n")},
       .created = {file("old.d/page.tex", default_document("in old.d\n"))}},
      {.name = "a.html.html loses only the last .html",
       .args = {"a.html.html"},
       .setup = {file("a.html.html", "twice\n")},
       .created = {file("a.html.tex", default_document("twice\n"))}},
      {.name = "the empty argument, nothing to read",
       .args = {""},
       .err = "can't open file .html for reading.\n",
       .status = 1},
      {.name = "the empty argument reads .html and writes .tex",
       .args = {""},
       .setup = {file(".html", "hidden\n")},
       .created = {file(".tex", default_document("hidden\n"))}},
  });
}

// Without -s, a lone "-" still goes to standard output, while a named file beside it still gets
// its own .tex. With -s, documents come out in argument order, with standard input's in its place.
// A second "-" finds standard input already at its end and writes a document with an empty body.
TEST(TagweaveCommandLine, HyphenIsStandardInputAndOutput) {
  run_cases({
      {.name = "lone - without -s",
       .args = {"-"},
       .input = "x &lt; y\n",
       .out = default_document("x $<$ y\n")},
      {.name = "- with -s",
       .args = {"-s", "-"},
       .input = "x\n",
       .out = default_document("x\n")},
      {.name = "- beside a named file without -s",
       .args = {"page.html", "-"},
       .setup = {file("page.html", "named\n")},
       .input = "piped\n",
       .out = default_document("piped\n"),
       .created = {file("page.tex", default_document("named\n"))}},
      {.name = "- twice: the second finds standard input at its end",
       .args = {"-", "-"},
       .input = "once\n",
       .out = default_document("once\n") + default_document("")},
      {.name = "-s interleaves named files and standard input in order",
       .args = {"-s", "a.html", "-", "b"},
       .setup = {file("a.html", "A\n"), file("b.html", "B\n")},
       .input = "S\n",
       .out = default_document("A\n") + default_document("S\n") +
              default_document("B\n")},
  });
}

// -s writes both documents, in order, to standard output and leaves the folder as it was.
TEST(TagweaveCommandLine, ToStandardOutputCreatesNoFiles) {
  run_cases({
      {.name = "-s with two files",
       .args = {"-s", "a.html", "b.html"},
       .setup = {file("a.html", "first\n"), file("b.html", "second\n")},
       .out = default_document("first\n") + default_document("second\n")},
  });
}

// The ""s literal keeps the embedded NULs, where a plain string literal would stop at the first
// one. Traced: "a\n\n\nb" becomes "a\nb", "\r\r\r" becomes one \r and "\r\n\r\n" stays. "d\0e"
// becomes "de", and "\n\0\n" becomes "\n\n", so dropping the NUL does not join the two line ends
// into one run.
TEST(TagweaveCommandLine, LoadingFoldsLineEndsAndDropsNuls) {
  run_cases({
      {.name = "line-end runs and NULs",
       .args = {"-"},
       .input = "a\n\n\nb\r\r\rc\r\n\r\nd\0e\n\0\nf\n"s,
       .out = default_document("a\nb\rc\r\n\r\nde\n\nf\n")},
  });
}

// Each failing argument costs its own document and sets the exit status to 1, while the other
// arguments are still converted. An existing argument is opened as given, so a directory named
// "dir" is reported as unreadable rather than looked up as dir.html.
TEST(TagweaveCommandLine, FailedArgumentsCostThemselvesAndTheExitStatus) {
  run_cases({
      {.name = "missing second file, with .html",
       .args = {"a.html", "missing.html"},
       .setup = {file("a.html", "A\n")},
       .err = "can't open file missing.html for reading.\n",
       .status = 1,
       .created = {file("a.tex", default_document("A\n"))}},
      {.name = "missing second file, without .html",
       .args = {"a.html", "missing"},
       .setup = {file("a.html", "A\n")},
       .err = "can't open file missing.html for reading.\n",
       .status = 1,
       .created = {file("a.tex", default_document("A\n"))}},
      {.name = "missing first file, later ones converted",
       .args = {"missing", "b.html"},
       .setup = {file("b.html", "B\n")},
       .err = "can't open file missing.html for reading.\n",
       .status = 1,
       .created = {file("b.tex", default_document("B\n"))}},
      {.name = "output name is a directory",
       .args = {"page.html", "b.html"},
       .setup = {file("page.html", "P\n"), directory("page.tex"),
                 file("b.html", "B\n")},
       .err = "can't open file page.tex for writing.\n",
       .status = 1,
       .created = {file("b.tex", default_document("B\n"))}},
      {.name = "output directory does not exist",
       .args = {"page.html"},
       .setup = {file("page.html", "P\n"),
                 symlink("page.tex", "no-such-dir/page.tex")},
       .err = "can't open file page.tex for writing.\n",
       .status = 1},
      {.name = "input is a directory",
       .args = {"dir", "b.html"},
       .setup = {directory("dir"), file("b.html", "B\n")},
       .err = "can't read file dir.\n",
       .status = 1,
       .created = {file("b.tex", default_document("B\n"))}},
      {.name = "input named .html is a directory",
       .args = {"dir.html"},
       .setup = {directory("dir.html")},
       .err = "can't read file dir.html.\n",
       .status = 1},
  });
}

// /dev/full refuses every write, so each document sent there is reported. With -s and two files
// the message comes twice, once per document. A named output linked to /dev/full fails alone, and
// b.tex is still written.
TEST(TagweaveCommandLine, WriteErrorsAreReported) {
  run_cases({
      {.name = "- to a full device",
       .args = {"-"},
       .input = "x\n",
       .stdout_path = "/dev/full",
       .err = "can't write standard output.\n",
       .status = 1},
      {.name = "-s to a full device, every file tried",
       .args = {"-s", "a.html", "b.html"},
       .setup = {file("a.html", "A\n"), file("b.html", "B\n")},
       .stdout_path = "/dev/full",
       .err = "can't write standard output.\n"
              "can't write standard output.\n",
       .status = 1},
      {.name = "named output on a full device",
       .args = {"page.html", "b.html"},
       .setup = {file("page.html", "P\n"), symlink("page.tex", "/dev/full"),
                 file("b.html", "B\n")},
       .err = "can't write file page.tex.\n",
       .status = 1,
       .created = {file("b.tex", default_document("B\n"))}},
  });
}

/// No run destroys a file it was not asked to write, and every failure is
/// reported as one: each case checks the message, the status and the bytes
/// of every file left in the folder.
TEST(TagweaveCommandLine, NeverDestroysAFile) {
  // The page used by most cases below, and the document its conversion must give: an unnumbered
  // heading, then the paragraph.
  const std::string page = "<h1>Kept</h1>\n<p>x\n";
  const std::string page_tex = default_document("\\section*{Kept}\\par x\n");
  const std::string old = "KEEP\n";
  // One text run of 16 MiB: loading it needs 16 MiB beyond the program's
  // own few, converting it needs as much again (the run is copied), so a
  // limit of 16 MiB stops the load and one of 32 MiB the conversion.
  constexpr std::size_t mib = std::size_t{1} << 20;
  const std::string one_run(16 * mib, 'a');
  // 16 MiB of sections are written as they are read: they fit in 26 MiB
  // with the program's own few (a dynamically linked program maps some
  // 5 MiB of shared libraries more than a static one).
  std::string sections, sections_body;
  // The 13-byte HTML paragraph and its 12-byte LaTeX are added in step until the HTML reaches 16
  // MiB. That takes 1,290,556 of them: 16,777,228 bytes of HTML and 15,486,672 bytes of expected
  // body.
  while (sections.size() < 16 * mib) {
    sections += "<P>x &amp; y\n";
    sections_body += "\\par x \\& y\n";
  }
  // Cases with an old output list nothing created, so they expect it byte for byte afterwards. The
  // FIFO case relies on run_case's read count: looking for f as given must not read the FIFO a
  // second time. With descriptors 0 and 2 closed, files the program opens can take those numbers,
  // so that case checks b.tex holds only the document although the parse error sets status 1.
  run_cases({
      {.name = "output is a symbolic link to the input",
       .args = {"s.html", "b.html"},
       .setup = {file("s.html", page), symlink("s.tex", "s.html"),
                 file("b.html", "B\n")},
       .err = "can't write file s.tex: it is the input file s.html.\n",
       .status = 1,
       .created = {file("b.tex", default_document("B\n"))}},
      {.name = "output is a hard link to the input",
       .args = {"s.html"},
       .setup = {file("s.html", page), hard_link("s.tex", "s.html")},
       .err = "can't write file s.tex: it is the input file s.html.\n",
       .status = 1},
      {.name = "output links to an input named without .html",
       .args = {"s"},
       .setup = {file("s", page), symlink("s.tex", "s")},
       .err = "can't write file s.tex: it is the input file s.\n",
       .status = 1},
      {.name = "an output linked elsewhere is still followed",
       .args = {"s.html"},
       .setup = {file("s.html", page), directory("out"),
                 symlink("s.tex", "out/real.tex")},
       .created = {file("out/real.tex", page_tex)}},
      {.name = "directory input leaves the old output",
       .args = {"a"},
       .setup = {directory("a"), file("a.tex", old)},
       .err = "can't read file a.\n",
       .status = 1},
      {.name = "missing input leaves the old output",
       .args = {"gone"},
       .setup = {file("gone.tex", old)},
       .err = "can't open file gone.html for reading.\n",
       .status = 1},
      {.name = "input too large for memory leaves the old output",
       .args = {"big.html"},
       .setup = {file("big.html", one_run), file("big.tex", old)},
       .address_space_limit = 16 * mib,
       .err = "realloc() failed.\n",
       .status = 3},
      {.name = "a long run converts in the memory that holds it",
       .args = {"-s", "big.html"},
       .setup = {file("big.html", one_run)},
       .address_space_limit = 32 * mib,
       .out = default_document(one_run)},
      {.name = "a large page converts in little more than its own memory",
       .args = {"-s", "big.html"},
       .setup = {file("big.html", sections)},
       .address_space_limit = 26 * mib,
       .out = default_document(sections_body)},
      {.name = "a FIFO named without .html is opened once",
       .args = {"-s", "f"},
       .setup = {fifo("f", page)},
       .out = page_tex},
      {.name = "closed standard input and error: no message in the output",
       .args = {"b.html"},
       .setup = {file("b.html", "<p>x<b")},
       .closed_fds = {0, 2},
       .status = 1,
       .created = {file("b.tex", default_document("\\par x"))}},
      {.name = "all three standard descriptors closed",
       .args = {"b.html"},
       .setup = {file("b.html", page)},
       .closed_fds = {0, 1, 2},
       .created = {file("b.tex", page_tex)}},
      {.name = "closed standard input is a read error",
       .args = {"-"},
       .closed_fds = {0},
       .err = "can't read standard input.\n",
       .status = 1},
      {.name = "closed standard output is a write error",
       .args = {"-"},
       .input = "x\n",
       .closed_fds = {1},
       .err = "can't write standard output.\n",
       .status = 1},
      {.name = "--version to a closed standard output",
       .args = {"--version"},
       .closed_fds = {1},
       .err = "can't write standard output.\n",
       .status = 1},
      {.name = "--help to a full device",
       .args = {"--help"},
       .stdout_path = "/dev/full",
       .err = "can't write standard output.\n",
       .status = 1},
      {.name = "named output on a full device",
       .args = {"s.html"},
       .setup = {file("s.html", page), symlink("s.tex", "/dev/full")},
       .err = "can't write file s.tex.\n",
       .status = 1},
  });
}

// Converting copies no text; only nesting takes memory as it grows, a byte
// per open list. Lists nested past the limit run out of it mid-document.
TEST(TagweaveCommandLine, MemoryRunningOutWhileConvertingIsStatusThree) {
  // GTEST_SKIP here marks this whole test skipped, since it runs a single program.
  if (address_sanitized) GTEST_SKIP() << "memory limits under AddressSanitizer";
  constexpr std::size_t mib = std::size_t{1} << 20;
  std::string deep;
  // 6 Mi tags of 4 bytes each make 24 MiB of input to load. At a byte per open list, the nesting
  // needs up to 6 MiB more, which the 32 MiB limit cannot hold together with the program's own
  // memory.
  for (std::size_t i = 0; i < 6 * mib; ++i) deep += "<UL>";
  temp_dir dir;
  make(dir, file("deep.html", deep));
  program_run run = testing::run_program({.program = TAGWEAVE_BIN,
                                          .args = {"-s", "deep.html"},
                                          .directory = dir.path(),
                                          .address_space_limit = 32 * mib});
  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(run.err, "cannot allocate memory\n");
  // The output is written as it is converted, so the preamble has already gone out when memory
  // runs out; only the start of the output is checked.
  EXPECT_TRUE(run.out.starts_with(default_preamble));
}

// frame_case appends "-" and builds the expected output as the banner, the given preamble, the
// body, the closing text and \end{document}. The cases fix the ordering. With a title or author,
// -p adds \newpage after \maketitle, and with -c also after \tableofcontents. -p with neither
// writes nothing.
TEST(TagweaveCommandLine, FrameOptions) {
  const std::string style = "\\documentstyle{article}\n";
  const std::string begin = "\\begin{document}\n";
  const std::string end = "\\end{document}\n";
  const std::string body = "Body\n";
  auto frame_case = [&](std::string name, std::vector<std::string> options,
                        std::string preamble, std::string closing = "") {
    options.push_back("-");
    return cli_case{
        .name = std::move(name),
        .args = std::move(options),
        .input = body,
        .out = banner + std::move(preamble) + body + std::move(closing) + end};
  };
  run_cases({
      frame_case("no options", {}, style + begin),
      frame_case("-t escapes the title", {"-t", "A & B"},
                 style + begin +
                     "\\title{A \\& B}\n"
                     "\\author{}\n"
                     "\\maketitle\n"),
      frame_case("-a without -t: an empty title, before the header",
                 {"-a", "Ann_Lee", "-h", "H "},
                 style + begin +
                     "\\title{}\n"
                     "H "
                     "\\author{Ann\\_Lee}\n"
                     "\\maketitle\n"),
      frame_case("-t with -a", {"-a", "Ann", "-t", "T"},
                 style + begin +
                     "\\title{T}\n"
                     "\\author{Ann}\n"
                     "\\maketitle\n"),
      frame_case("-p alone writes no page break", {"-p"}, style + begin),
      frame_case("-c", {"-c"}, style + begin + "\\tableofcontents \n"),
      frame_case("-p -c", {"-p", "-c"},
                 style + begin +
                     "\\tableofcontents \n"
                     "\\newpage\n"),
      frame_case("-p -c -t", {"-pc", "-t", "T"},
                 style + begin +
                     "\\title{T}\n"
                     "\\author{}\n"
                     "\\maketitle\n"
                     "\\newpage\n"
                     "\\tableofcontents \n"
                     "\\newpage\n"),
      frame_case("-p -a", {"-p", "-a", "A"},
                 style + begin +
                     "\\title{}\n"
                     "\\author{A}\n"
                     "\\maketitle\n"
                     "\\newpage\n"),
      frame_case("-h is written unchanged with no line break",
                 {"-h", "\\hdr{}% & "}, style + begin + "\\hdr{}% & "),
      frame_case("-f is written unchanged with no line break",
                 {"-f", "\\vfill $x$"}, style + begin, "\\vfill $x$"),
      frame_case("-o", {"-o", "[11pt]{article}"},
                 "\\documentstyle[11pt]{article}\n" + begin),
      frame_case("repeated -t: the last wins", {"-t", "First", "-t", "Second"},
                 style + begin +
                     "\\title{Second}\n"
                     "\\author{}\n"
                     "\\maketitle\n"),
      frame_case("title and author of every special character",
                 {"-t", "#$%&_{}~^<>\\", "-a", "a~b"},
                 style + begin +
                     "\\title{\\#\\$\\%\\&\\_\\{\\}\\~{}\\^{}$<$$>$"
                     "$\\backslash$}\n"
                     "\\author{a\\~{}b}\n"
                     "\\maketitle\n"),
      frame_case("everything at once",
                 {"-n", "-h", "H\n", "-t", "T", "-a", "A", "-c", "-p", "-f",
                  "F\n", "-o", "[a4paper]{report}"},
                 "\\documentstyle[a4paper]{report}\n" + begin +
                     "H\n"
                     "\\title{T}\n"
                     "\\author{A}\n"
                     "\\maketitle\n"
                     "\\newpage\n"
                     "\\tableofcontents \n"
                     "\\newpage\n",
                 "F\n"),
  });
}

// Headings become starred sectioning commands unless -n is given, and giving -n twice changes
// nothing.
TEST(TagweaveCommandLine, NumberedHeadings) {
  const std::string input = "<h1>A</h1><h2>B</h2>\n";
  run_cases({
      {.name = "unnumbered by default",
       .args = {"-"},
       .input = input,
       .out = default_document("\\section*{A}\\subsection*{B}")},
      {.name = "-n",
       .args = {"-n", "-"},
       .input = input,
       .out = default_document("\\section{A}\\subsection{B}")},
      {.name = "-n twice",
       .args = {"-n", "-n", "-"},
       .input = input,
       .out = default_document("\\section{A}\\subsection{B}")},
  });
}

// An unfinished document is still closed with \end{document}, and the exit status is 1. With an
// unterminated tag, the text before it is kept and the rest dropped, and later files still
// convert. A stray </ul> at the top level writes \end{itemize}, then the footer and
// \end{document}, with "\n!Abnormal exit\n" on standard error.
TEST(TagweaveCommandLine, UnfinishedDocumentsEndWithStatusOne) {
  run_cases({
      {.name = "unterminated tag",
       .args = {"-"},
       .input = "ab <i",
       .out = default_document("ab "),
       .err = "error parsing mark, bailing out\n",
       .status = 1},
      {.name = "unterminated tag, later files still converted",
       .args = {"bad.html", "good.html"},
       .setup = {file("bad.html", "x<!y"), file("good.html", "ok\n")},
       .err = "error parsing mark, bailing out\n",
       .status = 1,
       .created = {file("bad.tex", default_document("x")),
                   file("good.tex", default_document("ok\n"))}},
      {.name = "stray list end tag at the top level",
       .args = {"-f", "F", "-"},
       .input = "a</ul>b\n",
       .out = banner + "\\documentstyle{article}\n"
                       "\\begin{document}\n"
                       "a\\end{itemize}F\\end{document}\n",
       .err = "\n!Abnormal exit\n",
       .status = 1},
  });
}

// A state left open at the end of one document does not carry into the next. After an unclosed
// <listing>, the next file's "_" is escaped again. After an unclosed <title>, the next file's "&"
// becomes "\&".
TEST(TagweaveCommandLine, EachDocumentStartsInTheNormalRenderState) {
  run_cases({
      {.name = "after an unclosed title",
       .args = {"-s", "a.html", "b.html"},
       .setup = {file("a.html", "<title>Unclosed\n"),
                 file("b.html", "x & y\n")},
       .out = default_document("") + default_document("x \\& y\n")},
      {.name = "after an unclosed listing",
       .args = {"-s", "a.html", "b.html"},
       .setup = {file("a.html", "<listing>\nraw_text\n"),
                 file("b.html", "a_b\n")},
       .out = default_document("\\begin{verbatim}raw_text\n") +
              default_document("a\\_b\n")},
  });
}

}  // namespace
}  // namespace tagweave

namespace tagweave {
namespace {

/// What the library writes for `bytes` in html5 mode, images looked up in
/// `folder`: the command line must write the same.
std::string html5_document(std::string_view bytes, std::string folder = ".",
                           std::optional<std::string> encoding = {},
                           document_options options = {}) {
  // options is taken by value, so the mode, image folder and encoding set here change only this
  // copy. The command-line cases compare the program's output with this string, so they check that
  // the command line passes its choices through, not the conversion itself.
  options.mode = reading_mode::html5;
  options.image_folder = std::move(folder);
  options.encoding = std::move(encoding);
  std::string latex;
  convert(bytes, options, latex);
  return latex;
}

// -h and -f are raw LaTeX: in --html5 each stands on lines of its own, so
// a control word at its end does not run into the page's first word
// ("\twocolumnA") and a comment at its end swallows neither the page's
// first line nor \end{document}.
TEST(TagweaveCommandLine, Html5HeaderAndFooterTextStandOnLinesOfTheirOwn) {
  // Runs the program directly and looks for the header and footer on lines of their own in its
  // output.
  temp_dir dir;
  dir.write("page.html", "<p>first words");
  program_run run =
      testing::run_program({.program = TAGWEAVE_BIN,
                            .args = {"--html5", "-s", "-h", "\\twocolumn %",
                                     "-f", "end %", "page.html"},
                            .directory = dir.path()});
  EXPECT_EQ(run.status, 0);
  // The header "\twocolumn %" must be followed by a line end, so that its comment ends there and
  // "first words" starts the next line.
  EXPECT_NE(run.out.find("\\begin{document}\n\\twocolumn %\nfirst words"),
            std::string::npos)
      << run.out;
  // The footer must also end its line, so that its "%" leaves the following \end{document} in
  // force.
  EXPECT_NE(run.out.find("\nend %\n\\end{document}\n"), std::string::npos)
      << run.out;
}

// own_file names the page's own file, so links to page.html#s stay inside the document.
// without_urls and lualatex are copies of it with one choice changed. Each case builds its
// expectation with html5_document, so the same choices must reach the library through the command
// line. A count of characters that cannot be typeset goes to standard error, and the status stays
// 0.
TEST(TagweaveCommandLine, Html5Mode) {
  const std::string page = "<title>T</title><p>caf\xC3\xA9 &amp; more";
  const std::string latin1 = "<p>caf\xE9";
  const std::string koi8_r = "<p>\xCD\xC9\xD2";  // "мир"
  const std::string linked =
      "<a href='https://h/'>web</a> <a href='page.html#s'>up</a><p id=s>x";
  document_options own_file;
  own_file.page_file = "page.html";
  document_options without_urls = own_file;
  without_urls.link_urls = link_url_display::none;
  document_options lualatex = own_file;
  lualatex.engine = tex_engine::lualatex;
  run_cases({
      {.name = "--html5 writes the .tex beside the page",
       .args = {"--html5", "page.html"},
       .setup = {file("page.html", page)},
       .created = {file("page.tex", html5_document(page))}},
      {.name = "standard input to standard output",
       .args = {"--html5", "-"},
       .input = page,
       .out = html5_document(page)},
      {.name = "--encoding overrides what the page declares",
       .args = {"--html5", "--encoding=latin1", "page.html"},
       .setup = {file("page.html", "<meta charset=utf-8>" + latin1)},
       .created = {file(
           "page.tex",
           html5_document("<meta charset=utf-8>" + latin1, ".", "latin1"))}},
      {.name = "an unknown --encoding label converts nothing",
       .args = {"--html5", "--encoding=bogus", "page.html"},
       .setup = {file("page.html", page)},
       .err = "unknown encoding bogus.\n",
       .status = 1},
      {.name = "a page in an encoding it declares is read in it, silently",
       .args = {"--html5", "page.html"},
       .setup = {file("page.html", "<meta charset=koi8-r>" + koi8_r)},
       .err = "page.html: 3 characters cannot be typeset with the document's "
              "fonts and are shown by code point.\n",
       .created = {file("page.tex",
                        html5_document("<meta charset=koi8-r>" + koi8_r))}},
      {.name = "a link's URL goes in a footnote; a link to the page's own "
               "file with a fragment jumps inside it",
       .args = {"--html5", "page.html"},
       .setup = {file("page.html", linked)},
       .created = {file("page.tex",
                        html5_document(linked, ".", {}, own_file))}},
      {.name = "--link-urls=none writes no footnote",
       .args = {"--html5", "--link-urls=none", "page.html"},
       .setup = {file("page.html", linked)},
       .created = {file("page.tex",
                        html5_document(linked, ".", {}, without_urls))}},
      {.name = "characters no font has are counted in one line, status 0",
       .args = {"--html5", "page.html"},
       .setup = {file("page.html", "\xF0\x9F\x98\x80 \xE4\xB8\xAD")},
       .err = "page.html: 2 characters cannot be typeset with the "
              "document's fonts and are shown by code point.\n",
       .created = {file("page.tex",
                        html5_document("\xF0\x9F\x98\x80 \xE4\xB8\xAD"))}},
      {.name = "--engine=lualatex typesets them; only a character no font "
               "has is counted",
       .args = {"--html5", "--engine=lualatex", "page.html"},
       .setup = {file("page.html",
                      "\xF0\x9F\x98\x80 \xE4\xB8\xAD \xEE\x80\x80")},
       .err = "page.html: 1 character cannot be typeset with the "
              "document's fonts and is shown by code point.\n",
       .created = {file(
           "page.tex",
           html5_document("\xF0\x9F\x98\x80 \xE4\xB8\xAD \xEE\x80\x80", ".", {},
                          lualatex))}},
      {.name = "--engine=pdflatex is the default",
       .args = {"--html5", "--engine=pdflatex", "page.html"},
       .setup = {file("page.html", page)},
       .created = {file("page.tex", html5_document(page))}},
      {.name = "--engine without --html5 converts nothing",
       .args = {"--engine=lualatex", "page.html"},
       .setup = {file("page.html", page)},
       .err = "--engine chooses the TeX engine of --html5's LaTeX: give "
              "--html5 too.\n",
       .status = 1},
  });
}

/// An existing output is replaced only by a whole new document: whatever
/// fails while converting or writing, in either mode, leaves it as it was,
/// and no new file is left beside it (every case compares the whole folder).
/// Pages in legacy encodings, each declared in one of the two forms of
/// <meta>: their letters reach the .tex (where the character table has no
/// glyph for them, as the code point pdflatex shows), and it compiles.
TEST(TagweaveCommandLine, Html5PagesInLegacyEncodingsReachTheTex) {
  // Each page carries the fragments its .tex must contain. The program is run directly, and when
  // pdflatex is on the PATH, the .tex it writes must also compile.
  struct legacy_page {
    std::string name;
    std::string html;
    std::vector<std::string> in_tex;
  };
  const legacy_page pages[] = {
      {"greek.html",
       "<meta http-equiv=\"Content-Type\" content=\"text/html; "
       "charset=iso-8859-7\"><title>\xE1\xE2</title><p>\xC1\xE8\xE7\xED\xE1\r\n"
       "\xB6\xF1\xE1 \xA4",
       {"\\texorpdfstring{\\ensuremath{\\alpha}}{\xCE\xB1}",  // alpha
        "\\texorpdfstring{\\ensuremath{\\theta}}{\xCE\xB8}",  // theta
        "\\texorpdfstring{\\'{A}}{\xCE\x86}",  // capital alpha, tonos
        "\xE2\x82\xAC"}},                      // the euro sign
      {"russian.html",
       "<meta charset=koi8-r><title>\xF0</title><p>\xF0\xD2\xC9\xD7\xC5\xD4, "
       "\xCD\xC9\xD2 \xA3",
       {"\\twmissing{041F}\\twmissing{0440}\\twmissing{0438}",  // "При"
        "\\twmissing{043C}\\twmissing{0438}\\twmissing{0440}",  // "мир"
        "\\twmissing{0451}"}},
  };
  // An empty result means no pdflatex was found. The fragment checks still run, and only compiling
  // is skipped.
  const std::string pdflatex = testing::find_on_path("pdflatex");
  for (const legacy_page& page : pages) {
    SCOPED_TRACE(page.name);
    temp_dir dir;
    dir.write(page.name, page.html);
    program_run run = testing::run_program({.program = TAGWEAVE_BIN,
                                            .args = {"--html5", page.name},
                                            .directory = dir.path()});
    EXPECT_EQ(run.status, 0) << run.err;
    // Drops the five bytes of ".html": "greek.html" gives "greek.tex".
    std::string tex_name = page.name.substr(0, page.name.size() - 5) + ".tex";
    std::string tex = dir.read(tex_name);
    for (const std::string& text : page.in_tex) {
      EXPECT_NE(tex.find(text), std::string::npos) << text << "\n" << tex;
    }
    if (pdflatex.empty()) continue;
    // -interaction=nonstopmode keeps pdflatex from stopping to ask at an error, and -halt-on-error
    // ends the run at the first one, so a .tex that does not compile shows as a nonzero status.
    // pdflatex's log on standard output is printed with the failure.
    program_run latex = testing::run_program(
        {.program = pdflatex,
         .args = {"-interaction=nonstopmode", "-halt-on-error", tex_name},
         .directory = dir.path()});
    EXPECT_EQ(latex.status, 0) << latex.out;
  }
  // Printed once, after all pages, when compiling was skipped for every one of them.
  if (pdflatex.empty()) std::printf("skipped pdflatex: not on PATH\n");
}

// Every case's folder is compared whole, so an old output that is replaced only in part, or a
// temporary file left beside it, fails the case.
TEST(TagweaveCommandLine, AnOutputIsReplacedOnlyByAWholeDocument) {
  constexpr std::size_t mib = std::size_t{1} << 20;
  const std::string old = "KEEP\n";
  const std::string page = "<h1>New</h1>\n<p>x\n";
  const std::string page_tex = default_document("\\section*{New}\\par x\n");
  // 12 MiB of paragraphs load within a limit of 32 MiB; their HTML5 tree
  // and the decoded text do not fit in it.
  std::string paragraphs;
  // 3 Mi paragraphs of 4 bytes each: 12 MiB of HTML.
  for (std::size_t i = 0; i < 3 * mib; ++i) paragraphs += "<p>x";
  // Lists nested 6 Mi deep: the early tag set's nesting outgrows 32 MiB.
  std::string deep;
  // The same 24 MiB of nested lists as in MemoryRunningOutWhileConvertingIsStatusThree.
  for (std::size_t i = 0; i < 6 * mib; ++i) deep += "<UL>";
  // A page whose document outgrows a file size limit of 16 KiB.
  const std::string long_page = "<p>" + std::string(64 * 1024, 'x');
  constexpr std::size_t file_limit = 16 * 1024;
  // In the link cases, page.tex and out/link.tex stay links and only out/real.tex gets new text.
  // In the hard-link case other.tex keeps "KEEP\n", so page.tex receives a new file instead of
  // being written in place. A read-only folder refuses a new output, but an existing writable
  // output in it is written in place.
  run_cases({
      {.name = "--html5: memory running out while converting",
       .args = {"--html5", "big.html"},
       .setup = {file("big.html", paragraphs), file("big.tex", old)},
       .address_space_limit = 32 * mib,
       .err = "cannot allocate memory\n",
       .status = 3},
      {.name = "early tag set: memory running out while converting",
       .args = {"deep.html"},
       .setup = {file("deep.html", deep), file("deep.tex", old)},
       .address_space_limit = 32 * mib,
       .err = "cannot allocate memory\n",
       .status = 3},
      {.name = "--html5: a write past the file size limit",
       .args = {"--html5", "long.html"},
       .setup = {file("long.html", long_page), file("long.tex", old)},
       .file_size_limit = file_limit,
       .err = "can't write file long.tex.\n",
       .status = 1},
      {.name = "early tag set: a write past the file size limit, the next "
               "file still converted",
       .args = {"long.html", "b.html"},
       .setup = {file("long.html", long_page), file("long.tex", old),
                 file("b.html", page)},
       .file_size_limit = file_limit,
       .err = "can't write file long.tex.\n",
       .status = 1,
       .created = {file("b.tex", page_tex)}},
      {.name = "--html5: a symbolic link named as the output is replaced at "
               "its target, through a second link",
       .args = {"--html5", "page.html"},
       .setup = {file("page.html", page), directory("out"),
                 file("out/real.tex", old), symlink("out/link.tex", "real.tex"),
                 symlink("page.tex", "out/link.tex")},
       .created = {file("out/real.tex", html5_document(page))}},
      {.name = "early tag set: the same",
       .args = {"page.html"},
       .setup = {file("page.html", page), directory("out"),
                 file("out/real.tex", old), symlink("out/link.tex", "real.tex"),
                 symlink("page.tex", "out/link.tex")},
       .created = {file("out/real.tex", page_tex)}},
      {.name = "--html5: output to /dev/null",
       .args = {"--html5", "page.html"},
       .setup = {file("page.html", page), symlink("page.tex", "/dev/null")}},
      {.name = "early tag set: output to /dev/null",
       .args = {"page.html"},
       .setup = {file("page.html", page), symlink("page.tex", "/dev/null")}},
      {.name = "--html5: output is a symbolic link to the input",
       .args = {"--html5", "s.html"},
       .setup = {file("s.html", page), symlink("s.tex", "s.html")},
       .err = "can't write file s.tex: it is the input file s.html.\n",
       .status = 1},
      {.name = "--html5: output is a hard link to the input",
       .args = {"--html5", "s.html"},
       .setup = {file("s.html", page), hard_link("s.tex", "s.html")},
       .err = "can't write file s.tex: it is the input file s.html.\n",
       .status = 1},
      {.name = "a hard-linked output: its other names keep the old text",
       .args = {"page.html"},
       .setup = {file("page.html", page), file("page.tex", old),
                 hard_link("other.tex", "page.tex")},
       .created = {file("page.tex", page_tex)}},
      {.name = "--html5: a read-only folder",
       .args = {"--html5", "ro/page.html"},
       .setup = {read_only_directory("ro"), file("ro/page.html", page)},
       .err = "can't open file ro/page.tex for writing.\n",
       .status = 1},
      {.name = "early tag set: a read-only folder",
       .args = {"ro/page.html"},
       .setup = {read_only_directory("ro"), file("ro/page.html", page)},
       .err = "can't open file ro/page.tex for writing.\n",
       .status = 1},
      {.name = "a writable output in a read-only folder is written in place",
       .args = {"ro/page.html"},
       .setup = {read_only_directory("ro"), file("ro/page.html", page),
                 file("ro/page.tex", old)},
       .created = {file("ro/page.tex", page_tex)}},
  });
  // The /dev/null cases see only the link in the snapshot, not its target. This checks that the
  // target is still a character device and was not replaced with a regular file.
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

/// Restores this process's umask, which the program inherits, when it goes.
class scoped_umask {
 public:
  // umask() installs the new mask and returns the old one, which the destructor puts back. The
  // mask belongs to the process, so it reaches any program started while this object lives.
  explicit scoped_umask(mode_t mask) : saved_(::umask(mask)) {}
  ~scoped_umask() { ::umask(saved_); }
  scoped_umask(const scoped_umask&) = delete;
  scoped_umask& operator=(const scoped_umask&) = delete;

 private:
  // The mask in force before this object was made.
  mode_t saved_;
};

// fs::status follows symbolic links, so a link reports its target's bits.
fs::perms permissions_of(const fs::path& path) {
  return fs::status(path).permissions();
}

// A replaced output keeps its permission bits, whatever the umask would
// give a new file; a new output gets what the umask gives.
TEST(TagweaveCommandLine, AReplacedOutputKeepsItsPermissionBits) {
  using enum fs::perms;
  // With this mask a new output gets read and write for the owner plus read for the group, as the
  // last check expects.
  scoped_umask new_files(027);  // rw-r-----
  temp_dir dir;
  dir.write("old.html", "<p>x");
  dir.write("new.html", "<p>y");
  dir.write("old.tex", "KEEP\n");
  // old.tex gets bits this umask would never give a new file, readable by others but not by the
  // group, so the check can tell a kept mode from a recreated one.
  fs::permissions(dir.path() / "old.tex",
                  owner_read | owner_write | others_read);
  program_run run =
      testing::run_program({.program = TAGWEAVE_BIN,
                            .args = {"--html5", "old.html", "new.html"},
                            .directory = dir.path()});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(dir.read("old.tex"), html5_document("<p>x"));
  EXPECT_EQ(permissions_of(dir.path() / "old.tex"),
            owner_read | owner_write | others_read);
  // new.tex did not exist before the run, so it shows what the umask gives a new output.
  EXPECT_EQ(permissions_of(dir.path() / "new.tex"),
            owner_read | owner_write | group_read);
}

/// Reads a FIFO to its end on a thread of its own, as `cat fifo > file &`
/// would. When the program never opened the FIFO, the reader is let go at
/// the end by a writer of the test's own.
class fifo_reader {
 public:
  // thread_ is declared after path_ and received_, and members are built in declaration order, so
  // the thread starts only once the path it opens and the string it fills exist. Its open() blocks
  // until a writer opens the FIFO.
  explicit fifo_reader(fs::path path)
      : path_(std::move(path)), thread_([this] { read_all(); }) {}
  ~fifo_reader() { finish(); }
  fifo_reader(const fifo_reader&) = delete;
  fifo_reader& operator=(const fifo_reader&) = delete;

  /// What came through the FIFO.
  const std::string& finish() {
    if (thread_.joinable()) {
      int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) ::close(fd);
      thread_.join();
    }
    return received_;
  }

 private:
  // Reads until every writer has closed: read() then returns 0, or -1 on an error. A failed open
  // leaves received_ empty.
  void read_all() {
    int fd = ::open(path_.c_str(), O_RDONLY);
    if (fd < 0) return;
    char block[4096];
    ssize_t got;
    while ((got = ::read(fd, block, sizeof block)) > 0) {
      received_.append(block, static_cast<std::size_t>(got));
    }
    ::close(fd);
  }

  // The FIFO this reader drains, and the bytes received from it so far.
  fs::path path_;
  std::string received_;
  std::thread thread_;
};

// Something that is not a regular file cannot be replaced: the document is
// written into it, as before.
TEST(TagweaveCommandLine, AFifoNamedAsTheOutputIsWrittenInto) {
  // The same check runs for both reading modes: the FIFO named as the output must receive the
  // document and remain a FIFO.
  for (bool html5 : {false, true}) {
    SCOPED_TRACE(html5 ? "--html5" : "early tag set");
    temp_dir dir;
    dir.write("page.html", "<p>x");
    ASSERT_EQ(::mkfifo((dir.path() / "page.tex").c_str(), 0600), 0);
    // The reader is started first, so the program's open for writing finds a reader.
    fifo_reader reader(dir.path() / "page.tex");
    std::vector<std::string> args = {"page.html"};
    if (html5) args.insert(args.begin(), "--html5");
    program_run run = testing::run_program(
        {.program = TAGWEAVE_BIN, .args = args, .directory = dir.path()});
    // finish() joins the reader, so everything the program wrote is in the string before it is
    // compared.
    EXPECT_EQ(reader.finish(),
              html5 ? html5_document("<p>x") : default_document("\\par x"));
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(fs::is_fifo(dir.path() / "page.tex"));
    // Exactly two entries, page.html and the FIFO page.tex, so no temporary file is left beside
    // them.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()),
                            fs::directory_iterator()),
              2);
  }
}

// The page lives in docs/, so image sources like img/ok.png are found in docs/img while the
// program runs from the folder above. The library is given docs' absolute path as its image
// folder, and the output must equal its result. The written paths stay as the page gives them.
TEST(TagweaveCommandLine, Html5ImagesAreLookedUpBesideThePage) {
  temp_dir dir;
  fs::create_directories(dir.path() / "docs" / "img");
  dir.write("docs/img/ok.png", testing::tiny_png());
  // A file named as an image whose bytes are not a whole image.
  dir.write("docs/img/broken.png", "\x89PNG\r\n\x1a\nnot really");
  dir.write("docs/img/under_score.png", testing::tiny_png());
  const std::string page =
      "<img src='img/ok.png' alt=good><img src='img/broken.png' alt=broken>"
      "<img src='img/none.png' alt=missing><img src='http://h/ok.png' "
      "alt=remote><img src='img/ok.png?v=2' alt=query>"
      "<img src='img/under_score.png' alt=underscore>";
  dir.write("docs/page.html", page);
  program_run run = testing::run_program({.program = TAGWEAVE_BIN,
                                          .args = {"--html5", "docs/page.html"},
                                          .directory = dir.path()});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  std::string tex = dir.read("docs/page.tex");
  EXPECT_EQ(tex, html5_document(page, (dir.path() / "docs").string()));
  // Traced in order: ok.png becomes \twimage, and the broken, missing and remote images become
  // their alt text in brackets. The source with a query string is written as img/ok.png, and the
  // underscore in a path is left as it is.
  EXPECT_NE(tex.find("\\twimage{img/ok.png}\\allowbreak{}[broken]\\allowbreak{}"
                     "[missing]\\allowbreak{}[remote]\\allowbreak{}"
                     "\\twimage{img/ok.png}%\n\\allowbreak{}"
                     "\\twimage{img/under_score.png}"),
            std::string::npos)
      << tex;
}

// --output names the one document's file. It takes standard input's document too and replaces an
// existing file. It is refused when it names its own input, when there is more than one input, or
// beside -s. -o keeps its old meaning, so its value is pasted after \documentstyle as is.
TEST(TagweaveCommandLine, OutputNamesTheOneDocumentsFile) {
  const std::vector<entry> page = {file("page.html", "Text\n")};
  const std::vector<entry> two = {file("a.html", "A\n"), file("b.html", "B\n")};
  run_cases({
      {.name = "--output writes the document there, not beside the page",
       .args = {"--output=out.tex", "page.html"},
       .setup = page,
       .created = {file("out.tex", default_document("Text\n"))}},
      {.name = "--output as two words, for a name without .html",
       .args = {"--output", "dir/out.tex", "page"},
       .setup = {directory("dir"), file("page.html", "Text\n")},
       .created = {file("dir/out.tex", default_document("Text\n"))}},
      {.name = "--output takes standard input's document too",
       .args = {"--output=out.tex", "-"},
       .input = "piped\n",
       .created = {file("out.tex", default_document("piped\n"))}},
      {.name = "--output replaces an existing file",
       .args = {"--output=out.tex", "page.html"},
       .setup = {file("page.html", "Text\n"), file("out.tex", "old")},
       .created = {file("out.tex", default_document("Text\n"))}},
      {.name = "--output never writes over its input",
       .args = {"--output=page.html", "page.html"},
       .setup = page,
       .err = "can't write file page.html: it is the input file page.html.\n",
       .status = 1},
      {.name = "--output is refused for more than one input",
       .args = {"--output=out.tex", "a.html", "b.html"},
       .setup = two,
       .err = "--output names the file of one document, but 2 inputs were "
              "given.\n",
       .status = 1},
      {.name = "--output is refused beside -s",
       .args = {"-s", "--output=out.tex", "page.html"},
       .setup = page,
       .err = "--output and -s both say where the document goes: give one of "
              "them.\n",
       .status = 1},
      {.name = "-o still sets the style, whatever it looks like",
       .args = {"-o", "out.tex", "page.html"},
       .setup = page,
       .created = {file("page.tex",
                        banner + "\\documentstyleout.tex\n\\begin{document}\n"
                                 "Text\n\\end{document}\n")}},
  });
}

// A hint goes to standard error only when standard error is a terminal, and it never changes the
// exit status. Other messages are the same either way.
TEST(TagweaveCommandLine, HintsOnlyWhenStandardErrorIsATerminal) {
  const std::string styled = banner +
                             "\\documentstyleout.tex\n\\begin{document}\n"
                             "Text\n\\end{document}\n";
  const std::string style_hint =
      "tagweave: hint: -o sets the document style, here out.tex; "
      "--output=FILE names the output file.\n";
  const std::string today = "<!DOCTYPE html>\n<p>Text\n";
  const std::string today_tex = default_document("\\par Text\n");
  // Builds the --html5 hint for the argument as written, which is "-" for standard input.
  auto html5_hint = [](const std::string& input) {
    return "tagweave: hint: " + input +
           " declares <!DOCTYPE html>, a page of today's HTML: --html5 reads "
           "it.\n";
  };
  const std::vector<entry> page = {file("page.html", "Text\n")};
  const std::vector<entry> today_pages = {file("a.html", today),
                                          file("b.html", today)};
  // Each case twice: at a terminal, then with standard error a pipe, where
  // nothing is said.
  const std::vector<cli_case> cases = {
      {.name = "-o given a .tex name",
       .args = {"-o", "out.tex", "page.html"},
       .setup = page,
       .err = style_hint,
       .created = {file("page.tex", styled)}},
      {.name = "a page of today's HTML read as the early tag set, said once",
       .args = {"a.html", "b.html"},
       .setup = today_pages,
       .err = html5_hint("a.html"),
       .created = {file("a.tex", today_tex), file("b.tex", today_tex)}},
      {.name = "... and for standard input",
       .args = {"-"},
       .input = today,
       .out = today_tex,
       .err = html5_hint("-")},
  };
  // c is a copy, so changing its name, terminal flag and expected error leaves the table as it is.
  // The second run of each case expects an empty standard error.
  for (cli_case c : cases) {
    c.stderr_terminal = true;
    run_case(c);
    c.name += ", not at a terminal";
    c.stderr_terminal = false;
    c.err = "";
    run_case(c);
  }
  // Cases where nothing calls for a hint, even at a terminal.
  run_cases({
      {.name = "--style says it is a style: no hint",
       .args = {"--style=out.tex", "page.html"},
       .setup = page,
       .stderr_terminal = true,
       .created = {file("page.tex", styled)}},
      {.name = "--html5 reads the page: no hint",
       .args = {"--html5", "-"},
       .input = today,
       .stderr_terminal = true,
       .out = html5_document(today)},
      {.name = "an older doctype: no hint",
       .args = {"-"},
       .input = "<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01//EN\">x\n",
       .stderr_terminal = true,
       .out = default_document("x\n")},
      {.name = "messages other than hints are the same at a terminal",
       .args = {"missing.html"},
       .stderr_terminal = true,
       .err = "can't open file missing.html for reading.\n",
       .status = 1},
  });
}

// Each combination is refused before any page is converted, with status 1 and no file written. A
// --book with no pages falls back to usage. A book whose only page cannot be read reports that
// page as skipped and writes no book.
TEST(TagweaveCommandLine, BookCommandLinesThatCannotRun) {
  const std::vector<entry> page = {file("page.html", "<p>Text")};
  run_cases({
      {.name = "--book without --html5",
       .args = {"--book=out.tex", "page.html"},
       .setup = page,
       .err = "--book makes one document of --html5 pages: give --html5 "
              "too.\n",
       .status = 1},
      {.name = "--follow without --book",
       .args = {"--html5", "--follow", "page.html"},
       .setup = page,
       .err = "--follow adds linked pages to a book: give --book=FILE too.\n",
       .status = 1},
      {.name = "--book with --output",
       .args = {"--html5", "--book=out.tex", "--output=other.tex", "page.html"},
       .setup = page,
       .err = "--book=FILE names the book's file: give neither --output nor "
              "-s with it.\n",
       .status = 1},
      {.name = "--book with -s",
       .args = {"--html5", "-s", "--book=out.tex", "page.html"},
       .setup = page,
       .err = "--book=FILE names the book's file: give neither --output nor "
              "-s with it.\n",
       .status = 1},
      {.name = "--book with no page at all",
       .args = {"--html5", "--book=out.tex"},
       .err = usage,
       .status = 1},
      {.name = "--book of pages none of which reads",
       .args = {"--html5", "--book=out.tex", "none.html"},
       .err = "tagweave: none.html: skipped: No such file or directory\n",
       .status = 1},
  });
}

// The book's file is refused when it is one of its pages, whether that page was given, reached by
// --follow, or reached through a link named as the book.
TEST(TagweaveCommandLine, BookNeverWritesOverOneOfItsPages) {
  const std::vector<entry> site = {
      file("index.html", "<title>Index</title><a href=b.html>b</a>"),
      file("b.html", "<p>b")};
  const std::string refused =
      "can't write file NAME: it is the input file NAME.\n";
  // Replaces every NAME in the template: refusal("b.html") gives "can't write file b.html: it is
  // the input file b.html.\n".
  auto refusal = [&refused](const std::string& name) {
    std::string message = refused;
    for (std::size_t at; (at = message.find("NAME")) != std::string::npos;) {
      message.replace(at, 4, name);
    }
    return message;
  };
  std::vector<entry> linked = site;
  linked.push_back(symlink("book.tex", "b.html"));
  run_cases({
      {.name = "a page given",
       .args = {"--html5", "--book=index.html", "index.html"},
       .setup = site,
       .err = refusal("index.html"),
       .status = 1},
      {.name = "a page followed",
       .args = {"--html5", "--book=b.html", "--follow", "index.html"},
       .setup = site,
       .err = refusal("b.html"),
       .status = 1},
      {.name = "a page followed, through a link",
       .args = {"--html5", "--book=book.tex", "--follow", "index.html"},
       .setup = linked,
       .err = refusal("book.tex"),
       .status = 1},
  });
}

/// What the library writes for the book of `pages`, files inside `dir`,
/// pictures found from `dir` and pages followed when `follow` is set: the
/// command must write the same.
std::string library_book(const temp_dir& dir,
                         const std::vector<std::string>& pages, bool follow,
                         document_options options = {}) {
  // Builds the library's book for the same pages. Each page goes in with its full path and its
  // bytes, and the output folder is set to dir. The pieces handed to latex_writer are appended in
  // order.
  options.mode = reading_mode::html5;
  std::vector<book_page> given;
  for (const std::string& name : pages) {
    given.push_back({(dir.path() / name).string(), dir.read(name)});
  }
  book_options choices;
  choices.output_folder = dir.path().string();
  if (follow) {
    // Reads a linked file's bytes. When the stream fails, it sets reason to "cannot be read" and
    // returns nothing instead.
    choices.follow = [](const std::string& name, std::string& reason) {
      std::ifstream in(name, std::ios::binary);
      std::ostringstream bytes;
      bytes << in.rdbuf();
      if (!in) reason = "cannot be read";
      return in ? std::optional<std::string>(bytes.str()) : std::nullopt;
    };
  }
  std::string latex;
  convert_book(
      std::move(given), options, choices,
      latex_writer([&latex](std::string_view piece) { latex += piece; }));
  return latex;
}

TEST(TagweaveCommandLine, BookOfAFolderOfPages) {
  // The three blocks share one folder and run in order. The third rewrites two.html, so it must
  // stay last. Each block compares the written book with the library's book built from the same
  // pages.
  temp_dir dir;
  fs::create_directories(dir.path() / "img");
  dir.write("img/a.png", testing::tiny_png());
  dir.write("index.html",
            "<title>Guide</title><p>Start <a rel=next href=one.html>here</a>, "
            "or see <a href=https://example.org/>the site</a>.</p>"
            "<p><img src=img/a.png alt=picture></p>");
  dir.write("one.html",
            "<title>One</title><p>Then <a href=two.html#s>two</a>.</p>");
  dir.write("two.html", "<h1>Two</h1><p id=s>The end.</p>");
  auto run_book = [&dir](std::vector<std::string> args) {
    args.insert(args.begin(), "--html5");
    return testing::run_program(
        {.program = TAGWEAVE_BIN, .args = args, .directory = dir.path()});
  };
  {
    // Following links from index.html reaches one.html and two.html: 3 pages, 2 links between
    // them, and 1 external link, the one to example.org.
    SCOPED_TRACE("followed, every page found");
    program_run run =
        run_book({"--book=guide.tex", "-c", "--follow", "index.html"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err,
              "tagweave: guide.tex: 3 pages, 2 links inside the book, 1 links "
              "external\n");
    document_options contents;
    contents.contents = true;
    std::string tex = dir.read("guide.tex");
    EXPECT_EQ(tex, library_book(dir, {"index.html"}, true, contents));
    EXPECT_NE(tex.find("\\twimage{img/a.png}"), std::string::npos) << tex;
    EXPECT_NE(tex.find("\\tableofcontents"), std::string::npos);
  }
  {
    // Given two.html and index.html without --follow, index.html's link to one.html leaves the
    // book. With the example.org link that makes 2 external links and none inside.
    SCOPED_TRACE("the pages given only");
    program_run run = run_book({"--book=guide.tex", "two.html", "index.html"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err,
              "tagweave: guide.tex: 2 pages, 0 links inside the book, 2 links "
              "external\n");
    EXPECT_EQ(dir.read("guide.tex"),
              library_book(dir, {"two.html", "index.html"}, false));
  }
  {
    // none.html does not exist and two.html now links to gone.html, so both are reported skipped
    // and the status is 1. The book is still written from the pages that could be read, and the
    // rewritten page brings one character the fonts lack.
    SCOPED_TRACE("a page given and a page followed that cannot be read");
    dir.write("two.html",
              "<h1>Two</h1><p id=s>The end, or <a href=gone.html>not</a>, "
              "\xE6\xBC\xA2.");
    program_run run =
        run_book({"--book=guide.tex", "--follow", "index.html", "none.html"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
              "tagweave: none.html: skipped: No such file or directory\n"
              "tagweave: gone.html: skipped: No such file or directory\n"
              "guide.tex: 1 character cannot be typeset with the document's "
              "fonts and is shown by code point.\n"
              "tagweave: guide.tex: 3 pages, 2 links inside the book, 2 links "
              "external, 1 page skipped\n");
    EXPECT_EQ(dir.read("guide.tex"), library_book(dir, {"index.html"}, true));
  }
}

// Pages named from a folder beside or below the book's: their paths are
// from the book's folder all the same, and their links are followed.
TEST(TagweaveCommandLine, BookOfPagesInAFolderAbove) {
  // Pages under site/, with a subfolder and an image, are read from two different working folders
  // below.
  temp_dir dir;
  fs::create_directories(dir.path() / "site/img");
  fs::create_directories(dir.path() / "site/sub/work");
  dir.write("site/img/a.png", testing::tiny_png());
  dir.write("site/index.html",
            "<title>Index</title><p><a href=b.html>b</a> "
            "<a href=sub/c.html#x>c</a> <img src=img/a.png alt=A>");
  dir.write("site/b.html", "<title>B</title><p>b");
  dir.write("site/sub/c.html", "<title>C</title><p id=x>c");
  {
    // Run from work/, beside site/. The page markers give paths within the site, while the image
    // path is written from the book's folder, as ../site/img/a.png.
    SCOPED_TRACE("from a folder beside the site's");
    fs::create_directories(dir.path() / "work");
    program_run run =
        testing::run_program({.program = TAGWEAVE_BIN,
                              .args = {"--html5", "--book=out.tex", "--follow",
                                       "../site/index.html"},
                              .directory = dir.path() / "work"});
    EXPECT_EQ(run.err,
              "tagweave: out.tex: 3 pages, 2 links inside the book, 0 links "
              "external\n");
    std::string tex = dir.read("work/out.tex");
    for (std::string piece :
         {"% page: index.html\n", "% page: b.html\n", "% page: sub/c.html\n",
          "\\twimage{../site/img/a.png}"}) {
      EXPECT_NE(tex.find(piece), std::string::npos) << piece;
    }
  }
  {
    // Run from site/sub/work with index.html and sub/c.html given. The link to c.html stays inside
    // the book, and the link to b.html, neither given nor followed, counts as external.
    SCOPED_TRACE("from two folders below, a page from one below");
    program_run run = testing::run_program(
        {.program = TAGWEAVE_BIN,
         .args = {"--html5", "--book=out.tex", "../../index.html", "../c.html"},
         .directory = dir.path() / "site/sub/work"});
    EXPECT_EQ(run.err,
              "tagweave: out.tex: 2 pages, 1 links inside the book, 1 links "
              "external\n");
    std::string tex = dir.read("site/sub/work/out.tex");
    EXPECT_NE(tex.find("% page: sub/c.html\n"), std::string::npos) << tex;
  }
}

}  // namespace
}  // namespace tagweave
