#pragma once

#include <QString>

#include <span>

#include "db/DataPacket.h"
#include "db/Params.h"
#include "db/ProviderServer.h"
#include "rtl/Variant.h"

namespace remote {

// What a client reads when its server stops answering in the middle of its
// work, whether the database behind an in-process server or a network server.
inline constexpr QStringView kLostConnectionMessage =
    u"Se perdió la conexión con el servidor de base de datos. Lo guardado hasta ese momento se "
    u"conserva; vuelva a procesar cuando el servidor esté disponible.";

// The application server as its clients see it: the records of named
// providers (getRecords, inherited from db::ProviderServer) and late-bound
// methods called by name.
//
// An implementation serves one client connection and is used from the thread
// that created it. Every failure is an exception of the family: an unknown
// provider raises rtl::EDatabaseError "Proveedor desconocido: NAME", an
// unknown method "Método desconocido del servidor de aplicaciones: NAME".
class AppServer : public db::ProviderServer {
public:
    // Calls `method` with `args` passed by reference: the method reads them
    // and writes its out arguments into them. Returns the method's result
    // (Empty for a method without one). A call with the wrong number of
    // arguments raises rtl::EDatabaseError naming the method.
    virtual rtl::Variant call(const QString& method, std::span<rtl::Variant> args) = 0;

    // Whether the server has lost its database for good (a server that no
    // longer answers): the client's connection then lets it go, so its next
    // use starts a server that connects anew.
    virtual bool lost() const { return false; }
};

}  // namespace remote
