// morvat-server: the vacation module's application server on the network
// (ServerCommand.h).
#include <QCoreApplication>
#include <QTextStream>

#include "server/ServerCommand.h"

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    return server::runServerCommand(app.arguments().mid(1), out, err);
}
