/*
 * Checks that a TDtmGnLibre created with an owner carries its fixed object name and can be found
 * through that owner.
 */
#include <QObject>

#include <memory>

#include "GnLibreTest.h"

using UGnLibre::TDtmGnLibre;

using namespace Qt::StringLiterals;

TEST(TDtmGnLibre, IsNamedDtmGnLibreAndOwnedByItsOwner)
{
    auto owner = std::make_unique<QObject>();
    // Never deleted here: as a QObject child it is destroyed together with owner.
    auto* library = new TDtmGnLibre(owner.get());
    EXPECT_EQ(library->objectName(), u"DtmGnLibre"_s);
    EXPECT_EQ(library->parent(), owner.get());
    EXPECT_EQ(owner->findChild<TDtmGnLibre*>(u"DtmGnLibre"_s), library);
}
