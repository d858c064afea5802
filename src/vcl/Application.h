#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <concepts>
#include <cstdint>
#include <utility>
#include <vector>

namespace vcl {

// The host's application object: owner of the data modules, forms and
// timers a module creates, and carrier of the session's 32-bit Tag (the
// selected company's code).
//
// Ownership: a component is owned when it was constructed with the
// application as its QObject parent (data modules, timers) or handed to
// adopt() (forms: a widget cannot have a non-widget parent, so it stays a
// top-level window the host may embed). Owned components are destroyed, newest
// first, when the application is destroyed. Deleting one earlier is safe at
// any time; the application then forgets it. A component moved to another
// QObject parent is no longer owned.
//
// One application object exists at a time; instance() answers it. Everything
// here runs on the user-interface thread.
//
// While it lives, combo boxes and spin boxes of every window take the mouse
// wheel only when they have the focus (and no longer take the focus from the
// wheel): a clerk scrolling a form would otherwise change each choice the
// pointer passes over. The wheel then scrolls what holds them.
class Application : public QObject {
    Q_OBJECT

public:
    // Becomes instance(). Raises rtl::Exception while another application
    // object exists.
    explicit Application(QObject* parent = nullptr);
    // Destroys the owned components newest first; instance() still answers
    // this object while they go, so their teardown may reach it.
    ~Application() override;

    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // The application object alive now, or null.
    static Application* instance();

    // Creates a component owned by the application and returns it. A widget
    // (a form) is built from `args` and adopted; any other component is built
    // from `args` followed by the application as its owner. When the
    // constructor raises, nothing is kept and the exception propagates.
    template <class T, class... Args>
    T* create(Args&&... args);

    // Takes ownership of a form (a widget without a widget parent) or of any
    // other QObject, which is then re-parented to the application. Adopting
    // twice is harmless. Raises rtl::Exception for null.
    void adopt(QObject* component);

    // The owned components alive now, oldest first.
    QList<QObject*> components() const;
    // The owned component whose objectName equals `name` without regard to
    // case, or null. With several, the oldest.
    QObject* findComponent(const QString& name) const;

    // The Tag: the selected company's code, a signed 32-bit integer (0 at
    // creation).
    std::int32_t tag() const { return m_tag; }
    void setTag(std::int32_t tag) { m_tag = tag; }
    // The Tag's low 16 bits read as a signed 16-bit integer (70000 -> 4464,
    // 65535 -> -1): the company code as the error log and the statistics
    // store it.
    std::int16_t tagLow16() const;

    // Lets the user interface process the events pending now, once, and
    // returns (events posted meanwhile wait for the next turn).
    static void processMessages();

protected:
    void childEvent(QChildEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void track(QObject* component);
    void forget(QObject* component);

    std::vector<QPointer<QObject>> m_owned;  // creation order
    std::int32_t m_tag = 0;
};

// The direct child of `owner` whose objectName equals `name` without regard
// to case, or null: the original platform's component lookup within an owner.
QObject* FindComponent(const QObject& owner, const QString& name);

template <class T, class... Args>
T* Application::create(Args&&... args)
{
    static_assert(std::derived_from<T, QObject>, "components are QObjects");
    T* component = nullptr;
    if constexpr (std::derived_from<T, QWidget>)
        component = new T(std::forward<Args>(args)...);
    else
        component = new T(std::forward<Args>(args)..., this);
    adopt(component);
    return component;
}

}  // namespace vcl
