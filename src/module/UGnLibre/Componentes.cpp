/*
 * Finds the live counterpart of a dataset by component name, and the on-screen position of a grid
 * column by field name. The two lookups are independent and keep no state. BuscarDataset answers
 * null when something is missing and throws only for a component of the wrong type, while
 * NumeroColumna throws when no column matches.
 */
#include <QHeaderView>
#include <QTableView>

#include "db/DataSet.h"
#include "db/Field.h"
#include "db/Messages.h"
#include "db/TableModel.h"
#include "module/UGnLibre/TDtmGnLibre.h"
#include "rtl/Exception.h"
#include "vcl/Application.h"

using namespace Qt::StringLiterals;

namespace UGnLibre {

db::DataSet* TDtmGnLibre::BuscarDataset(db::DataSet* pDataset) const
{
    if (pDataset == nullptr)
        return nullptr;
    const QObject* owner = pDataset->parent();
    // Only an owner with an underscore in its name is looked up again in the application; a
    // dataset with any other owner, or none, is its own answer.
    if (owner == nullptr || !owner->objectName().contains(u'_'))
        return pDataset;
    const vcl::Application* application = vcl::Application::instance();
    const QObject* container =
        application != nullptr ? application->findComponent(owner->objectName()) : nullptr;
    if (container == nullptr)
        return nullptr;
    QObject* component = vcl::FindComponent(*container, pDataset->objectName());
    if (component == nullptr)
        return nullptr;
    auto* dataSet = qobject_cast<db::DataSet*>(component);
    if (dataSet == nullptr) {
        throw rtl::EInvalidCast(u"El componente %1 de %2 no es un conjunto de datos"_s.arg(
            component->objectName(), container->objectName()));
    }
    return dataSet;
}

std::int32_t TDtmGnLibre::NumeroColumna(const QTableView& Grilla, const QString& NomCampo) const
{
    const auto* model = qobject_cast<const db::TableModel*>(Grilla.model());
    const QHeaderView& header = *Grilla.horizontalHeader();
    // Walks visual positions and maps each to its model column, so the answer follows columns the
    // user has moved: model column 2 dragged to the front gives 0. With a model that is not a
    // db::TableModel no field is found and the search ends in the exception.
    for (int shown = 0; shown < header.count(); ++shown) {
        const db::Field* field =
            model != nullptr ? model->fieldAt(header.logicalIndex(shown)) : nullptr;
        if (field != nullptr && field->fieldName() == NomCampo)
            return shown;
    }
    throw rtl::EListError(db::messages::listIndex(header.count()));
}

}  // namespace UGnLibre
