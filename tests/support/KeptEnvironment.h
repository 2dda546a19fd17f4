#pragma once
// The process's environment as it was when this was made, put back when it goes: a variable set
// or changed meanwhile gets its old value again, one unset comes back, and one that was not there
// goes. A test that changes the environment, itself or through a helper, keeps one for as long as
// its changes may last, so the cases after it, and the processes they start, find the
// environment it found. Header-only, so test programs that do not link the harness can use it.
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>

extern "C" char** environ;

namespace testsupport {

class KeptEnvironment {
public:
    KeptEnvironment() : m_kept(current()) {}
    ~KeptEnvironment() {
        for (const auto& [name, value] : current())
            if (!m_kept.contains(name)) unsetenv(name.c_str());
        for (const auto& [name, value] : m_kept) {
            const char* now = std::getenv(name.c_str());
            if (!now || value != now) setenv(name.c_str(), value.c_str(), 1);
        }
    }
    KeptEnvironment(const KeptEnvironment&) = delete;
    KeptEnvironment& operator=(const KeptEnvironment&) = delete;

private:
    static std::map<std::string, std::string> current() {
        std::map<std::string, std::string> variables;
        for (char** entry = environ; entry && *entry; ++entry) {
            const std::string_view text(*entry);
            const std::size_t equals = text.find('=');
            if (equals == 0 || equals == std::string_view::npos) continue;
            variables.emplace(text.substr(0, equals), text.substr(equals + 1));
        }
        return variables;
    }

    const std::map<std::string, std::string> m_kept;
};

}  // namespace testsupport
