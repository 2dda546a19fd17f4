#pragma once
// Exchanging the implementations of two instance methods of one class while the program runs.
// The screen conventions install their controller behaviour with it once, at start-up.
#include <string_view>

#include "platform/runtime/Class.h"

namespace vk {

class VkRuntime {
public:
    // After the call, sending `originalSel` to an instance of `cls` runs what `replacementSel`
    // ran, and sending `replacementSel` runs what `originalSel` ran. When the class only
    // inherits `originalSel`, the class gets its own entry and the superclass (and so every
    // sibling class) keeps its behaviour. Answers false and changes nothing when either
    // selector has no implementation at all.
    static bool swizzleInstanceMethodWithClass(pf::Class& cls, std::string_view originalSel,
                                               std::string_view replacementSel);
};

}  // namespace vk
