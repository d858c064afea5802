/*
 * Keeps the one application object, the list of components it owns and the wheel behaviour of
 * combo and spin boxes. Components enter the list through childEvent() when they become its
 * children, or through adopt() when they are widgets. The list holds guarded pointers in order of
 * arrival, so one deleted elsewhere reads as null, and the destructor walks it backwards. An event
 * filter on the Qt application object handles the wheel, so that object has to exist before this
 * one for the filter to be installed.
 */
#include "vcl/Application.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QChildEvent>
#include <QComboBox>
#include <QWheelEvent>

#include <algorithm>

#include "rtl/Exception.h"

namespace vcl {

namespace {

Application* s_instance = nullptr;

// The widgets whose value the wheel turns.
bool turnsWithTheWheel(const QObject* object)
{
    return qobject_cast<const QComboBox*>(object) || qobject_cast<const QAbstractSpinBox*>(object);
}

void keepFocusFromTheWheel(QWidget& widget)
{
    // WheelFocus is StrongFocus plus focus by wheel, so only the wheel is lost; Tab and click
    // still work. Widgets with another policy, such as NoFocus, keep it.
    if (widget.focusPolicy() == Qt::WheelFocus)
        widget.setFocusPolicy(Qt::StrongFocus);
}

}  // namespace

Application::Application(QObject* parent) : QObject(parent)
{
    if (s_instance)
        throw rtl::Exception(QStringLiteral("Ya existe un objeto de aplicación"));
    // Set after the check: a constructor that raises runs no destructor, so a refused second
    // object leaves the first one registered.
    s_instance = this;
    if (QCoreApplication* core = QCoreApplication::instance())
        core->installEventFilter(this);
    // Widgets made later are caught as they are polished.
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        // Widgets that exist already may have had their Polish event, which the filter would then
        // not see, so they are visited here.
        for (QWidget* widget : QApplication::allWidgets()) {
            if (turnsWithTheWheel(widget))
                keepFocusFromTheWheel(*widget);
        }
    }
}

Application::~Application()
{
    // Deleting a child reports ChildRemoved back here; working on a detached
    // list keeps that from touching the one being walked.
    const std::vector<QPointer<QObject>> owned = std::move(m_owned);
    m_owned.clear();
    // Deleting one component may delete others still in the list; their guards then read null, and
    // deleting null does nothing.
    for (auto it = owned.rbegin(); it != owned.rend(); ++it)
        delete it->data();
    s_instance = nullptr;
}

Application* Application::instance()
{
    return s_instance;
}

void Application::adopt(QObject* component)
{
    if (!component)
        throw rtl::Exception(QStringLiteral("No se puede adoptar un componente nulo"));
    // A non-widget that is already a child, as create() builds it, keeps its parent and its single
    // entry in the list.
    if (component->isWidgetType())
        track(component);
    else
        component->setParent(this);  // tracked through childEvent
}

// Skips null entries: a widget deleted early sends no child event here, so its entry stays until
// forget() next clears the list.
QList<QObject*> Application::components() const
{
    QList<QObject*> alive;
    for (const QPointer<QObject>& component : m_owned) {
        if (component)
            alive.append(component.data());
    }
    return alive;
}

QObject* Application::findComponent(const QString& name) const
{
    for (const QPointer<QObject>& component : m_owned) {
        if (component && component->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return component.data();
    }
    return nullptr;
}

std::int16_t Application::tagLow16() const
{
    // Keeps the low 16 bits and reads them as signed: 40000 gives 40000 - 65536 = -25536.
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(m_tag & 0xFFFF));
}

void Application::processMessages()
{
    QCoreApplication::processEvents();
}

void Application::childEvent(QChildEvent* event)
{
    // For a child built with this parent, the event comes from inside QObject's constructor,
    // before the derived parts exist, so track() may store the pointer but not use the object as
    // its final type.
    if (event->added())
        track(event->child());
    else if (event->removed())
        forget(event->child());
    QObject::childEvent(event);
}

bool Application::eventFilter(QObject* watched, QEvent* event)
{
    // The cast holds because turnsWithTheWheel() accepts only widget classes. Polish is not
    // consumed: it goes on to the widget after the policy is changed.
    if (event->type() == QEvent::Polish && turnsWithTheWheel(watched)) {
        keepFocusFromTheWheel(*static_cast<QWidget*>(watched));
    } else if (event->type() == QEvent::Wheel && turnsWithTheWheel(watched) &&
               !static_cast<QWidget*>(watched)->hasFocus()) {
        // Ignored, the event goes on to the widget's parents.
        event->ignore();
        // Returning true keeps the event from the box itself, so its value does not change.
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void Application::track(QObject* component)
{
    // adopt() may pass a component that is already listed; a second entry would make components()
    // report it twice.
    const bool known = std::any_of(m_owned.begin(), m_owned.end(),
                                   [component](const auto& p) { return p.data() == component; });
    if (!known)
        m_owned.emplace_back(component);
}

void Application::forget(QObject* component)
{
    // A child being destroyed has already cleared its guards, so null entries go too.
    std::erase_if(m_owned, [component](const QPointer<QObject>& p) {
        return p.isNull() || p.data() == component;
    });
}

// Looks at direct children only, in the order of children(), and gives the first match. An empty
// name matches the first child without a name.
QObject* FindComponent(const QObject& owner, const QString& name)
{
    for (QObject* child : owner.children()) {
        if (child->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return child;
    }
    return nullptr;
}

}  // namespace vcl
