#include "common/output_files.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "common/fatal.h"

namespace {

// The temporary files not yet renamed, removed by every exit path and by the signal handler.
// The handler reads the list as it stands: an entry is complete before it is published. Only
// the process that listed them removes them (a forked child shares the list, not the files).
constexpr int MAX_TEMPORARIES = 8;
char *volatile temporaries[MAX_TEMPORARIES] = {};
volatile pid_t temporariesOwner = 0;

// The workers not yet reaped; 0 marks a free entry. The handler reads the list as it stands.
constexpr int MAX_WORKERS = 4096;
volatile pid_t workers[MAX_WORKERS] = {};

// The signals whose default action ends the process and that a user or the system sends from
// outside: each removes the temporary files first.
const int terminationSignals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGALRM,   SIGTERM,
                                  SIGUSR1, SIGUSR2, SIGXCPU, SIGVTALRM, SIGPROF};

// Removes the temporary files, then ends the process by the same signal with its default
// action (SA_RESETHAND restored it on entry; the raised signal is delivered on return).
void on_termination_signal(int signal_number) {
    const int saved = errno;
    remove_temporary_files();
    raise(signal_number);
    errno = saved;
}

void remove_temporaries_at_exit() {
    remove_temporary_files();
}

void install_cleanup() {
    static bool installed = false;
    if (installed) {
        return;
    }
    installed = true;
    temporariesOwner = getpid();
    atexit(remove_temporaries_at_exit);
    for (int signal_number : terminationSignals) {
        struct sigaction current;
        sigaction(signal_number, nullptr, &current);
        if (current.sa_handler != SIG_DFL) {
            // started with the signal ignored (nohup, a background job) or watched by a tool
            // (a profiler's SIGPROF): keep it so
            continue;
        }
        struct sigaction action;
        memset(&action, 0, sizeof action);
        action.sa_handler = on_termination_signal;
        sigemptyset(&action.sa_mask);
        for (int other : terminationSignals) {
            sigaddset(&action.sa_mask, other);
        }
        action.sa_flags = SA_RESETHAND;
        sigaction(signal_number, &action, nullptr);
    }
}

} // namespace

void register_worker(pid_t pid) {
    install_cleanup();
    for (int i = 0; i < MAX_WORKERS; i++) {
        if (workers[i] == 0) {
            workers[i] = pid;
            return;
        }
    }
}

void forget_worker(pid_t pid) {
    for (int i = 0; i < MAX_WORKERS; i++) {
        if (workers[i] == pid) {
            workers[i] = 0;
        }
    }
}

void stop_workers() {
    for (int i = 0; i < MAX_WORKERS; i++) {
        if (workers[i] != 0) {
            kill(workers[i], SIGKILL);
        }
    }
    for (int i = 0; i < MAX_WORKERS; i++) {
        const pid_t pid = workers[i];
        if (pid != 0) {
            while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
            workers[i] = 0;
        }
    }
}

void release_parent_outputs() {
    forget_temporary_files(); // the parent's: its own to remove
    for (int i = 0; i < MAX_WORKERS; i++) {
        workers[i] = 0;
    }
    for (int signal_number : terminationSignals) {
        struct sigaction current;
        sigaction(signal_number, nullptr, &current);
        if (current.sa_handler == on_termination_signal) {
            signal(signal_number, SIG_DFL);
        }
    }
    sigset_t set;
    sigemptyset(&set);
    for (int signal_number : terminationSignals) {
        sigaddset(&set, signal_number);
    }
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

namespace {

int register_temporary(const std::string &path) {
    for (int i = 0; i < MAX_TEMPORARIES; i++) {
        if (temporaries[i] == nullptr) {
            temporaries[i] = strdup(path.c_str());
            return temporaries[i] != nullptr ? i : -1;
        }
    }
    return -1;
}

void free_temporary(int slot) {
    if (slot >= 0) {
        char *path = temporaries[slot];
        temporaries[slot] = nullptr;
        free(path);
    }
}

std::string directory_of(const std::string &path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string base_of(const std::string &path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Follows the symbolic links of path to the file they name (which need not exist). False for
// a link that cannot be read or a chain longer than the system would follow.
bool resolve_links(const std::string &path, std::string &resolved) {
    std::string current = path;
    std::vector<char> buffer(4096);
    for (int hops = 0; hops < 40; hops++) {
        struct stat info;
        if (lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            resolved = current;
            return true;
        }
        ssize_t length = readlink(current.c_str(), buffer.data(), buffer.size());
        if (length <= 0 || (size_t)length >= buffer.size()) {
            return false;
        }
        std::string link(buffer.data(), (size_t)length);
        current = link[0] == '/' ? link : directory_of(current) + "/" + link;
    }
    return false;
}

// Opens path for writing without waiting for a FIFO's reader, then lets its writes wait as
// usual. flags are added to O_WRONLY | O_NONBLOCK | O_CLOEXEC. Returns the descriptor or -1.
int open_without_waiting(const char *path, int flags, mode_t mode = 0) {
    const int fd = open(path, O_WRONLY | O_NONBLOCK | O_CLOEXEC | flags, mode);
    if (fd >= 0) {
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    }
    return fd;
}

bool is_regular(int fd) {
    struct stat info;
    return fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
}

// Whether the directory of path (its links followed) exists and a file can be created there.
bool directory_writable(const char *path) {
    std::string resolved;
    if (!resolve_links(path, resolved)) {
        return false;
    }
    const std::string directory = directory_of(resolved);
    struct stat info;
    return stat(directory.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
           access(directory.c_str(), W_OK | X_OK) == 0;
}

// The name of the temporary file beside a target named base: ".<base>.<pid>.tmp" where that fits
// the file-name limit, else ".<base shortened>.<pid>.<k>.tmp", k counting such names in this
// process, so that two long targets that share their first bytes get two temporary files.
std::string temporary_name(const std::string &base) {
    const std::string pid = std::to_string(getpid());
    std::string name = "." + base + "." + pid + ".tmp";
    if (name.size() <= NAME_MAX) {
        return name;
    }
    static unsigned long long shortened = 0;
    const std::string tail = "." + pid + "." + std::to_string(shortened++) + ".tmp";
    return "." + base.substr(0, NAME_MAX - 1 - tail.size()) + tail;
}

} // namespace

void prepare_outputs() {
    open_closed_standard_streams();
    signal(SIGPIPE, SIG_IGN);
    signal(SIGXFSZ, SIG_IGN);
    install_cleanup();
}

void remove_temporary_files() {
    if (getpid() != temporariesOwner) {
        return;
    }
    stop_workers(); // none may write on once the experiment ends
    for (int i = 0; i < MAX_TEMPORARIES; i++) {
        char *path = temporaries[i];
        if (path != nullptr) {
            unlink(path);
        }
    }
}

void forget_temporary_files() {
    for (int i = 0; i < MAX_TEMPORARIES; i++) {
        free_temporary(i);
    }
    temporariesOwner = getpid();
}

void open_output(OutputFile &out, const std::string &target) {
    install_cleanup();
    out.file = nullptr;
    out.target = target;
    out.temporary.clear();
    out.slot = -1;
    if (!resolve_links(target, out.resolved)) {
        fatal_output_open(target.c_str());
    }
    struct stat info;
    if (stat(out.resolved.c_str(), &info) == 0) {
        // what fopen with mode "w" would refuse, refused without truncating anything
        if (S_ISDIR(info.st_mode) || access(out.resolved.c_str(), W_OK) != 0) {
            fatal_output_open(target.c_str());
        }
        if (!S_ISREG(info.st_mode)) {
            // a device or a FIFO: written in place
            const int fd = open_without_waiting(out.resolved.c_str(), 0);
            if (fd >= 0 && is_regular(fd)) {
                close(fd); // replaced by a regular file meanwhile: rewritten whole below
            } else {
                out.file = fd >= 0 ? fdopen(fd, "w") : nullptr;
                if (out.file == nullptr) {
                    if (fd >= 0) {
                        close(fd);
                    }
                    fatal_output_open(target.c_str());
                }
                return;
            }
        }
    }
    const std::string base = base_of(out.resolved);
    if (base.empty()) {
        fatal_output_open(target.c_str());
    }
    out.temporary = directory_of(out.resolved) + "/" + temporary_name(base);
    out.slot = register_temporary(out.temporary);
    if (out.slot < 0) {
        fatal_output_open(target.c_str());
    }
    unlink(out.temporary.c_str()); // left by an earlier process that had the same id
    int fd = open(out.temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
        out.file = fdopen(fd, "w");
        if (out.file == nullptr) {
            close(fd);
        }
    }
    if (out.file == nullptr) {
        fatal_output_open(target.c_str()); // the exit removes the temporary file
    }
}

bool names_same_file(const std::string &a, const std::string &b) {
    std::string first, second;
    if (!resolve_links(a, first) || !resolve_links(b, second)) {
        return false; // a link that cannot be followed is refused when it is opened
    }
    struct stat x, y;
    const bool first_exists = stat(first.c_str(), &x) == 0;
    const bool second_exists = stat(second.c_str(), &y) == 0;
    if (first_exists && second_exists) {
        return x.st_dev == y.st_dev && x.st_ino == y.st_ino;
    }
    if (first_exists != second_exists) {
        return false;
    }
    // both absent: the same name in the same directory
    auto canonical = [](const std::string &file) {
        char *directory = realpath(directory_of(file).c_str(), nullptr);
        const std::string name =
            (directory != nullptr ? std::string(directory) : directory_of(file)) + "/" +
            base_of(file);
        free(directory);
        return name;
    };
    return canonical(first) == canonical(second);
}

bool is_other_than_regular(const std::string &path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode);
}

bool written_in_place(const OutputFile &out) {
    return out.temporary.empty();
}

void commit_output(OutputFile &out) {
    bool failed = fflush(out.file) != 0 || ferror(out.file) != 0;
    if (!failed && !out.temporary.empty() && fsync(fileno(out.file)) != 0) {
        failed = true;
    }
    if (fclose(out.file) != 0) {
        failed = true;
    }
    out.file = nullptr;
    if (!failed && !out.temporary.empty() &&
        rename(out.temporary.c_str(), out.resolved.c_str()) != 0) {
        failed = true;
    }
    if (failed) {
        fatal_output_write(out.target.c_str()); // the exit removes the temporary file
    }
    free_temporary(out.slot);
    out.slot = -1;
}

void discard_output(OutputFile &out) {
    fclose(out.file);
    out.file = nullptr;
    if (!out.temporary.empty()) {
        unlink(out.temporary.c_str());
    }
    free_temporary(out.slot);
    out.slot = -1;
}

int open_append(const char *path) {
    const int fd = open_without_waiting(path, O_APPEND | O_CREAT, 0666);
    if (fd < 0) {
        fatal_output_open(path);
    }
    return fd;
}

int check_append(const char *path) {
    const int fd = open_without_waiting(path, O_APPEND);
    if (fd >= 0) {
        if (!is_regular(fd)) {
            return fd;
        }
        close(fd);
        return -1;
    }
    if (errno == ENOENT && directory_writable(path)) {
        return -1;
    }
    fatal_output_open(path);
}

namespace {

// One file behind one or more appended entries (two paths may name the same file).
struct HeldFile {
    dev_t device;
    ino_t inode;
    int fd;
    off_t size; // before this experiment's writes
    bool regular;
};

bool same_file(const HeldFile &a, const HeldFile &b) {
    return a.device == b.device && a.inode == b.inode;
}

void cut_back_and_release(std::vector<HeldFile> &held, bool cut_back) {
    for (HeldFile &h : held) {
        if (cut_back && h.regular) {
            while (ftruncate(h.fd, h.size) != 0 && errno == EINTR) {
            }
        }
        flock(h.fd, LOCK_UN);
    }
}

// Takes an exclusive flock of fd, waiting at most LOCK_WAIT_STEPS steps of LOCK_WAIT_STEP_MS
// (counted, so that no clock is read). True once it is held, or when the file system has no
// such locks (the single O_APPEND write still keeps lines whole); false when another process
// kept it for the whole bound.
bool lock_within_bound(int fd) {
    for (int step = 0;; step++) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
            return true;
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno != EWOULDBLOCK || step >= LOCK_WAIT_STEPS) {
            return errno != EWOULDBLOCK;
        }
        struct timespec pause = {0, LOCK_WAIT_STEP_MS * 1000000L};
        nanosleep(&pause, nullptr);
    }
}

} // namespace

bool commit_output_unless(OutputFile &out,
                          const std::function<bool(const std::string &target)> &keep_existing) {
    const std::string directory = directory_of(out.resolved);
    const int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 || !lock_within_bound(fd)) {
        if (fd >= 0) {
            close(fd);
        }
        fatal_output_write(out.target.c_str()); // the exit removes the temporary file
    }
    const bool keep = keep_existing(out.target);
    if (keep) {
        discard_output(out);
    } else {
        commit_output(out); // a failure ends the process, which releases the lock
    }
    flock(fd, LOCK_UN);
    close(fd);
    return !keep;
}

void append_to_streams(std::vector<AppendedOutput> &entries) {
    size_t kept = 0;
    for (size_t i = 0; i < entries.size(); i++) {
        AppendedOutput &e = entries[i];
        if (e.fd < 0 || is_regular(e.fd)) {
            if (kept != i) {
                entries[kept] = std::move(e);
            }
            kept++;
            continue;
        }
        // the signals are not held: a lock that is kept, or a reader that does not read, leaves
        // the program waiting where a termination signal still ends it
        while (flock(e.fd, LOCK_EX) != 0 && errno == EINTR) {
        }
        const ssize_t written = e.text.empty() ? 0 : write(e.fd, e.text.data(), e.text.size());
        flock(e.fd, LOCK_UN);
        if (written < 0 || (size_t)written != e.text.size()) {
            fatal_output_write(e.path);
        }
        close(e.fd);
    }
    entries.resize(kept);
}

void append_all_or_nothing(std::vector<AppendedOutput> &entries) {
    for (AppendedOutput &e : entries) {
        if (e.fd < 0) {
            // without waiting, also for a target that is no longer a regular file: its writes
            // then fail at once instead of waiting while the signals are held
            e.fd = open(e.path, O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
            if (e.fd < 0) {
                fatal_output_open(e.path);
            }
        }
    }
    std::vector<HeldFile> held;
    for (const AppendedOutput &e : entries) {
        struct stat info;
        if (fstat(e.fd, &info) != 0) {
            fatal_output_write(e.path);
        }
        HeldFile h = {info.st_dev, info.st_ino, e.fd, 0, S_ISREG(info.st_mode)};
        bool known = false;
        for (const HeldFile &other : held) {
            known = known || same_file(other, h);
        }
        if (!known) {
            held.push_back(h);
        }
    }
    std::sort(held.begin(), held.end(), [](const HeldFile &a, const HeldFile &b) {
        return a.device != b.device ? a.device < b.device : a.inode < b.inode;
    });
    for (size_t k = 0; k < held.size(); k++) {
        if (!lock_within_bound(held[k].fd)) {
            std::vector<HeldFile> locked(held.begin(), held.begin() + (long)k);
            cut_back_and_release(locked, false);
            for (const AppendedOutput &e : entries) {
                if (e.fd == held[k].fd) {
                    fatal_output_write(e.path);
                }
            }
        }
        struct stat info;
        held[k].size = fstat(held[k].fd, &info) == 0 ? info.st_size : 0;
    }
    for (const AppendedOutput &e : entries) {
        const std::string &text = e.text;
        if (text.empty()) {
            continue;
        }
        ssize_t written = write(e.fd, text.data(), text.size());
        if (written < 0 || (size_t)written != text.size()) {
            cut_back_and_release(held, true);
            fatal_output_write(e.path);
        }
    }
    cut_back_and_release(held, false);
    for (const AppendedOutput &e : entries) {
        close(e.fd);
    }
}

void hold_termination_signals() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal_number : terminationSignals) {
        sigaddset(&set, signal_number);
    }
    sigprocmask(SIG_BLOCK, &set, nullptr);
    bound_console_waits();
}
