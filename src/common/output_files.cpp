#include "common/output_files.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "common/fatal.h"

namespace {

// The temporary files not yet renamed, removed by every exit path and by the signal handler.
// The handler reads the list as it stands: an entry is complete before it is published.
constexpr int MAX_TEMPORARIES = 8;
char *volatile temporaries[MAX_TEMPORARIES] = {};
const int terminationSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The workers not yet reaped; 0 marks a free entry. The handler reads the list as it stands.
constexpr int MAX_WORKERS = 4096;
volatile pid_t workers[MAX_WORKERS] = {};

void remove_temporaries() {
    stop_workers();
    for (int i = 0; i < MAX_TEMPORARIES; i++) {
        char *path = temporaries[i];
        if (path != nullptr) {
            unlink(path);
        }
    }
}

// Removes the temporary files, then ends the process by the same signal with its default
// action (SA_RESETHAND restored it on entry; the raised signal is delivered on return).
void on_termination_signal(int signal_number) {
    const int saved = errno;
    remove_temporaries();
    raise(signal_number);
    errno = saved;
}

void install_cleanup() {
    static bool installed = false;
    if (installed) {
        return;
    }
    installed = true;
    atexit(remove_temporaries);
    for (int signal_number : terminationSignals) {
        struct sigaction current;
        sigaction(signal_number, nullptr, &current);
        if (current.sa_handler == SIG_IGN) {
            continue; // started with the signal ignored (nohup, a background job): keep it so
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
    for (int i = 0; i < MAX_TEMPORARIES; i++) {
        temporaries[i] = nullptr; // the parent's copies: its own to remove
    }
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

} // namespace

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
            out.file = fopen(target.c_str(), "w"); // a device or a FIFO: written in place
            if (out.file == nullptr) {
                fatal_output_open(target.c_str());
            }
            return;
        }
    }
    const std::string base = base_of(out.resolved);
    if (base.empty()) {
        fatal_output_open(target.c_str());
    }
    out.temporary =
        directory_of(out.resolved) + "/." + base + "." + std::to_string(getpid()) + ".tmp";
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
    int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        fatal_output_open(path);
    }
    return fd;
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

} // namespace

void append_all_or_nothing(AppendedOutput *entries, int count) {
    std::vector<HeldFile> held;
    for (int i = 0; i < count; i++) {
        struct stat info;
        if (fstat(entries[i].fd, &info) != 0) {
            fatal_output_write(entries[i].path);
        }
        HeldFile h = {info.st_dev, info.st_ino, entries[i].fd, 0, S_ISREG(info.st_mode)};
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
    for (HeldFile &h : held) {
        // without lock support the single O_APPEND write still keeps lines whole
        while (flock(h.fd, LOCK_EX) != 0 && errno == EINTR) {
        }
        struct stat info;
        h.size = fstat(h.fd, &info) == 0 ? info.st_size : 0;
    }
    for (int i = 0; i < count; i++) {
        const std::string &text = entries[i].text;
        if (text.empty()) {
            continue;
        }
        ssize_t written = write(entries[i].fd, text.data(), text.size());
        if (written < 0 || (size_t)written != text.size()) {
            cut_back_and_release(held, true);
            fatal_output_write(entries[i].path);
        }
    }
    cut_back_and_release(held, false);
    for (int i = 0; i < count; i++) {
        close(entries[i].fd);
    }
}

void hold_termination_signals() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal_number : terminationSignals) {
        sigaddset(&set, signal_number);
    }
    sigprocmask(SIG_BLOCK, &set, nullptr);
}
