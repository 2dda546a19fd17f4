#pragma once
// A JSON null that reaches a screen inside a raw array or dictionary must answer as an empty
// value would. On this platform that is a property of the dynamic value itself, so there is
// nothing to forward: every reading of a null answers the empty value of the first kind, in
// the order text, number, dictionary, array, that has the reading:
//   textView()/text()/length()           -> "" and 0      (the empty text)
//   intValue()/integerValue()/doubleValue()/boolValue() -> 0, NO (the number 0)
//   operator[](key)/dict()/valueForKeyPath()            -> nil, {} (an empty dictionary)
//   count()/at(index)/array()                           -> 0, nil, [] (an empty array)
// Element access by index is therefore answered as an empty array answers it: nil, never a
// crash. See platform/runtime/Value.h; the tests of this folder pin the behaviour.
#include "platform/runtime/Value.h"
