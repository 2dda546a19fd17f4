#pragma once
// The short frame accessors (x, y, width, height, origin, size, centerX, centerY and their
// setters) under the category name the screens use; one set answers for every name.
#include "kit/ui/UIView+Vk_positioning.h"
