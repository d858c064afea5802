#pragma once

#include <QCoreApplication>
#include <QString>
#include <QtGlobal>

#include <benchmark/benchmark.h>

#include <functional>
#include <type_traits>

// The main of a benchmark program: a Qt application of type App (a GUI one
// draws on the offscreen platform unless QT_QPA_PLATFORM names another),
// then the program's benchmarks as the command line selects them. What the
// benchmarks keep between them (databases, servers, data modules) is released
// by releaseFixtures while the application still exists: Qt's objects and
// database connections must not outlive it.
template <typename App>
int RunBenchmarks(int argc, char** argv, const std::function<void()>& releaseFixtures = {})
{
    if constexpr (!std::is_same_v<App, QCoreApplication>) {
        qputenv("QT_QPA_PLATFORM",
                qEnvironmentVariable("QT_QPA_PLATFORM", QStringLiteral("offscreen")).toUtf8());
    }
    App application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (releaseFixtures)
        releaseFixtures();
    return 0;
}
