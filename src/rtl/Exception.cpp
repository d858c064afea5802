#include "rtl/Exception.h"

#include <utility>

namespace rtl {

Exception::Exception(QString message)
    : m_message(std::move(message)), m_utf8(m_message.toStdString())
{
}

}  // namespace rtl
