/*
 * Checks the on-screen behaviour of labels, glyph buttons and the shared style. Labels fit
 * themselves to caption and font, but a caption change is settled late, at the event loop, on
 * showing or on painting, so the tests trigger one of these before they read the geometry. Buttons
 * cut their glyph in two and give up focus and accelerator while their parent does not show them.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFontInfo>
#include <QIcon>
#include <QImage>
#include <QKeySequence>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

#include "vcl/BitButton.h"
#include "vcl/Label.h"
#include "vcl/Style.h"

using namespace Qt::StringLiterals;

TEST(Label, AutoSizeKeepsTheEdgeItsAlignmentNames)
{
    struct Case {
        const char* what;
        Qt::Alignment alignment;
        bool autoSize;
    };
    const Case cases[] = {
        {"left", Qt::AlignLeft, true},
        {"right", Qt::AlignRight, true},
        {"centre", Qt::AlignHCenter, true},
        {"fixed", Qt::AlignRight, false},
    };
    QWidget form;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vcl::Label label(u"0 de 0"_s, &form);
        label.setAutoSize(c.autoSize);
        label.setHorizontalAlignment(c.alignment);
        // Left edge 546, right edge 546 + 161 - 1 = 706, centre 626: the longer caption must keep
        // whichever of these the alignment names.
        const QRect before(546, 40, 161, 20);
        label.setGeometry(before);

        label.setCaption(u"1500 de 2000 registros procesados"_s);
        // Bounds follow the caption once control is back in the event loop.
        QCoreApplication::processEvents();

        const QRect after = label.geometry();
        // Without auto-size the bounds stay as set, however long the caption.
        if (!c.autoSize) {
            EXPECT_EQ(after, before);
            continue;
        }
        EXPECT_EQ(after.size(), label.sizeHint());
        EXPECT_GT(after.width(), 0);
        // The centre may be one pixel off, since an odd difference in width cannot be split
        // evenly.
        if (c.alignment == Qt::AlignLeft)
            EXPECT_EQ(after.left(), before.left());
        else if (c.alignment == Qt::AlignRight)
            EXPECT_EQ(after.right(), before.right());
        else
            EXPECT_LE(std::abs(after.center().x() - before.center().x()), 1);
        EXPECT_EQ(after.top(), before.top());
    }
}

TEST(Label, ACaptionChangedOnEveryRowFitsTheLastWhenShownOrPainted)
{
    QWidget form;
    vcl::Label label(u"Número de registros : 0"_s, &form);
    label.move(16, 5);
    // No events are processed in this loop, so the label may put off fitting until show, which
    // must then fit the last caption.
    for (int rows = 1; rows <= 2000; ++rows)
        label.setCaption(u"Número de registros : %1"_s.arg(rows));
    form.show();
    EXPECT_EQ(label.geometry(), QRect(QPoint(16, 5), label.sizeHint()));

    label.setCaption(u"Número de registros : 2000 de 100000 contratos"_s);
    // Rendering the label has to fit it too, with no turn of the event loop in between.
    label.grab();
    EXPECT_EQ(label.geometry(), QRect(QPoint(16, 5), label.sizeHint()));

    // The fit also works downwards: a much shorter caption must shrink the label.
    label.setCaption(u"0"_s);
    QCoreApplication::processEvents();
    EXPECT_EQ(label.geometry(), QRect(QPoint(16, 5), label.sizeHint()));
}

TEST(Label, AutoSizeFollowsTheFont)
{
    vcl::Label label(u"Último Empleado Liquidado:"_s);
    label.move(17, 24);
    const QSize small = label.size();
    label.setFont(vcl::arialFont(22, true));
    // Read with no event processing after setFont, so a font change takes effect at once, unlike a
    // caption change.
    EXPECT_GT(label.width(), small.width());
    EXPECT_GT(label.height(), small.height());
    EXPECT_EQ(label.pos(), QPoint(17, 24));
}

TEST(BitButton, SplitsTheGlyphIntoEnabledAndDisabledImages)
{
    // Two 8x8 images: blue and grey squares on a magenta (transparent) ground.
    QImage strip(16, 8, QImage::Format_RGB32);
    strip.fill(Qt::magenta);
    QPainter painter(&strip);
    // The blue square covers pixels 2 to 5 both ways. The grey one starts at 10, which is 2 within
    // the right half, so (3, 3) hits the square in either image.
    painter.fillRect(2, 2, 4, 4, Qt::blue);
    painter.fillRect(10, 2, 4, 4, Qt::gray);
    // Painting has to be finished before the strip is converted to a pixmap.
    painter.end();

    vcl::BitButton button(u"&Errores"_s);
    button.setGlyph(QPixmap::fromImage(strip));
    // The 16 pixel strip holds two images, so the icon is 8 wide.
    EXPECT_EQ(button.iconSize(), QSize(8, 8));

    const QImage normal = button.icon().pixmap(QSize(8, 8), QIcon::Normal).toImage();
    const QImage disabled = button.icon().pixmap(QSize(8, 8), QIcon::Disabled).toImage();
    EXPECT_EQ(normal.pixelColor(3, 3), QColor(Qt::blue));
    EXPECT_EQ(normal.pixelColor(0, 7).alpha(), 0);
    EXPECT_EQ(disabled.pixelColor(3, 3), QColor(Qt::gray));
    EXPECT_EQ(disabled.pixelColor(0, 0).alpha(), 0);

    // A null pixmap clears the icon instead of leaving the old one.
    button.setGlyph(QPixmap());
    EXPECT_TRUE(button.icon().isNull());
}

TEST(BitButton, AmpersandMakesTheAccelerator)
{
    vcl::BitButton button(u"&Errores"_s);
    EXPECT_EQ(button.shortcut(), QKeySequence(Qt::ALT | Qt::Key_E));
    EXPECT_EQ(button.text(), u"&Errores"_s);
}

TEST(BitButton, OutOfItsParentsSightItTakesNeitherFocusNorItsAccelerator)
{
    QWidget panel;
    panel.resize(314, 44);
    vcl::BitButton seen(u"&Consultar"_s, &panel);
    vcl::BitButton parked(u"&Cancelar"_s, &panel);
    // The panel is 44 high. This button ends at 10 + 28 = 38 and is visible; the parked one starts
    // at 67, below the edge. At a height of 100 it fits, since 67 + 28 = 95.
    seen.setGeometry(116, 10, 90, 28);
    parked.setGeometry(212, 67, 90, 28);
    panel.show();
    EXPECT_TRUE(seen.inSight());
    EXPECT_FALSE(parked.inSight());
    EXPECT_EQ(parked.focusPolicy(), Qt::NoFocus);
    EXPECT_TRUE(parked.shortcut().isEmpty());
    EXPECT_EQ(seen.focusPolicy(), Qt::StrongFocus);

    // The panel grows to show it, or it moves into sight: both come back.
    panel.resize(314, 100);
    EXPECT_EQ(parked.focusPolicy(), Qt::StrongFocus);
    EXPECT_EQ(parked.shortcut(), QKeySequence(Qt::ALT | Qt::Key_C));
    panel.resize(314, 44);
    // Shrinking the panel takes the accelerator away again, so the state follows each resize and
    // not just the first showing.
    EXPECT_TRUE(parked.shortcut().isEmpty());
    parked.move(212, 9);
    EXPECT_EQ(parked.shortcut(), QKeySequence(Qt::ALT | Qt::Key_C));

    // A click from code is no key of the user's.
    parked.move(212, 67);
    bool clicked = false;
    QObject::connect(&parked, &QAbstractButton::clicked, [&clicked] { clicked = true; });
    parked.click();
    EXPECT_TRUE(clicked);
}

TEST(Style, FontsAndColoursOfTheForms)
{
    // Arial's metric twin, named and actually drawn, not an alias's choice.
    const QFont font = vcl::arialFont(11, true);
    EXPECT_EQ(font.family(), u"Liberation Sans"_s);
    // family() merely repeats the name asked for, while QFontInfo reports the font actually
    // matched, so this fails where Liberation Sans is not installed.
    EXPECT_EQ(QFontInfo(font).family(), u"Liberation Sans"_s);
    EXPECT_EQ(font.pixelSize(), 11);
    EXPECT_TRUE(font.bold());
    EXPECT_FALSE(vcl::arialFont(11).bold());
    EXPECT_EQ(vcl::readOnlyCellColor(), QColor(0xE9, 0xE9, 0xE9));
}
