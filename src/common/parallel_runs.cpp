#include "common/parallel_runs.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <poll.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/clock.h"
#include "common/fatal.h"
#include "common/output_files.h"

namespace {

// The message a worker sends before it ends: a kind, then its fields.
enum MessageKind : std::uint8_t { RUN_DONE = 1, RUN_FAILED = 2 };

void put_bytes(std::string &message, const void *data, size_t size) {
    message.append(static_cast<const char *>(data), size);
}

template <typename T> void put(std::string &message, T value) {
    put_bytes(message, &value, sizeof value);
}

void put_text(std::string &message, const std::string &text) {
    put(message, (std::uint64_t)text.size());
    message += text;
}

// Reads the message back; every read checks the length, so a cut message is refused.
struct MessageReader {
    const std::string &message;
    size_t at = 0;
    bool bytes(void *data, size_t size) {
        if (message.size() - at < size) {
            return false;
        }
        memcpy(data, message.data() + at, size);
        at += size;
        return true;
    }
    template <typename T> bool get(T &value) {
        return bytes(&value, sizeof value);
    }
    bool text(std::string &out) {
        std::uint64_t size = 0;
        if (!get(size) || message.size() - at < size) {
            return false;
        }
        out.assign(message.data() + at, (size_t)size);
        at += (size_t)size;
        return true;
    }
};

// Writes the whole text to fd; false when the reader is gone.
bool write_all(int fd, const std::string &text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t written = write(fd, text.data() + done, text.size() - done);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        done += (size_t)written;
    }
    return true;
}

// What the run printed: the worker's standard output is a memory file.
std::string captured_console() {
    fflush(stdout);
    std::string text;
    const off_t size = lseek(STDOUT_FILENO, 0, SEEK_END);
    if (size > 0) {
        text.resize((size_t)size);
        size_t done = 0;
        while (done < text.size()) {
            const ssize_t got =
                pread(STDOUT_FILENO, text.data() + done, text.size() - done, (off_t)done);
            if (got <= 0) {
                break;
            }
            done += (size_t)got;
        }
        text.resize(done);
    }
    return text;
}

// The worker's pipe to the driver, for the failure path.
int workerPipe = -1;

// The end of a worker whose run failed (a consistency check, an allocation): its console lines
// go to the driver, then the worker ends with the run's status, without exit handlers.
void end_failed_worker(int status) {
    std::string message;
    put(message, RUN_FAILED);
    put(message, (std::int32_t)status);
    put_text(message, captured_console());
    write_all(workerPipe, message);
    _exit(status);
}

[[noreturn]] void
run_worker(std::int32_t run, int fd, pid_t parent, void (*perform)(std::int32_t, RunOutcome &)) {
    release_parent_outputs();
    // a driver that is killed takes its workers with it
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) {
        _exit(255);
    }
    signal(SIGPIPE, SIG_DFL);
    workerPipe = fd;
    int console = memfd_create("run console", 0);
    if (console < 0 || dup2(console, STDOUT_FILENO) < 0) {
        fprintf(stderr, "Run %d: no memory file for its console lines: %s\n", run, strerror(errno));
        _exit(255);
    }
    close(console);
    processEndHook = end_failed_worker;
    // a run that records no best leaves it so: the driver then gives it the previous run's figure
    globalTime = std::numeric_limits<double>::quiet_NaN();
    RunOutcome o;
    perform(run, o);
    std::string message;
    put(message, RUN_DONE);
    put(message, o.value);
    put(message, o.hitTime);
    put(message, o.seed);
    put(message, o.searchValue);
    put(message, o.polishSeconds);
    put(message, o.startValue);
    put_text(message, captured_console());
    put_text(message, o.trace);
    put_text(message, o.membership);
    _exit(write_all(fd, message) ? 0 : 255);
}

// A running worker: its result pipe and the pipe of its standard error, each open until the
// worker closes it (at its end).
struct Worker {
    pid_t pid;
    int fd[2]; // results, standard error; -1 once closed
    std::int32_t run;
    std::string message;
    std::string errors;
};

// Reads a finished worker's message into outcome. False when it is not a complete RUN_DONE.
bool read_outcome(const std::string &message, RunOutcome &o) {
    MessageReader in{message};
    std::uint8_t kind = 0;
    return in.get(kind) && kind == RUN_DONE && in.get(o.value) && in.get(o.hitTime) &&
           in.get(o.seed) && in.get(o.searchValue) && in.get(o.polishSeconds) &&
           in.get(o.startValue) && in.text(o.console) && in.text(o.trace) &&
           in.text(o.membership) && in.at == message.size();
}

// Stops every other worker and ends the process after worker w failed.
[[noreturn]] void fail_run(const Worker &w, int status) {
    stop_workers();
    fwrite(w.errors.data(), 1, w.errors.size(), stderr);
    if (WIFSIGNALED(status)) {
        const int number = WTERMSIG(status);
        fprintf(stderr, "Run %d ended by signal %d (%s)\n", w.run, number, strsignal(number));
        end_process(-1);
    }
    MessageReader in{w.message};
    std::uint8_t kind = 0;
    std::int32_t run_status = 0;
    std::string console;
    if (in.get(kind) && kind == RUN_FAILED && in.get(run_status) && in.text(console)) {
        fwrite(console.data(), 1, console.size(), stdout);
        end_process(run_status);
    }
    fprintf(stderr, "Run %d ended with status %d before it returned its results\n", w.run,
            WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    end_process(-1);
}

// Gives a run that recorded no best of its own the figure carried over from the run before.
void carry_hit_time(RunOutcome &o, double carried) {
    if (!std::isnan(o.hitTime)) {
        return;
    }
    o.hitTime = carried;
    char figure[64];
    snprintf(figure, sizeof figure, "globalTime=%lf", carried);
    const std::string unset = "globalTime=nan";
    for (size_t at = o.console.find(unset); at != std::string::npos;
         at = o.console.find(unset, at)) {
        o.console.replace(at, unset.size(), figure);
        at += strlen(figure);
    }
}

// Drops the memberships that can no longer be the first best: a run is the first to reach the
// best only when every run before it is worse.
void drop_needless_memberships(std::vector<std::unique_ptr<RunOutcome>> &done,
                               std::vector<std::int64_t> &values) {
    std::int64_t before = LLONG_MAX;
    for (size_t k = 0; k < done.size(); k++) {
        if (done[k] != nullptr && !done[k]->membership.empty() && before <= done[k]->value) {
            done[k]->membership = std::string();
        }
        if (values[k] < before) {
            before = values[k];
        }
    }
}

long long read_number(const char *path, bool &found) {
    found = false;
    FILE *in = path != nullptr ? fopen(path, "r") : nullptr;
    if (in == nullptr) {
        return 0;
    }
    long long value = 0;
    found = fscanf(in, "%lld", &value) == 1;
    fclose(in);
    return value;
}

} // namespace

void perform_runs_in_workers(std::int32_t count,
                             int jobs,
                             void (*perform)(std::int32_t, RunOutcome &),
                             const std::function<void(std::int32_t, RunOutcome &)> &emit) {
    // the workers are reaped here, whatever SIGCHLD's disposition was at the start
    signal(SIGCHLD, SIG_DFL);
    const pid_t parent = getpid();
    std::vector<Worker> running;
    std::vector<std::unique_ptr<RunOutcome>> done((size_t)count);
    std::vector<std::int64_t> values((size_t)count, LLONG_MAX); // of the runs back so far
    double carried = globalTime;
    std::int32_t next = 0;
    std::int32_t emitted = 0;
    while (emitted < count) {
        while ((int)running.size() < jobs && next < count) {
            int ends[2];
            int error_ends[2];
            if (pipe(ends) != 0 || pipe(error_ends) != 0) {
                fprintf(stderr, "Run %d: no pipe to a worker: %s\n", next, strerror(errno));
                end_process(-1);
            }
            // nothing buffered may be written twice, by the worker and by this process
            fflush(stdout);
            fflush(stderr);
            const pid_t pid = fork();
            if (pid < 0) {
                fprintf(stderr, "Run %d: no worker process: %s\n", next, strerror(errno));
                end_process(-1);
            }
            if (pid == 0) {
                close(ends[0]);
                close(error_ends[0]);
                for (const Worker &other : running) {
                    for (int fd : other.fd) {
                        if (fd >= 0) {
                            close(fd);
                        }
                    }
                }
                // what the run writes to stderr is the driver's to write, in run order
                dup2(error_ends[1], STDERR_FILENO);
                close(error_ends[1]);
                run_worker(next, ends[1], parent, perform);
            }
            register_worker(pid);
            close(ends[1]);
            close(error_ends[1]);
            running.push_back({pid, {ends[0], error_ends[0]}, next, std::string(), std::string()});
            next++;
        }
        std::vector<pollfd> watched;
        for (const Worker &w : running) {
            for (int fd : w.fd) {
                watched.push_back({fd, POLLIN, 0}); // a closed one (-1) is left out by poll
            }
        }
        if (poll(watched.data(), watched.size(), -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            fprintf(stderr, "poll on the workers failed: %s\n", strerror(errno));
            end_process(-1);
        }
        for (size_t k = running.size(); k-- > 0;) {
            Worker &w = running[k];
            for (int e = 0; e < 2; e++) {
                if (w.fd[e] < 0 || watched[2 * k + (size_t)e].revents == 0) {
                    continue;
                }
                char buffer[65536];
                const ssize_t got = read(w.fd[e], buffer, sizeof buffer);
                if (got > 0) {
                    (e == 0 ? w.message : w.errors).append(buffer, (size_t)got);
                } else if (got == 0 || errno != EINTR) {
                    close(w.fd[e]);
                    w.fd[e] = -1;
                }
            }
            if (w.fd[0] >= 0 || w.fd[1] >= 0) {
                continue;
            }
            // the worker closed both pipes: it has ended or is ending
            int status = 0;
            while (waitpid(w.pid, &status, 0) < 0 && errno == EINTR) {
            }
            forget_worker(w.pid);
            auto outcome = std::make_unique<RunOutcome>();
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
                !read_outcome(w.message, *outcome)) {
                fail_run(w, status);
            }
            outcome->errors = std::move(w.errors);
            values[(size_t)w.run] = outcome->value;
            done[(size_t)w.run] = std::move(outcome);
            running.erase(running.begin() + (long)k);
        }
        drop_needless_memberships(done, values);
        while (emitted < count && done[(size_t)emitted] != nullptr) {
            RunOutcome &o = *done[(size_t)emitted];
            carry_hit_time(o, carried);
            carried = o.hitTime;
            fwrite(o.errors.data(), 1, o.errors.size(), stderr);
            emit(emitted, o);
            fflush(stdout);
            done[(size_t)emitted] = nullptr;
            emitted++;
        }
    }
    globalTime = carried;
}

int available_cores_from(int affinity_cpus,
                         const char *cgroup_v2_file,
                         const char *cgroup_v1_quota_file,
                         const char *cgroup_v1_period_file) {
    long long cores = affinity_cpus > 0 ? affinity_cpus : 1;
    FILE *in = cgroup_v2_file != nullptr ? fopen(cgroup_v2_file, "r") : nullptr;
    long long quota = -1;
    long long period = 0;
    if (in != nullptr) {
        char text[32];
        if (fscanf(in, "%31s %lld", text, &period) == 2 && strcmp(text, "max") != 0) {
            char *end = nullptr;
            quota = strtoll(text, &end, 10);
            if (*end != '\0') {
                quota = -1;
            }
        }
        fclose(in);
    } else {
        bool found_quota = false;
        bool found_period = false;
        quota = read_number(cgroup_v1_quota_file, found_quota);
        period = read_number(cgroup_v1_period_file, found_period);
        if (!found_quota || !found_period) {
            quota = -1;
        }
    }
    if (quota > 0 && period > 0) {
        const long long allowed = (quota + period - 1) / period;
        cores = allowed < cores ? allowed : cores;
    }
    return (int)(cores > 0 ? cores : 1);
}

int available_cores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    const int affinity = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
    return available_cores_from(affinity, "/sys/fs/cgroup/cpu.max",
                                "/sys/fs/cgroup/cpu/cpu.cfs_quota_us",
                                "/sys/fs/cgroup/cpu/cpu.cfs_period_us");
}
