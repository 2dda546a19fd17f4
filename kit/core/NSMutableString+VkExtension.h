#pragma once
// The mutable string's chaining blocks live beside the string ones, in namespace
// vk::NSMutableString_VkExtension.
#include "kit/core/NSString+Vk.h"
