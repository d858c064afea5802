#pragma once

#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QWidget>

#include <array>
#include <cstdint>

#include "db/DataSet.h"

class QToolButton;

namespace OMorvatOPR {

enum class NavigateButton : std::uint8_t {
    First,
    Prior,
    Next,
    Last,
    Insert,
    Delete,
    Edit,
    Post,
    Cancel,
};
inline constexpr int kNavigateButtonCount = 9;

// The dataset navigator: a row of buttons (first, prior, next, last, insert,
// delete, edit, post, cancel) that act on its dataset. Each button's
// objectName is its action in English lower case ("first", ..., "cancel");
// the tooltip says it in Spanish.
//
// Enabled states follow the dataset (all off while the navigator itself is
// disabled or the dataset is missing or closed):
//  - first, prior: a row before the current one can be reached;
//  - next, last: a row after the current one can be reached;
//  - insert: open;
//  - delete: open, in browse mode and not empty;
//  - edit: open and in browse mode;
//  - post, cancel: editing or inserting.
//
// A click runs btnClick() under vcl::runGuarded. Delete first asks "¿Borrar
// el registro?" through the dialog service when confirmDelete() is on (the
// default) and deletes only on "Sí".
class TMvNavegador : public QWidget {
    Q_OBJECT

public:
    explicit TMvNavegador(QWidget* parent = nullptr);
    ~TMvNavegador() override;

    // Not owned; a destroyed dataset reads as none.
    db::DataSet* dataSet() const { return m_dataSet; }
    void setDataSet(db::DataSet* dataSet);

    // Flat buttons show their frame only under the mouse.
    bool flat() const { return m_flat; }
    void setFlat(bool flat);
    // The buttons shown, in the fixed order above (all by default).
    QList<NavigateButton> visibleButtons() const;
    void setVisibleButtons(const QList<NavigateButton>& buttons);
    bool confirmDelete() const { return m_confirmDelete; }
    void setConfirmDelete(bool confirm) { m_confirmDelete = confirm; }

    QToolButton* button(NavigateButton which) const;

    // Does what the button does, whether or not it is enabled; raises what
    // the dataset raises (rtl::EDatabaseError on a closed dataset, the
    // required-field error of post, ...) and rtl::EDatabaseError without a
    // dataset.
    void btnClick(NavigateButton which);

protected:
    void changeEvent(QEvent* event) override;

private:
    db::DataSet& target() const;
    void updateButtons();

    QPointer<db::DataSet> m_dataSet;
    QList<QMetaObject::Connection> m_watch;
    std::array<QToolButton*, kNavigateButtonCount> m_buttons{};
    bool m_flat = false;
    bool m_confirmDelete = true;
};

}  // namespace OMorvatOPR
