/*
 * Lets the user pick a day and writes it into one date field of a dataset's current row. A click
 * reaches execute() through handleClick(), which adds only the error guard. Everything that can be
 * checked is checked before the picker opens, and the dataset is tested again once it closes.
 */
#include "packages/OMorvatOPR/TMvFecha.h"

#include <optional>

#include "db/Field.h"
#include "packages/OMorvatOPR/Glyphs.h"
#include "rtl/DateTime.h"
#include "rtl/Exception.h"
#include "vcl/Dialogs.h"

namespace OMorvatOPR {

TMvFecha::TMvFecha(QWidget* parent) : vcl::BitButton(QString(), parent)
{
    setFlat(true);
    setGlyph(glyphs::calendarStrip(), 2);
    connect(this, &QAbstractButton::clicked, this, &TMvFecha::handleClick);
}

TMvFecha::~TMvFecha() = default;

void TMvFecha::handleClick()
{
    vcl::runGuarded([this] { execute(); });
}

bool TMvFecha::execute()
{
    if (!m_dataSet) {
        throw rtl::EDatabaseError(
            QStringLiteral("%1: no tiene conjunto de datos").arg(objectName()));
    }
    if (!m_dataSet->active())
        throw rtl::EDatabaseError(
            QStringLiteral("%1: el conjunto de datos está cerrado").arg(m_dataSet->objectName()));
    const db::Field* field = m_dataSet->fieldByName(m_datField);
    const rtl::DateTime initial = field->isNull() ? rtl::Date() : field->asDateTime();
    const std::optional<rtl::DateTime> picked =
        vcl::Dialogs::current().pickDate(initial, field->displayLabel());
    // The picker runs an event loop, in which the dataset may have gone.
    if (!picked || !m_dataSet)
        return false;

    db::DataSet& dataSet = *m_dataSet;
    // Decides who finishes the edit: only an edit begun here is posted or cancelled here, one
    // already under way is left open.
    const bool ownEdit = dataSet.state() == db::DataSetState::Browse;
    if (ownEdit)
        dataSet.edit();
    try {
        // The field is looked up again because the pointer taken before the picker may not have
        // outlived its event loop.
        dataSet.fieldByName(m_datField)->setAsDateTime(*picked);
        if (ownEdit)
            dataSet.post();
    } catch (...) {
        if (ownEdit)
            dataSet.cancel();
        // The failure goes on to the caller, after the cancel; for a click that is the guard in
        // handleClick().
        throw;
    }
    return true;
}

}  // namespace OMorvatOPR
