/* Runs a program on this process's terminal and measures it as the kernel
 * sees it: from just before it starts to its end, its CPU (user and system)
 * and its peak resident memory (wait4's maxrss). Being small, this
 * spawner's own copy, which maxrss counts until the exec, is less than any
 * program measured; a copy of the bench's Python would not be.
 *
 *   spawn_measure PROGRAM [ARGUMENT...]
 *
 * The program gets this process's standard input and output as its
 * controlling terminal (a session of its own), its standard error goes to
 * /dev/null. Prints to standard error, once it ended:
 *
 *   status=... time_ms=... cpu_ms=... peak_kb=...
 */
#include <fcntl.h>
#include <stdio.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double now_ms(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

int main(int argc, char **argv)
{
    if (argc < 2) {
        fputs("usage: spawn_measure PROGRAM [ARGUMENT...]\n", stderr);
        return 2;
    }
    int report = dup(STDERR_FILENO);
    double started = now_ms();
    pid_t child = fork();
    if (child == 0) {
        int nothing = open("/dev/null", O_WRONLY);
        setsid();
        ioctl(STDIN_FILENO, TIOCSCTTY, 0);
        dup2(nothing, STDERR_FILENO);
        close(report);
        execvp(argv[1], argv + 1);
        _exit(127);
    }
    if (child < 0)
        return 1;
    int status = 0;
    struct rusage usage;
    if (wait4(child, &status, 0, &usage) != child)
        return 1;
    double ended = now_ms();
    dprintf(report, "status=%d time_ms=%.3f cpu_ms=%.3f peak_kb=%ld\n",
            WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), ended - started,
            (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3,
            usage.ru_maxrss);
    return 0;
}
