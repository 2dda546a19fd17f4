#pragma once
// The general pasteboard: the desktop clipboard the text fields copy to and paste from (see
// platform/ui/TextEditing.h), so what the app copies in code and what the user copies meet.
// Inside a GUI application, on the main thread, it is the desktop clipboard; elsewhere (tests,
// headless runs, other threads) it lives in the process.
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
};

}  // namespace pf
