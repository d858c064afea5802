/*
 * Turns an exception into a gRPC status and back into an exception at the other end. Both
 * directions use one ordered table of classes: failureStatus() puts the name of the first matching
 * entry in the status details, and raiseFailure() throws the class whose entry has that name.
 * Details that name no entry mark the status as the transport's own, which is then worded in
 * Spanish from its code.
 */
#include "net/Failure.h"

#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace net {
namespace {

// The classes a failure keeps across the wire, the more derived first.
struct FailureClass {
    const char* name;
    std::function<bool(const rtl::Exception*)> is;
    std::function<void(const QString&)> raise;
};

// The dynamic_cast also accepts subclasses, so a class without an entry travels as the first
// listed class it derives from. An entry placed after its own base would never be chosen.
template <typename Failure>
FailureClass failureClass(const char* name)
{
    return {name,
            [](const rtl::Exception* e) { return dynamic_cast<const Failure*>(e) != nullptr; },
            [](const QString& message) { throw Failure(message); }};
}

const std::vector<FailureClass>& failureClasses()
{
    static const std::vector<FailureClass> classes{
        failureClass<rtl::EVariantTypeCast>("EVariantTypeCast"),
        failureClass<rtl::EVariantError>("EVariantError"),
        failureClass<rtl::EConvertError>("EConvertError"),
        failureClass<rtl::EDatabaseError>("EDatabaseError"),
        failureClass<rtl::EInOutError>("EInOutError"),
        failureClass<rtl::EListError>("EListError"),
        failureClass<rtl::EZeroDivide>("EZeroDivide"),
        failureClass<rtl::EInvalidCast>("EInvalidCast"),
        failureClass<rtl::Exception>("Exception"),
    };
    return classes;
}

// The transport says so only in its own words: "Received message larger than
// max" or "Sent message larger than max".
bool isOverSizeLimit(const grpc::Status& status)
{
    // A server failure may quote the same words in its message, so its details are checked before
    // the text is believed.
    return status.error_code() == grpc::StatusCode::RESOURCE_EXHAUSTED &&
           !isServerFailure(status) &&
           status.error_message().find("larger than max") != std::string::npos;
}

QString transportMessage(const grpc::Status& status)
{
    // Must precede the switch: an oversized message shares RESOURCE_EXHAUSTED with a busy server,
    // and would otherwise tell the user to try again.
    if (isOverSizeLimit(status))
        return u"La petición o su respuesta supera el tamaño máximo de mensaje que admite el "
               u"servidor de aplicaciones."_s;
    switch (status.error_code()) {
        case grpc::StatusCode::RESOURCE_EXHAUSTED:
            return u"El servidor de aplicaciones está ocupado y no atendió la petición; "
                   u"inténtelo de nuevo en unos momentos."_s;
        case grpc::StatusCode::DEADLINE_EXCEEDED:
            return u"El servidor de aplicaciones no respondió a tiempo."_s;
        case grpc::StatusCode::UNAVAILABLE:
            return u"El servidor de aplicaciones no está disponible."_s;
        case grpc::StatusCode::UNIMPLEMENTED:
            return u"El servidor de aplicaciones no ofrece ese servicio: su versión no es la del "
                   u"cliente."_s;
        default:
            return u"El servidor de aplicaciones falló (%1)."_s.arg(
                QString::fromStdString(status.error_message()));
    }
}

}  // namespace

grpc::Status failureStatus(grpc::StatusCode code, const rtl::Exception& failure)
{
    for (const FailureClass& known : failureClasses()) {
        if (known.is(&failure))
            return {code, failure.what(), known.name};
    }
    return {code, failure.what(), "Exception"};
}

bool isServerFailure(const grpc::Status& status)
{
    const std::string& details = status.error_details();
    for (const FailureClass& known : failureClasses()) {
        if (details == known.name)
            return true;
    }
    return false;
}

bool isBusy(const grpc::Status& status)
{
    // The code alone is ambiguous, so oversized messages are taken out: resending one would fail
    // the same way.
    return status.error_code() == grpc::StatusCode::RESOURCE_EXHAUSTED && !isOverSizeLimit(status);
}

void raiseFailure(const grpc::Status& status)
{
    const std::string& details = status.error_details();
    for (const FailureClass& known : failureClasses()) {
        // raise() throws, so the loop ends at the match and the line after it serves transport
        // statuses only.
        if (details == known.name)
            known.raise(QString::fromStdString(status.error_message()));
    }
    throw rtl::EDatabaseError(transportMessage(status));
}

}  // namespace net
