/*
 * Gives the tests one PostgreSQL cluster to share, held by a gtest global environment whose
 * TearDown stops it after the tests. SharedCluster() makes the single start attempt and publishes
 * the URI in MORVAT_PG_URI, while WithAliasOption() derives variants of such a URI.
 */
#include "PgSession.h"

#include <QUrl>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <memory>

namespace morvat::testing {

namespace {

class ClusterEnvironment : public ::testing::Environment {
public:
    void TearDown() override { cluster.reset(); }
    std::unique_ptr<OwnCluster> cluster;
    bool tried = false;
};

ClusterEnvironment& environment()
{
    static ClusterEnvironment* made = [] {
        auto* env = new ClusterEnvironment;
        ::testing::AddGlobalTestEnvironment(env);
        return env;
    }();
    return *made;
}

// Registered before the tests run, so the cluster is stopped inside them.
[[maybe_unused]] const bool kRegistered = (environment(), true);

}  // namespace

OwnCluster* SharedCluster()
{
    ClusterEnvironment& env = environment();
    if (!env.tried) {
        // Set before the attempt, so a failed start is not repeated: later callers get null and
        // another failure at once.
        env.tried = true;
        auto cluster = std::make_unique<OwnCluster>(QString::fromLatin1(kMarkerRole),
                                                    QString::fromLatin1(kMarkerPassword));
        if (cluster->valid()) {
            qputenv("MORVAT_PG_URI", cluster->uri().toUtf8());
            env.cluster = std::move(cluster);
        }
    }
    if (!env.cluster)
        ADD_FAILURE() << "the test's own PostgreSQL cluster did not start";
    return env.cluster.get();
}

QString WithAliasOption(const QString& alias, const QString& key, int value)
{
    QUrl url(alias);
    QUrlQuery query(url);
    // addQueryItem appends to the options already in the URI and does not replace an equal key.
    query.addQueryItem(key, QString::number(value));
    url.setQuery(query);
    return url.toString();
}

}  // namespace morvat::testing
