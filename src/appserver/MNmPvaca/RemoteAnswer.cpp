/*
 * Gives both endings of a remote function, finished or refused, the same shape; the raised path
 * goes through refusedAnswer, so a refusal is built in one place.
 */
#include "appserver/MNmPvaca/RemoteAnswer.h"

#include "rtl/Exception.h"

namespace appserver {

rtl::Variant answerOf(rtl::Variant& message, const std::function<void()>& body)
{
    try {
        body();
    } catch (const rtl::Exception& error) {
        return refusedAnswer(message, error.message());
    }
    message = rtl::Variant(QString());
    return rtl::Variant(0);
}

rtl::Variant refusedAnswer(rtl::Variant& message, const QString& refusal)
{
    message = rtl::Variant(refusal);
    return rtl::Variant(1);
}

}  // namespace appserver
