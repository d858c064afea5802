#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QPushButton>

#include "vcl/Translations.h"

using namespace Qt::StringLiterals;

// The toolkit's own dialogs (files, printing, the password box) build their
// buttons like this box does.
TEST(Translations, TheToolkitsStandardButtonsSpeakSpanish)
{
    ASSERT_TRUE(vcl::installToolkitTranslations()) << "qt6-translations-l10n is not installed";
    EXPECT_TRUE(vcl::installToolkitTranslations()) << "a second call keeps them";
    QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Save | QDialogButtonBox::Cancel);
    EXPECT_EQ(box.button(QDialogButtonBox::Ok)->text(), u"Aceptar"_s);
    EXPECT_EQ(box.button(QDialogButtonBox::Save)->text(), u"Guardar"_s);
    EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text(), u"Cancelar"_s);
}
