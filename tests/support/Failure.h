#pragma once

#include <QString>

#include "rtl/Exception.h"

namespace morvat::testing {

// The message of the `Error` that `action` raises, or an empty text when it
// raises none. Any other exception passes through and fails the test.
template <typename Error = rtl::Exception, typename Action>
QString failureOf(Action&& action)
{
    try {
        action();
    } catch (const Error& error) {
        return error.message();
    }
    return {};
}

}  // namespace morvat::testing
