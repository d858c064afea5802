// morvat-seed: writes a demo database for the vacation module (SeedCommand.h).
#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

#include "appserver/MNmPvaca/SeedCommand.h"

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    return appserver::runSeedCommand(app.arguments().mid(1), out, err);
}
