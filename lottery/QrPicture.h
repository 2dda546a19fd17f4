#pragma once
// A web address held in a QR code of a picture: the picture is scanned and, when the first
// code's text begins with "http", an action sheet offers "识别二维码" (opens the address in the
// in-app web page on the stack of the view's screen) and "取消".
#include <optional>
#include <string>

#include "platform/ui/UIImage.h"
#include "platform/ui/UIView.h"

namespace lottery {

// The address in the picture's first code, when it is one.
std::optional<std::string> qrAddressInPicture(const pf::UIImage& picture);
// Scans the picture and shows the sheet over the view's window when an address is found.
void offerQrAddress(pf::UIView& from, const pf::UIImagePtr& picture);

inline constexpr const char* kRecogniseTitle = "识别二维码";
inline constexpr const char* kCancelTitle = "取消";

}  // namespace lottery
