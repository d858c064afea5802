/*
 * Throws a derived variant exception, catches it by the base type, and checks the message both as
 * a QString and as UTF-8.
 */
#include <gtest/gtest.h>

#include "rtl/Exception.h"

TEST(Exception, FamilyCarriesTheMessageAsTextAndUtf8)
{
    try {
        throw rtl::EVariantTypeCast(QStringLiteral("No se pudo convertir: año"));
    } catch (const rtl::Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("No se pudo convertir: año"));
        EXPECT_STREQ(e.what(), "No se pudo convertir: año");
        EXPECT_NE(dynamic_cast<const rtl::EVariantError*>(&e), nullptr);
    }
}
