/*
 * Exercises the application object as owner of components, as the single instance of its kind, as
 * holder of a tag, and as the one that handles queued calls and limits what the mouse wheel may
 * change. The components used here write their names to a TeardownLog from their destructors, so a
 * test lets the application go out of scope and then reads the order of destruction. Where a log
 * is used it is declared before the application, because the components keep a pointer to it until
 * they die.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

#include "rtl/Exception.h"
#include "vcl/Application.h"

using namespace Qt::StringLiterals;

namespace {

// Components that write their name to a log as they are destroyed, and
// whether the application object could still be reached then.
struct TeardownLog {
    std::vector<QString> names;
    bool applicationReachable = true;

    void note(const QObject& component)
    {
        names.push_back(component.objectName());
        // The && keeps an earlier false: one component destroyed without an application object is
        // enough, whatever the later ones find.
        applicationReachable = applicationReachable && vcl::Application::instance() != nullptr;
    }
};

class DataModule : public QObject {
public:
    DataModule(const QString& name, TeardownLog* log, QObject* owner) : QObject(owner), m_log(log)
    {
        setObjectName(name);
    }
    // The object name can still be read here, since the QObject base is destroyed only after this
    // body.
    ~DataModule() override { m_log->note(*this); }

private:
    TeardownLog* m_log;
};

class Form : public QWidget {
public:
    Form(const QString& name, TeardownLog* log) : m_log(log) { setObjectName(name); }
    ~Form() override { m_log->note(*this); }

private:
    TeardownLog* m_log;
};

// Throws when its QObject base is already built and is a child of the owner. Unwinding runs the
// base's destructor, which takes it off the owner's children again.
class FailingModule : public QObject {
public:
    explicit FailingModule(QObject* owner) : QObject(owner)
    {
        throw rtl::Exception(u"No se pudo crear"_s);
    }
};

std::vector<QString> namesOf(const QList<QObject*>& components)
{
    std::vector<QString> names;
    for (const QObject* component : components)
        names.push_back(component->objectName());
    return names;
}

}  // namespace

TEST(Application, DestroysOwnedComponentsNewestFirst)
{
    TeardownLog log;
    {
        vcl::Application app;
        app.create<DataModule>(u"DtmGnLibre"_s, &log);
        app.create<DataModule>(u"DtmNmPvaca"_s, &log);
        // A form's constructor takes no owner, as a widget can only have another widget as its
        // parent, yet the application lists and destroys it like the modules.
        app.create<Form>(u"FrmNmPvaca"_s, &log);
        // Made with plain new and the application as its QObject parent: that alone puts it among
        // the components.
        new DataModule(u"Timer"_s, &log, &app);
        EXPECT_EQ(namesOf(app.components()), (std::vector<QString>{u"DtmGnLibre"_s, u"DtmNmPvaca"_s,
                                                                   u"FrmNmPvaca"_s, u"Timer"_s}));
        EXPECT_TRUE(log.names.empty());
    }
    // The form dies between the modules, at its own place in the reverse order, so a component can
    // still use those made before it while it is being destroyed.
    EXPECT_EQ(log.names, (std::vector<QString>{u"Timer"_s, u"FrmNmPvaca"_s, u"DtmNmPvaca"_s,
                                               u"DtmGnLibre"_s}));
    EXPECT_TRUE(log.applicationReachable);
    EXPECT_EQ(vcl::Application::instance(), nullptr);
}

TEST(Application, ComponentsDestroyedEarlyAreForgotten)
{
    TeardownLog log;
    {
        vcl::Application app;
        auto* library = app.create<DataModule>(u"DtmGnLibre"_s, &log);
        auto* data = app.create<DataModule>(u"DtmNmPvaca"_s, &log);
        auto* form = app.create<Form>(u"FrmNmPvaca"_s, &log);
        // Deleted directly, without telling the application. Each name appears once in the final
        // log, so nothing is deleted a second time.
        delete form;
        delete data;
        EXPECT_EQ(namesOf(app.components()), std::vector<QString>{u"DtmGnLibre"_s});
        EXPECT_EQ(app.findComponent(u"FrmNmPvaca"_s), nullptr);
        EXPECT_EQ(app.components().front(), library);
    }
    EXPECT_EQ(log.names, (std::vector<QString>{u"FrmNmPvaca"_s, u"DtmNmPvaca"_s, u"DtmGnLibre"_s}));
}

TEST(Application, ComponentMovedToAnotherOwnerIsNoLongerOwned)
{
    TeardownLog log;
    QObject other;
    {
        vcl::Application app;
        auto* moved = app.create<DataModule>(u"Moved"_s, &log);
        app.create<DataModule>(u"Stays"_s, &log);
        // From here `other` owns it. The application's end logs only "Stays"; "Moved" dies with
        // `other` at the end of the test, while the log, declared first, still exists.
        moved->setParent(&other);
        EXPECT_EQ(namesOf(app.components()), std::vector<QString>{u"Stays"_s});
    }
    EXPECT_EQ(log.names, std::vector<QString>{u"Stays"_s});
    EXPECT_EQ(other.children().size(), 1);
}

TEST(Application, FailedCreationKeepsNothing)
{
    TeardownLog log;
    vcl::Application app;
    app.create<DataModule>(u"DtmGnLibre"_s, &log);
    // The constructor's exception comes out of create, and the list keeps just what it held
    // before.
    EXPECT_THROW(app.create<FailingModule>(), rtl::Exception);
    EXPECT_EQ(namesOf(app.components()), std::vector<QString>{u"DtmGnLibre"_s});
    EXPECT_THROW(app.adopt(nullptr), rtl::Exception);
}

TEST(Application, FindsOwnedComponentsWithoutRegardToCase)
{
    TeardownLog log;
    vcl::Application app;
    auto* library = app.create<DataModule>(u"DtmGnLibre"_s, &log);
    auto* form = app.create<Form>(u"FrmNmPvaca"_s, &log);
    // A child of the module, not of the application: the search covers direct children only, so it
    // is found by asking the module.
    auto* dataset = new QObject(library);
    dataset->setObjectName(u"QryGnDloge"_s);

    EXPECT_EQ(app.findComponent(u"DTMGNLIBRE"_s), library);
    EXPECT_EQ(app.findComponent(u"frmnmpvaca"_s), form);
    EXPECT_EQ(app.findComponent(u"QryGnDloge"_s), nullptr);  // not the application's own
    // One letter short here and one too many below: only the whole name matches.
    EXPECT_EQ(app.findComponent(u"DtmGnLibr"_s), nullptr);
    EXPECT_EQ(vcl::FindComponent(*library, u"qrygndloge"_s), dataset);
    EXPECT_EQ(vcl::FindComponent(*library, u"QryGnDlogeX"_s), nullptr);
}

TEST(Application, OneApplicationObjectAtATime)
{
    EXPECT_EQ(vcl::Application::instance(), nullptr);
    {
        vcl::Application app;
        EXPECT_EQ(vcl::Application::instance(), &app);
        // The constructor throws and the first object stays registered, so a failed second one
        // neither replaces it nor clears it.
        EXPECT_THROW(vcl::Application second, rtl::Exception);
        EXPECT_EQ(vcl::Application::instance(), &app);
    }
    EXPECT_EQ(vcl::Application::instance(), nullptr);
    vcl::Application next;
    EXPECT_EQ(vcl::Application::instance(), &next);
}

TEST(Application, TagLow16BitsAreTheSignedCompanyCode)
{
    struct Case {
        std::int32_t tag;
        std::int16_t low16;
    };
    // The low half is read as two's complement: 70000 - 65536 = 4464, 65535 has all sixteen bits
    // set and reads as -1, and the minimum has only its top bit set, which leaves 0.
    const Case cases[] = {
        {0, 0},          {1, 1},
        {32767, 32767},  {32768, -32768},
        {65535, -1},     {65536, 0},
        {70000, 4464},   {-1, -1},
        {-70000, -4464}, {std::numeric_limits<std::int32_t>::min(), 0},
    };
    vcl::Application app;
    EXPECT_EQ(app.tag(), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        app.setTag(c.tag);
        // The tag itself keeps all 32 bits; only tagLow16 cuts it.
        EXPECT_EQ(app.tag(), c.tag);
        EXPECT_EQ(app.tagLow16(), c.low16);
    }
}

TEST(Application, ProcessMessagesHandlesWhatIsPendingOnce)
{
    vcl::Application app;
    int handled = 0;
    QMetaObject::invokeMethod(
        &app,
        [&] {
            // The inner call is queued while the outer one is being handled, so it waits for the
            // next processMessages: the count goes 0, 1, 2. A loop that ran until the queue was
            // empty would give 2 at once.
            ++handled;
            QMetaObject::invokeMethod(
                &app, [&] { ++handled; }, Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
    EXPECT_EQ(handled, 0);
    vcl::Application::processMessages();
    EXPECT_EQ(handled, 1);
    vcl::Application::processMessages();
    EXPECT_EQ(handled, 2);
}

namespace {

// One notch of the wheel away from the user over `widget`'s centre.
void turnWheel(QWidget& widget)
{
    const QPointF centre = QRectF(widget.rect()).center();
    // Angles are in eighths of a degree and a usual notch is 15 degrees, hence 120; the negative
    // sign asks for the next entry of a list or a lower number.
    QWheelEvent event(centre, widget.mapToGlobal(centre), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&widget, &event);
}

}  // namespace

TEST(Application, TheWheelTurnsOnlyTheChoiceThatHasTheFocus)
{
    vcl::Application application;
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* combo = new QComboBox;
    combo->addItems({u"="_s, u"<="_s, u">="_s});
    auto* spin = new QSpinBox;
    // Leaves room to step down, as the combo does with its first entry chosen; at the end of its
    // range a choice would not change even with the focus.
    spin->setValue(5);
    auto* other = new QSpinBox;
    // The layout gives each widget the window as its parent, which then deletes it.
    for (QWidget* widget : std::initializer_list<QWidget*>{combo, spin, other})
        column->addWidget(widget);
    window.show();
    // Keyboard focus belongs to the active window, so the window is activated before any setFocus.
    QApplication::setActiveWindow(&window);
    QApplication::processEvents();
    // The third widget holds the focus, so that neither choice under test starts with it.
    other->setFocus();

    struct Case {
        QWidget* widget;
        std::function<int()> value;
    };
    const Case cases[] = {
        {combo, [combo] { return combo->currentIndex(); }},
        {spin, [spin] { return spin->value(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.widget->metaObject()->className());
        // The wheel gives it no focus either.
        EXPECT_EQ(c.widget->focusPolicy(), Qt::StrongFocus);
        const int before = c.value();
        turnWheel(*c.widget);
        EXPECT_EQ(c.value(), before);

        // The same notch now has to change the value, which shows that the event does reach the
        // widget and the first half did not pass for lack of one.
        c.widget->setFocus();
        turnWheel(*c.widget);
        EXPECT_NE(c.value(), before);
        // Takes the focus away again before the next case.
        other->setFocus();
    }
}

TEST(Application, ChoicesMadeBeforeTheApplicationObjectKeepTheirFocusFromTheWheel)
{
    QComboBox early;
    // Qt's default for a combo box, checked first so that the policy found below is known to be a
    // change made by the application object.
    ASSERT_EQ(early.focusPolicy(), Qt::WheelFocus);
    vcl::Application application;
    EXPECT_EQ(early.focusPolicy(), Qt::StrongFocus);
}
