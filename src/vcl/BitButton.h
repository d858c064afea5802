#pragma once

#include <QPixmap>
#include <QPushButton>
#include <QString>

namespace vcl {

// The original platform's button with a glyph. The caption may carry an
// accelerator: "&Errores" shows E underlined and Alt+E clicks the button.
// The glyph is one bitmap holding its images side by side, of equal width:
// the first for the enabled button, the second (when there is one) for the
// disabled button. The colour of each image's bottom-left pixel is
// transparent.
//
// A button that lies wholly outside its parent's area (forms park buttons
// they do not use below a panel's height) cannot be seen, so it takes
// neither focus nor its accelerator until it comes back into sight; a click
// from code still works.
class BitButton : public QPushButton {
    Q_OBJECT

public:
    explicit BitButton(const QString& caption = {}, QWidget* parent = nullptr);

    // `images` is 1 or 2; a strip whose width is not a multiple of it loses
    // the remainder on the right. A null strip removes the glyph.
    void setGlyph(const QPixmap& strip, int images = 2);

    // Whether some part of the button lies inside its parent (a button
    // without a parent is in sight).
    bool inSight() const;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void followSight();

    bool m_parked = false;  // out of sight, focus and accelerator taken away
    Qt::FocusPolicy m_focusInSight = Qt::StrongFocus;
};

}  // namespace vcl
