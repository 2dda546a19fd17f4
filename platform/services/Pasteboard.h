#pragma once
// The general pasteboard. Inside a GUI application it is the desktop clipboard; elsewhere
// (tests, headless runs) it lives in the process.
#include <mutex>
#include <optional>
#include <string>

namespace pf {

class Pasteboard {
public:
    static Pasteboard& general();
    void setString(const std::string& text);
    // The text on the pasteboard, nothing when it holds none.
    std::optional<std::string> string() const;
    // Keeps the pasteboard in the process even when a GUI application exists (tests).
    void setInProcessOnly(bool inProcess);

private:
    bool useClipboard() const;
    mutable std::mutex m_mutex;
    std::optional<std::string> m_text;
    bool m_inProcessOnly = false;
};

}  // namespace pf
