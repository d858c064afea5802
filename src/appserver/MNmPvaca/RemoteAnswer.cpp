#include "appserver/MNmPvaca/RemoteAnswer.h"

#include "rtl/Exception.h"

namespace appserver {

rtl::Variant answerOf(rtl::Variant& message, const std::function<void()>& body)
{
    try {
        body();
    } catch (const rtl::Exception& error) {
        message = rtl::Variant(error.message());
        return rtl::Variant(1);
    }
    message = rtl::Variant(QString());
    return rtl::Variant(0);
}

}  // namespace appserver
