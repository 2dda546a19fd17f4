/*
 * Forwards the general pasteboard's calls to the text-editing clipboard functions, so one
 * function-local static instance serves every caller.
 */
#include "platform/services/Pasteboard.h"

#include "platform/ui/TextEditing.h"

namespace pf {

Pasteboard& Pasteboard::general() {
    static Pasteboard board;
    return board;
}

void Pasteboard::setString(const std::string& text) { setClipboardText(text); }
std::optional<std::string> Pasteboard::string() const { return clipboardText(); }
void Pasteboard::setInProcessOnly(bool inProcess) { setClipboardInProcessOnly(inProcess); }

}  // namespace pf
