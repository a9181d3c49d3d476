/*
 * Prepares an environment for a program on a given display and ties the life of the spawned
 * process to an object. A positive pid_ means there is a child to kill and reap; any failure to
 * spawn leaves it at -1.
 */
#include "spawned_program.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

extern char** environ;

std::vector<std::string> display_environment(const XDisplay& display) {
    static const char* const dropped[] = {
        "DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM=", "TOKEN=", "HOST="};
    std::vector<std::string> out;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        bool keep = true;
        // The equals sign belongs to the prefix, so HOST= drops that variable but keeps HOSTNAME.
        for (const char* prefix : dropped) {
            keep = keep && std::strncmp(*entry, prefix, std::strlen(prefix)) != 0;
        }
        if (keep) {
            out.emplace_back(*entry);
        }
    }
    // Added after the filtering, so the inherited values cannot compete with these.
    out.push_back("DISPLAY=" + display.name());
    out.emplace_back("QT_QPA_PLATFORM=xcb");
    return out;
}

SpawnedProgram::SpawnedProgram(const std::string& program,
                               const std::vector<std::string>& environment,
                               const std::filesystem::path& directory) {
    // The array borrows the strings of environment, which only have to last until posix_spawn
    // returns, and it must end in a null pointer.
    std::vector<char*> env;
    for (const std::string& entry : environment) {
        env.push_back(const_cast<char*>(entry.c_str()));
    }
    env.push_back(nullptr);
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The file actions take effect in the child alone, so this process keeps its own directory and
    // output.
    posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, env.data()) != 0) {
        pid_ = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
}

SpawnedProgram::~SpawnedProgram() {
    // The guard matters beyond skipping useless work: kill with a pid of -1 would signal every
    // process this user may signal.
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        // Waiting collects the exit status, without which the killed child would remain as a
        // zombie.
        waitpid(pid_, nullptr, 0);
    }
}
