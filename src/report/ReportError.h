#pragma once

#include "rtl/Exception.h"

namespace report {

// A template that cannot be laid out as written: an expression, condition or
// dataset name that does not resolve, or bands that leave a page no room.
// The message names the object at fault.
class ETemplateError : public rtl::Exception {
public:
    using rtl::Exception::Exception;
};

}  // namespace report
