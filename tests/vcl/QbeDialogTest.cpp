/*
 * Fills in a query dialog through its child widgets, presses its accept button and compares the
 * conditions it answers, or the error it shows. The children are found by object names made of the
 * field name and a suffix, such as "cod_empl.value". The dialog is never shown or run with exec(),
 * so its result is read right after the click.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "rtl/DateTime.h"
#include "rtl/FormatSettings.h"
#include "vcl/QbeDialog.h"

using namespace Qt::StringLiterals;
using db::FieldType;
using db::QbeOperator;

namespace {

class QbeDialogTest : public ::testing::Test {
protected:
    // The format settings are pinned before the dialog is built, so dates and messages do not
    // depend on the machine. The four fields differ in type; the blob is there to be left out.
    QbeDialogTest()
        : m_pinned(rtl::FormatSettings::spanishColombia()),
          m_dialog({{u"cod_empl"_s, u"Identificación"_s, FieldType::Float},
                    {u"nro_cont"_s, u"Nro. Contrato"_s, FieldType::FixedChar},
                    {u"fec_ingr"_s, u"Fecha Inicio"_s, FieldType::DateTime},
                    {u"bmp_repo"_s, u"Logo"_s, FieldType::Blob}},
                   u"Contratos activos"_s)
    {
    }

    // 1 gives the first value and any other number the second. It uses EXPECT because ASSERT
    // cannot be used in a function that returns a value.
    QLineEdit* value(const QString& field, int which = 1)
    {
        const QString suffix = which == 1 ? u".value"_s : u".value2"_s;
        auto* editor = m_dialog.findChild<QLineEdit*>(field + suffix);
        EXPECT_NE(editor, nullptr) << field.toStdString();
        return editor;
    }

    void choose(const QString& field, QbeOperator op)
    {
        auto* combo = m_dialog.findChild<QComboBox*>(field + u".op"_s);
        ASSERT_NE(combo, nullptr);
        // The operator is looked up by the data stored with each entry, so the order and wording
        // of the list do not matter. A failed ASSERT ends only this helper, not the test that
        // called it.
        const int index = combo->findData(static_cast<int>(op));
        ASSERT_GE(index, 0);
        combo->setCurrentIndex(index);
    }

    void clickAccept() { m_dialog.findChild<QPushButton*>(u"accept"_s)->click(); }
    bool accepted() const { return m_dialog.result() == QDialog::Accepted; }

    rtl::ScopedFormatSettings m_pinned;
    vcl::QbeDialog m_dialog;
};

}  // namespace

TEST_F(QbeDialogTest, OffersOneRowPerQueryableFieldWithItsOperators)
{
    EXPECT_EQ(m_dialog.windowTitle(), u"Contratos activos"_s);
    EXPECT_EQ(m_dialog.findChild<QComboBox*>(u"bmp_repo.op"_s), nullptr);
    // The text field offers two operators more than the number.
    EXPECT_EQ(m_dialog.findChild<QComboBox*>(u"nro_cont.op"_s)->count(), 9);
    EXPECT_EQ(m_dialog.findChild<QComboBox*>(u"cod_empl.op"_s)->count(), 7);
    EXPECT_EQ(m_dialog.findChild<QComboBox*>(u"cod_empl.op"_s)->itemText(6), u"entre"_s);

    // The second value can be typed only while the operator is between, and it is locked again
    // when another one is chosen.
    EXPECT_FALSE(value(u"fec_ingr"_s, 2)->isEnabled());
    choose(u"fec_ingr"_s, QbeOperator::Between);
    EXPECT_TRUE(value(u"fec_ingr"_s, 2)->isEnabled());
    choose(u"fec_ingr"_s, QbeOperator::Less);
    EXPECT_FALSE(value(u"fec_ingr"_s, 2)->isEnabled());
}

TEST_F(QbeDialogTest, AcceptingAnswersTheFilledRowsInFieldOrder)
{
    choose(u"nro_cont"_s, QbeOperator::BeginsWith);
    value(u"nro_cont"_s)->setText(u"A-1"_s);
    choose(u"fec_ingr"_s, QbeOperator::Between);
    // Typed as text, but expected below as a date value, converted with the pinned day/month/year
    // format.
    value(u"fec_ingr"_s)->setText(u"01/01/2020"_s);
    value(u"fec_ingr"_s, 2)->setText(u"31/12/2020"_s);
    value(u"cod_empl"_s, 2)->setText(u"99"_s);  // second value of a row without between: ignored

    clickAccept();

    ASSERT_TRUE(accepted());
    const QList<db::QbeCondition> expected = {
        {u"nro_cont"_s, QbeOperator::BeginsWith, rtl::Variant(u"A-1"_s), {}},
        {u"fec_ingr"_s, QbeOperator::Between, rtl::Variant::FromDate(rtl::EncodeDate(2020, 1, 1)),
         rtl::Variant::FromDate(rtl::EncodeDate(2020, 12, 31))},
    };
    EXPECT_EQ(m_dialog.conditions(), expected);
}

TEST_F(QbeDialogTest, AcceptingWithNothingFilledAnswersNoCondition)
{
    clickAccept();
    EXPECT_TRUE(accepted());
    EXPECT_TRUE(m_dialog.conditions().isEmpty());
}

TEST_F(QbeDialogTest, BadValueKeepsTheDialogOpenWithTheConversionMessage)
{
    struct Case {
        const char* what;
        QString field;
        QbeOperator op;
        QString text, text2;
        int offending;  // which value gets the cursor
        QString message;
    };
    // The first two fail in conversion: February has no 31st, and "diez" is no number. In the
    // other two one bound of a between is absent; a single blank counts as absent, not as a bad
    // number.
    const Case cases[] = {
        {"impossible date", u"fec_ingr"_s, QbeOperator::Equal, u"31/02/2020"_s, QString(), 1,
         u"'31/02/2020' no es una fecha y hora válida"_s},
        {"bad upper bound", u"cod_empl"_s, QbeOperator::Between, u"1"_s, u"diez"_s, 2,
         u"'diez' no es un valor numérico válido"_s},
        {"missing lower bound", u"cod_empl"_s, QbeOperator::Between, u" "_s, u"10"_s, 1,
         u"Falta el valor de 'Identificación'"_s},
        {"missing upper bound", u"fec_ingr"_s, QbeOperator::Between, u"01/01/2020"_s, QString(), 2,
         u"Falta el segundo valor de 'Fecha Inicio'"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        choose(c.field, c.op);
        value(c.field)->setText(c.text);
        value(c.field, 2)->setText(c.text2);
        // Sets the result back, so that it can only come from the click that follows.
        m_dialog.setResult(QDialog::Rejected);

        clickAccept();

        EXPECT_FALSE(accepted());
        EXPECT_EQ(m_dialog.errorText(), c.message);
        // isHidden() and not isVisible(), which would be false for every child of a dialog that is
        // not shown.
        EXPECT_FALSE(m_dialog.findChild<QLabel*>(u"error"_s)->isHidden());
        // focusWidget() names the child that was last given the focus, even while the dialog is
        // not active.
        EXPECT_EQ(m_dialog.focusWidget(), value(c.field, c.offending));
        // Both values are emptied, or this row would fail again in the next case. The operator may
        // stay on between, since a row with neither value filled gives no condition.
        value(c.field)->clear();
        value(c.field, 2)->clear();
    }
    // Accepting after a failure also has to remove the old message and hide its label.
    clickAccept();
    EXPECT_TRUE(accepted());
    EXPECT_TRUE(m_dialog.errorText().isEmpty());
    EXPECT_TRUE(m_dialog.findChild<QLabel*>(u"error"_s)->isHidden());
}
