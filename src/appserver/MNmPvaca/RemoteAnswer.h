#pragma once

#include <QString>

#include <functional>

#include "rtl/Variant.h"

namespace appserver {

// The boundary of a remote function, whose contract is an answer instead of
// an exception: runs `body`; when it returns, sets `message` to the empty
// text and answers the Integer 0; when it raises an exception of the family,
// sets `message` to its text and answers the Integer 1. Anything else
// (std::bad_alloc, logic errors) passes through.
rtl::Variant answerOf(rtl::Variant& message, const std::function<void()>& body);

// A refusal's answer: sets `message` to its text and answers the Integer 1.
rtl::Variant refusedAnswer(rtl::Variant& message, const QString& refusal);

}  // namespace appserver
