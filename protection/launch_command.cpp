/*
 * Works out what a command line would start, without running it: a program, a Flatpak application,
 * a snap, or just a launcher whose real target stays unknown. A desktop entry is reduced to a
 * command line, the line to words, and resolveCommand peels the wrappers off those words. An env
 * wrapper is removed and the loop goes round again, while a shell script is resolved by a nested
 * call. Flatpak and snap commands are read for the application they name. When a wrapper cannot be
 * seen through, the wrapper itself is the answer.
 */
#include "protection/launch_command.hpp"

#include <glib.h>

#include <algorithm>
#include <array>

namespace morvela {

namespace {

// Limits the turns of the loop in resolveCommand. Each env in front of a command uses one, so
// seven can be removed and the program still resolved on the eighth turn; with eight the result is
// an empty target.
constexpr int kMaxUnwrapping = 8;

std::string baseName(std::string_view path) {
    const auto slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// Lists the shells whose "-c" script is looked into. Others, such as csh and tcsh, appear only in
// isLauncherName and are reported as launchers without their script being read.
bool isShell(std::string_view file) {
    constexpr std::array shells = {"sh", "bash", "dash", "zsh", "ksh", "mksh", "fish"};
    return std::find(shells.begin(), shells.end(), file) != shells.end();
}

// Splits by shell quoting rules and removes the quotes, but expands nothing: variables, operators
// and substitutions stay as text in the words. Unbalanced quotes or a line without words give
// nothing.
std::optional<std::vector<std::string>> splitWords(const std::string& line) {
    gint argc = 0;
    gchar** argv = nullptr;
    if (!g_shell_parse_argv(line.c_str(), &argc, &argv, nullptr)) return std::nullopt;
    std::vector<std::string> out(argv, argv + argc);
    g_strfreev(argv);
    return out;
}

// "NAME=value": an environment assignment, as env and shells take them before a command.
bool isAssignment(std::string_view word) {
    // The name must be non-empty and made of letters, digits and underscores, so "A=1" is an
    // assignment while "=1" and "--opt=1" are not.
    const auto eq = word.find('=');
    if (eq == std::string_view::npos || eq == 0) return false;
    return std::all_of(word.begin(), word.begin() + static_cast<std::ptrdiff_t>(eq), [](char c) {
        return c == '_' || g_ascii_isalnum(c);
    });
}

// The command env runs: after its options and assignments ("env -u X A=1 prog args").
std::vector<std::string> afterEnv(std::vector<std::string> argv) {
    std::size_t i = 1;
    while (i < argv.size()) {
        const std::string& a = argv[i];
        if (a == "--") {
            ++i;
            break;
        }
        if (a == "-S" || a.starts_with("--split-string=") || (a.starts_with("-S") && a.size() > 2)) {
            // The string is split into the command and its first arguments.
            std::string joined;
            std::size_t next = i + 1;
            if (a == "-S") {
                // An empty result tells resolveCommand that no command was found, and it then
                // reports env itself.
                if (next >= argv.size()) return {};
                joined = argv[next++];
            } else {
                // The string may be joined to its option: "-Sprog" is cut after two characters,
                // "--split-string=prog" after the equals sign.
                joined = a.starts_with("-S") ? a.substr(2) : a.substr(a.find('=') + 1);
            }
            auto words = splitWords(joined);
            if (!words) return {};
            words->insert(words->end(), argv.begin() + static_cast<std::ptrdiff_t>(next),
                          argv.end());
            // The split string may begin with options or assignments of its own, so the list goes
            // through this function again, which skips its first word. For "env -S 'A=1 python3
            // -u' x.py" the second pass sees "env A=1 python3 -u x.py" and returns "python3 -u
            // x.py".
            words->insert(words->begin(), "env");
            return afterEnv(std::move(*words));
        }
        // These options take the next word as their value. Skipping only the option would leave
        // the value to be taken for the command.
        if (a == "-u" || a == "-C" || a == "--unset" || a == "--chdir") {
            i += 2;
            continue;
        }
        if (a.starts_with("-") || isAssignment(a)) {
            ++i;
            continue;
        }
        break;
    }
    // The step of two above can pass the end, as with "env -u" and no name; the limit turns that
    // into an empty command.
    return std::vector<std::string>(argv.begin() + static_cast<std::ptrdiff_t>(std::min(i, argv.size())),
                                    argv.end());
}

// The script of "sh -c SCRIPT", "bash -lc SCRIPT", ...; nothing when the shell runs a file.
std::optional<std::string> shellScript(const std::vector<std::string>& argv) {
    bool command = false;
    for (std::size_t i = 1; i < argv.size(); ++i) {
        const std::string& a = argv[i];
        if (a == "--" || a == "-") return std::nullopt;
        // The next word is the name of a shell option. In "bash -o pipefail -c SCRIPT" it would
        // otherwise look like a script file and end the search.
        if (a == "-o" || a == "+o") {
            ++i;
            continue;
        }
        // Long options are passed over before the search for the letter c, so "--norc" is not
        // mistaken for "-c".
        if (a.starts_with("--")) continue;
        if (a.starts_with("-") || a.starts_with("+")) {
            if (a[0] == '-' && a.find('c') != std::string::npos) command = true;
            continue;
        }
        // The script is the first word that is not an option once "-c" has been seen, whether or
        // not it follows directly; without "-c" that word is a file to run.
        if (command) return a;
        return std::nullopt;
    }
    return std::nullopt;
}

// Knows an operator only when it stands as a word of its own. splitWords does not separate "a;b",
// which stays one word.
bool isOperator(std::string_view word) {
    return word == ";" || word == "&&" || word == "||" || word == "|" || word == "&";
}

// The command a shell script ends up running: what follows its "exec", or the script itself
// when it is one plain command. Nothing when that cannot be told without running it.
std::optional<std::vector<std::string>> scriptCommand(const std::string& script) {
    auto words = splitWords(script);
    if (!words || words->empty()) return std::nullopt;
    std::vector<std::string> command;
    // Searching from the back finds the last "exec", so in "cd /opt && exec ./app" the words
    // before it are ignored.
    const auto exec = std::find(words->rbegin(), words->rend(), "exec");
    if (exec != words->rend()) {
        auto it = exec.base();  // the word after "exec"
        while (it != words->end() && it->starts_with("-")) {
            if (*it == "-a") ++it;  // "exec -a NAME": NAME is argv[0], not the program
            // The check is needed because "-a" may have been the last word. For "exec -a NAME
            // prog" the two steps pass "-a" and NAME and stop at "prog".
            if (it != words->end()) ++it;
        }
        for (; it != words->end() && !isOperator(*it); ++it) {
            std::string w = *it;
            // A semicolon stuck to a word ends the command as well: "exec app --x; echo done"
            // gives "app --x".
            const bool last = !w.empty() && w.back() == ';';
            if (last) w.pop_back();
            if (!w.empty()) command.push_back(std::move(w));
            if (last) break;
        }
    } else {
        // Without exec only one plain command is followed; lists, pipes, redirections and
        // substitutions leave the shell as the process.
        for (const auto& w : *words) {
            // The quotes are already gone here, so a quoted "a&b" also counts as an operator and
            // leaves the shell as the answer.
            if (w.find_first_of(";&|<>`$()\n") != std::string::npos) return std::nullopt;
        }
        command = *words;
    }
    while (!command.empty() && isAssignment(command.front())) command.erase(command.begin());
    // A program named by a variable or substitution cannot be known in advance. After "exec",
    // later arguments may still contain them, since only the first word decides what runs.
    if (command.empty() || command.front().find_first_of("$`") != std::string::npos)
        return std::nullopt;
    return command;
}

bool isApplicationId(std::string_view id) {
    // The dot count comes first and turns away an empty id, so front() and back() are reached only
    // when there are characters to read.
    if (std::count(id.begin(), id.end(), '.') < 2 || id.front() == '.' || id.back() == '.')
        return false;
    return std::all_of(id.begin(), id.end(),
                       [](char c) { return g_ascii_isalnum(c) || c == '.' || c == '_' || c == '-'; });
}

// The test for emptiness is needed because all_of is true for an empty name, as left by the bare
// path "/snap/bin/".
bool isSnapName(std::string_view name) {
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return g_ascii_islower(c) || g_ascii_isdigit(c) || c == '-';
    });
}

// "flatpak [global options] run [options] APP[/ARCH/BRANCH] [args]": APP.
std::optional<std::string> flatpakRunApplication(const std::vector<std::string>& argv) {
    // The options of "flatpak run" that may take their value as the next word.
    constexpr std::array withValue = {
        "--arch", "--branch", "--command", "--cwd", "--runtime", "--runtime-version", "--commit",
        "--runtime-commit", "--env", "--unset-env", "--filesystem", "--nofilesystem", "--socket",
        "--nosocket", "--device", "--nodevice", "--share", "--unshare", "--allow", "--disallow",
        "--talk-name", "--no-talk-name", "--own-name", "--system-talk-name",
        "--system-no-talk-name", "--system-own-name", "--add-policy", "--remove-policy",
        "--persist", "--app-path", "--usr-path", "--installation", "--env-fd", "--instance-id-fd",
        "--parent-pid"};
    std::size_t i = 1;
    while (i < argv.size() && argv[i].starts_with("-")) ++i;
    if (i >= argv.size() || argv[i] != "run") return std::nullopt;
    for (++i; i < argv.size(); ++i) {
        const std::string& a = argv[i];
        if (a == "--") {
            ++i;
            break;
        }
        if (!a.starts_with("-")) break;
        // A value joined by "=" is part of the same word, so "--branch=stable" takes one step and
        // "--branch stable" two. Without the second step "stable" would be read as the
        // application.
        if (a.find('=') == std::string::npos &&
            std::find(withValue.begin(), withValue.end(), a) != withValue.end()) {
            ++i;
        }
    }
    if (i >= argv.size()) return std::nullopt;
    // Cuts off the architecture and branch: "org.kde.krfb/x86_64/stable" becomes "org.kde.krfb".
    // Without a slash the whole word is kept.
    std::string app = argv[i].substr(0, argv[i].find('/'));
    if (!isApplicationId(app)) return std::nullopt;
    return app;
}

// "/snap/bin/NAME" or "/snap/bin/NAME.APP": NAME.
std::optional<std::string> snapOfLauncherPath(std::string_view path) {
    constexpr std::string_view prefix = "/snap/bin/";
    if (!path.starts_with(prefix)) return std::nullopt;
    std::string name(path.substr(prefix.size()));
    name = name.substr(0, name.find('.'));
    if (!isSnapName(name)) return std::nullopt;
    return name;
}

// "snap run [options] NAME[.APP]": NAME.
std::optional<std::string> snapRunName(const std::vector<std::string>& argv) {
    std::size_t i = 1;
    if (i >= argv.size() || argv[i] != "run") return std::nullopt;
    for (++i; i < argv.size() && argv[i].starts_with("-"); ++i) {
    }
    if (i >= argv.size()) return std::nullopt;
    std::string name = argv[i].substr(0, argv[i].find('.'));
    if (!isSnapName(name)) return std::nullopt;
    return name;
}

}  // namespace

// Expects a file name without its directory. A launcher tells nothing about the application it
// starts, so resolveCommand must not report it as a program.
bool isLauncherName(std::string_view fileName) {
    constexpr std::array launchers = {
        "sh", "bash", "dash", "zsh", "ksh", "mksh", "fish", "csh", "tcsh", "busybox", "env",
        "python", "python2", "python3", "pypy", "pypy3", "perl", "ruby", "node", "nodejs", "java",
        "lua", "php", "tclsh", "wish", "mono", "dotnet", "electron", "wine", "wine64", "flatpak",
        "snap", "xdg-open", "gio", "gtk-launch", "gtk4-launch", "kde-open", "kde-open5",
        "kioclient", "kioclient5", "exo-open", "gnome-open", "sudo", "pkexec", "doas", "nohup",
        "setsid", "nice", "ionice", "taskset", "timeout", "systemd-run", "firejail", "bwrap",
        "dbus-launch", "dbus-run-session"};
    if (std::find(launchers.begin(), launchers.end(), fileName) != launchers.end()) return true;
    // Versioned interpreters: python3.11, perl5.36.0, ruby3.1, lua5.4, php8.2, node18.
    for (std::string_view stem : {"python", "perl", "ruby", "lua", "php", "node", "pypy"}) {
        // A bare stem has been answered by the list above, so only names with something after the
        // stem go on. "python3.11" leaves "3.11" and is a launcher; "perltidy" leaves "tidy" and
        // is not.
        if (!fileName.starts_with(stem) || fileName.size() == stem.size()) continue;
        const std::string_view rest = fileName.substr(stem.size());
        if (std::all_of(rest.begin(), rest.end(), [](char c) { return g_ascii_isdigit(c) || c == '.'; }))
            return true;
    }
    return false;
}

LaunchTarget resolveCommand(std::vector<std::string> argv) {
    using Kind = LaunchTarget::Kind;
    for (int depth = 0; depth < kMaxUnwrapping; ++depth) {
        if (argv.empty() || argv.front().empty()) return {};
        std::string program = argv.front();
        // Tested before the file name, because a snap may share its name with a launcher:
        // "/snap/bin/node" is the snap "node", not the interpreter.
        if (auto snap = snapOfLauncherPath(program)) return {Kind::snap, *snap};
        const std::string file = baseName(program);
        if (file == "env") {
            auto command = afterEnv(std::move(argv));
            if (command.empty()) return {Kind::launcher, file};
            argv = std::move(command);
            continue;
        }
        if (isShell(file)) {
            auto script = shellScript(argv);
            auto command = script ? scriptCommand(*script) : std::nullopt;
            if (!command) return {Kind::launcher, file};
            // What the script runs decides; a script that leads nowhere leaves the shell.
            LaunchTarget inner = resolveCommand(std::move(*command));
            if (inner.kind == Kind::none) return {Kind::launcher, file};
            return inner;
        }
        if (file == "flatpak") {
            if (auto app = flatpakRunApplication(argv)) return {Kind::flatpak, *app};
            return {Kind::launcher, file};
        }
        if (file == "snap") {
            if (auto name = snapRunName(argv)) return {Kind::snap, *name};
            return {Kind::launcher, file};
        }
        // Reached only after the wrappers with rules of their own, so this covers the launchers
        // whose arguments are not examined.
        if (isLauncherName(file)) return {Kind::launcher, file};
        if (program.find('/') == std::string::npos) {
            // A bare name is looked up so that the full path is reported and a snap can be
            // recognised: "slack" found as "/snap/bin/slack" is the snap "slack". A name that is
            // not found is reported as written.
            if (gchar* found = g_find_program_in_path(program.c_str())) {
                program = found;
                g_free(found);
                if (auto snap = snapOfLauncherPath(program)) return {Kind::snap, *snap};
            }
        }
        return {Kind::program, program};
    }
    return {};
}

LaunchTarget resolveCommandLine(const std::string& line) {
    auto words = splitWords(line);
    if (!words) return {};
    return resolveCommand(std::move(*words));
}

// Gives an empty target when the file cannot be loaded or neither key holds a command.
LaunchTarget resolveDesktopEntry(const std::string& path) {
    GKeyFile* file = g_key_file_new();
    LaunchTarget target;
    if (g_key_file_load_from_file(file, path.c_str(), G_KEY_FILE_NONE, nullptr)) {
        const char* group = G_KEY_FILE_DESKTOP_GROUP;
        // Exec is tried first; TryExec is read only when Exec is absent or blank. The first key
        // with text decides, even if its command resolves to nothing.
        for (const char* key : {G_KEY_FILE_DESKTOP_KEY_EXEC, G_KEY_FILE_DESKTOP_KEY_TRY_EXEC}) {
            gchar* value = g_key_file_get_string(file, group, key, nullptr);
            if (!value) continue;
            // The copy lets the GLib string be freed at once, ahead of the ways out of this turn
            // of the loop.
            const std::string line = value;
            g_free(value);
            if (line.find_first_not_of(" \t") == std::string::npos) continue;
            target = resolveCommandLine(line);
            break;
        }
    }
    g_key_file_free(file);
    return target;
}

}  // namespace morvela
