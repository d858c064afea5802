/*
 * Shows a row of buttons that move through and edit a dataset, and keeps their enabled states in
 * step with it. One table drives the construction, the order shown and the visibility, while the
 * enum value is the index into the button array. Clicks go to btnClick(), and dataset signals,
 * enabled changes and finished clicks all end in updateButtons(), the one place where the states
 * are worked out.
 */
#include "packages/OMorvatOPR/TMvNavegador.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QToolButton>

#include "packages/OMorvatOPR/Glyphs.h"
#include "rtl/Exception.h"
#include "vcl/Dialogs.h"

namespace OMorvatOPR {

namespace {

struct ButtonInfo {
    NavigateButton button;
    QStringView name;
    QStringView hint;
};

// The order here is the order on screen, and visibleButtons() answers in it too. Each action needs
// exactly one entry: an action left out would leave a null pointer in m_buttons, which setFlat()
// and updateButtons() use untested.
constexpr std::array<ButtonInfo, kNavigateButtonCount> kButtons = {{
    {NavigateButton::First, u"first", u"Primero"},
    {NavigateButton::Prior, u"prior", u"Anterior"},
    {NavigateButton::Next, u"next", u"Siguiente"},
    {NavigateButton::Last, u"last", u"Último"},
    {NavigateButton::Insert, u"insert", u"Insertar"},
    {NavigateButton::Delete, u"delete", u"Borrar"},
    {NavigateButton::Edit, u"edit", u"Editar"},
    {NavigateButton::Post, u"post", u"Grabar"},
    {NavigateButton::Cancel, u"cancel", u"Cancelar"},
}};

// Holds because the enum counts from 0 without gaps: First gives 0 and Cancel gives 8, the last of
// the nine slots.
std::size_t indexOf(NavigateButton button)
{
    return static_cast<std::size_t>(button);
}

bool editing(const db::DataSet& dataSet)
{
    return dataSet.state() == db::DataSetState::Edit || dataSet.state() == db::DataSetState::Insert;
}

}  // namespace

TMvNavegador::TMvNavegador(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (const ButtonInfo& info : kButtons) {
        auto* button = new QToolButton(this);
        button->setObjectName(info.name.toString());
        button->setToolTip(info.hint.toString());
        button->setIcon(glyphs::navigatorIcon(info.button));
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        // The action is copied into the handler, so each button keeps its own one after the loop
        // has moved on.
        connect(button, &QToolButton::clicked, this, [this, which = info.button] {
            vcl::runGuarded([this, which] { btnClick(which); });
        });
        layout->addWidget(button);
        m_buttons[indexOf(info.button)] = button;
    }
    // There is no dataset yet, so this starts all buttons disabled.
    updateButtons();
}

TMvNavegador::~TMvNavegador()
{
    // Qt would cut these connections only in the QObject destructor, after the members here are
    // gone; until then a signal could still run updateButtons() on them.
    for (const QMetaObject::Connection& connection : m_watch)
        disconnect(connection);
}

void TMvNavegador::setDataSet(db::DataSet* dataSet)
{
    // Without this the former dataset would go on triggering refreshes, and setting the same one
    // twice would double them.
    for (const QMetaObject::Connection& connection : m_watch)
        disconnect(connection);
    m_watch.clear();
    m_dataSet = dataSet;
    if (dataSet) {
        const auto refresh = [this] { updateButtons(); };
        // On destroyed the QPointer already reads null, so the refresh turns all buttons off
        // instead of touching the dying dataset.
        m_watch << connect(dataSet, &db::DataSet::stateChanged, this, refresh)
                << connect(dataSet, &db::DataSet::currentChanged, this, refresh)
                << connect(dataSet, &db::DataSet::rowInserted, this, refresh)
                << connect(dataSet, &db::DataSet::rowRemoved, this, refresh)
                << connect(dataSet, &db::DataSet::reset, this, refresh)
                << connect(dataSet, &QObject::destroyed, this, refresh);
    }
    updateButtons();
}

void TMvNavegador::setFlat(bool flat)
{
    m_flat = flat;
    for (QToolButton* button : m_buttons)
        button->setAutoRaise(flat);
}

QList<NavigateButton> TMvNavegador::visibleButtons() const
{
    QList<NavigateButton> shown;
    for (const ButtonInfo& info : kButtons) {
        // Asks relative to the navigator, so the answer is right even while the navigator itself
        // is not on screen; isVisible() would then be false for all buttons.
        if (m_buttons[indexOf(info.button)]->isVisibleTo(this))
            shown << info.button;
    }
    return shown;
}

void TMvNavegador::setVisibleButtons(const QList<NavigateButton>& buttons)
{
    // The order and duplicates of the list do not matter, and an empty list hides all buttons.
    for (const ButtonInfo& info : kButtons)
        m_buttons[indexOf(info.button)]->setHidden(!buttons.contains(info.button));
}

QToolButton* TMvNavegador::button(NavigateButton which) const
{
    return m_buttons[indexOf(which)];
}

// Turns a missing dataset into an error, so btnClick() can work on a reference.
db::DataSet& TMvNavegador::target() const
{
    if (!m_dataSet)
        throw rtl::EDatabaseError(
            QStringLiteral("%1: no tiene conjunto de datos").arg(objectName()));
    return *m_dataSet;
}

void TMvNavegador::btnClick(NavigateButton which)
{
    db::DataSet& dataSet = target();
    switch (which) {
        case NavigateButton::First:
            dataSet.first();
            break;
        case NavigateButton::Prior:
            dataSet.prior();
            break;
        case NavigateButton::Next:
            dataSet.next();
            break;
        case NavigateButton::Last:
            dataSet.last();
            break;
        case NavigateButton::Insert:
            dataSet.insert();
            break;
        case NavigateButton::Delete:
            // With confirmDelete off the test stops at its first half and no dialog is shown.
            if (!m_confirmDelete || vcl::Dialogs::current().confirm(QStringLiteral(
                                        "¿Borrar el registro?")) == vcl::DialogButton::Yes) {
                dataSet.deleteRecord();
            }
            break;
        case NavigateButton::Edit:
            dataSet.edit();
            break;
        case NavigateButton::Post:
            dataSet.post();
            break;
        case NavigateButton::Cancel:
            dataSet.cancel();
            break;
    }
    // Movement at either end changes only Bof and Eof, which the dataset
    // does not announce.
    updateButtons();
}

void TMvNavegador::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Needed because updateButtons() counts the navigator's own enabled state, which no dataset
    // signal reports.
    if (event->type() == QEvent::EnabledChange)
        updateButtons();
}

void TMvNavegador::updateButtons()
{
    const db::DataSet* dataSet = m_dataSet;
    const bool open = isEnabled() && dataSet && dataSet->active();
    // The -1 of a closed or missing dataset fails both position tests below.
    const int position = open ? dataSet->currentPosition() : -1;
    // With three visible rows, position 0 allows only down (0 < 2), position 1 both ways, and
    // position 2 only up, as 2 < 2 fails. A single row allows neither.
    const bool up = open && !dataSet->bof() && position > 0;
    const bool down =
        open && !dataSet->eof() && position >= 0 && position < dataSet->visibleRowCount() - 1;
    const bool edits = open && editing(*dataSet);
    // Listed in enum order, as the loop below pairs the values with m_buttons by index. Insert
    // stays on during an edit, while delete and edit go off and post and cancel come on.
    const std::array<bool, kNavigateButtonCount> enabled = {
        up,    up,   down, down, open, open && !edits && !dataSet->isEmpty(), open && !edits,
        edits, edits};
    for (std::size_t i = 0; i < m_buttons.size(); ++i)
        m_buttons[i]->setEnabled(enabled[i]);
}

}  // namespace OMorvatOPR
