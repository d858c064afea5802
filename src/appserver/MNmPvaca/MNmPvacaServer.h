#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringView>

#include <memory>

#include "appserver/MNmPvaca/Providers.h"
#include "appserver/MNmPvaca/VacationScheduler.h"
#include "remote/AppServer.h"
#include "remote/SessionValues.h"

namespace remote {
class ServerRegistry;
}

namespace appserver {

// The application server of the vacation module, run in the client's
// process: one instance per client connection, over one database connection
// of its own, used from the thread that created it.
//
// Providers: see Providers.h. Methods (late bound, every argument by
// reference):
//  - "BuscarFechaServidor" (no arguments): the server's current date and
//    time, a Date variant.
//  - "EjecutarSQL" (request, data, message): EjecutarSql.h.
//  - "DiviPol" (codes, names, message): DiviPol.h.
//  - "ObtenerSesion" (no arguments): a new session number, SessionNumbers.h.
//  - "InsertarNmProva" and "InsertarNmAplva" (payload, result, message):
//    check the payload (VacationPayload.h) and schedule the vacation
//    (VacationScheduler.h). They answer the Integer 0 with an empty message
//    when it was stored, otherwise 1 with the Spanish reason in the message
//    and nothing stored; `result` receives the same number.
// Each request, and the schema check of the construction, is bounded by the
// connection's response bound (direct/ResponseDeadline.h): a server that
// does not answer in time counts as lost.
// A failure, raised or answered as 1, behind which the PostgreSQL server no
// longer answers raises rtl::EDatabaseError "Se perdió la conexión con el
// servidor de base de datos. ..." instead (a refusal the database's rows
// decided is not checked: it answered), and the server is lost() from then on: what was
// stored before stays stored, and the client's next use connects anew.
// An unknown method raises rtl::EDatabaseError "Método desconocido del
// servidor de aplicaciones: NAME"; a call with another number of arguments
// raises rtl::EDatabaseError naming the method and the count it takes.
class MNmPvacaServer : public remote::AppServer {
public:
    // The identity under which clients name this server.
    static constexpr QStringView kServerName = u"MNmPvaca.MNmPvacaDmr";
    static constexpr QStringView kServerGuid = u"{9AF20D3D-2980-4730-8786-6358DF1B2DF2}";

    // Takes over an open connection to the suite's database, migrating an
    // older schema first (Schema::upgrade: a database without the schema is
    // refused untouched); the server closes and removes the connection when
    // it is destroyed. Raises what Schema::upgrade raises.
    explicit MNmPvacaServer(QSqlDatabase db);
    ~MNmPvacaServer() override;
    MNmPvacaServer(const MNmPvacaServer&) = delete;
    MNmPvacaServer& operator=(const MNmPvacaServer&) = delete;

    // A server over the database the session's alias names, logged in with
    // the session's server, user and password (direct::ConnectionSpec).
    // Raises rtl::EDatabaseError when the alias names no database (a missing
    // SQLite file is not created), the database cannot be opened, holds no
    // schema of the suite or the login fails; the message names the
    // database and user, never the password.
    static std::unique_ptr<MNmPvacaServer> open(const remote::SessionValues& session);

    // Registers open() under kServerName and kServerGuid.
    static void registerIn(remote::ServerRegistry& registry);

    db::DataPacket getRecords(const QString& providerName, const db::Params& params,
                              const QString& commandText) override;
    rtl::Variant call(const QString& method, std::span<rtl::Variant> args) override;
    bool lost() const override { return m_lost; }

    const QSqlDatabase& database() const { return m_db; }
    // The scheduling behind the two remote functions, kept with the
    // connection so its prepared statements serve every call.
    VacationScheduler& scheduler() { return *m_scheduler; }

    // After a failure: whether the database server still answers, and if it
    // does not, the server is lost and the failure is raised as such. A
    // failure a method answers rather than raises must be checked too: a row
    // is not refused when the database is gone, the run cannot go on.
    void checkConnection();

private:
    QSqlDatabase m_db;
    std::unique_ptr<Providers> m_providers;
    std::unique_ptr<VacationScheduler> m_scheduler;
    bool m_lost = false;
};

}  // namespace appserver
