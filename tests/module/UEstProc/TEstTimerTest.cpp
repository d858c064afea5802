// The monitor in local mode: arming, the colour walk, the register row as the
// panel shows it, bad rows, the gauge as drawn, and a monitor that outlives
// the application object of one load of the module.
#include <QImage>

#include <functional>
#include <memory>

#include "PanelTest.h"
#include "db/ClientDataSet.h"
#include "rtl/DateTime.h"
#include "rtl/Exception.h"
#include "vcl/Timer.h"

using UEstProc::ActEstadisticas;
using UEstProc::gEstTimer;
using UEstProc::TEstTimer;

using namespace Qt::StringLiterals;

namespace estproc_test {
namespace {

const QColor kVerde(0, 255, 0);

// The panel as arming for `items` leaves it; for 4 items the counter reads "0 de 4" and the gauge
// stands at 0 of 4 in green.
Estado Armado(int items)
{
    return {QString(), u"0D:0H:0M:0S"_s, u"0 de %1"_s.arg(items), u"Procesando..."_s, items, 0,
            kVerde};
}

using ArmadoTest = PanelTest;

TEST_F(ArmadoTest, ResetsThePanelGreenAndSetsTheColourStep)
{
    struct Caso {
        int items;
        double paso;
    };
    // The walk is 510 long, 255 of red going up and 255 of green going down, shared among the
    // items: 510 / 4 = 127.5. Zero items give a step of 0 instead of a division by zero.
    const Caso casos[] = {{4, 127.5}, {10, 51}, {3, 170}, {1, 510}, {0, 0}};
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.items);
        // Progress and colour are spoiled first, so the check shows that arming resets them and
        // does not merely find them untouched.
        m_panel.barra->setProgress(50);
        m_panel.barra->setForeColor(Qt::blue);
        armar(caso.items, true);
        ASSERT_TRUE(gEstTimer);
        EXPECT_EQ(estado(), Armado(caso.items));
        EXPECT_DOUBLE_EQ(gEstTimer->pasosDeColor(), caso.paso);
        EXPECT_EQ(gEstTimer->cantRegis(), caso.items);
        EXPECT_EQ(gEstTimer->colorRojo(), 0);
        EXPECT_EQ(gEstTimer->colorVerde(), 255);
        EXPECT_EQ(gEstTimer->codEmpl(), 0);
        EXPECT_TRUE(gEstTimer->local());
        EXPECT_FALSE(gEstTimer->timer().enabled());
    }
}

using LocalTest = PanelTest;

TEST_F(LocalTest, TheColourMovesOneStepPerRefreshRedUpFirstThenGreenDown)
{
    armar(4, true);
    struct Paso {
        int nroRegi;
        double rojo;
        double verde;
        QColor color;
    };
    // Starting from red 0 and green 255 with a step of 127.5, the gauge colour drops the fraction,
    // so 127.5 shows as 127. The last row repeats item 4: another step would take green to -127.5,
    // and it has to stay at 0.
    const Paso pasos[] = {
        {1, 127.5, 255, QColor(127, 255, 0)},
        {2, 255, 255, QColor(255, 255, 0)},  // exactly one half still counts as the first
        {3, 255, 127.5, QColor(255, 127, 0)},
        {4, 255, 0, QColor(255, 0, 0)},
        {4, 255, 0, QColor(255, 0, 0)},
    };
    for (const Paso& paso : pasos) {
        SCOPED_TRACE(paso.nroRegi);
        llenarLocal({1001, u"ANA"_s, 4, u"Paso"_s, paso.nroRegi});
        // A local refresh needs no connection; the row comes from the table filled just above.
        actualizar(nullptr, 1, 666);
        EXPECT_DOUBLE_EQ(gEstTimer->colorRojo(), paso.rojo);
        EXPECT_DOUBLE_EQ(gEstTimer->colorVerde(), paso.verde);
        EXPECT_EQ(m_panel.barra->foreColor(), paso.color);
        EXPECT_EQ(m_panel.barra->progress(), paso.nroRegi);
        EXPECT_EQ(m_panel.itemActual->caption(), u"%1 de 4"_s.arg(paso.nroRegi));
    }
    EXPECT_DOUBLE_EQ(gEstTimer->pasosDeColor(), 127.5);
    EXPECT_FALSE(gEstTimer->timer().enabled());
    EXPECT_TRUE(m_pausas.empty()) << "only remote refreshes pause";
}

TEST_F(LocalTest, ARowShowsEmployeeElapsedTimeStepAndItemsAndMayRaiseTheTotal)
{
    armar(150, true);
    // The row's total of 200 replaces the 150 armed. Item 30 lies in the first half, so red rises
    // by one step of 3.4, shown as 3; the colour follows the number of refreshes and not the item
    // number.
    llenarLocal({1001, u"  PEREZ ANA  "_s, 200, u"  Liquidando  "_s, 30});
    const rtl::DateTime inicio =
        refrescarHaceUnaHora([this](rtl::DateTime desde) { actualizar(nullptr, 1, 666, desde); });
    const Estado mostrado{
        u"1001 PEREZ ANA"_s, m_panel.tiempo->caption(), u"30 de 200"_s, u"Liquidando"_s, 200, 30,
        QColor(3, 255, 0)};
    EXPECT_EQ(estado(), mostrado);
    EXPECT_EQ(gEstTimer->cantRegis(), 200);
    EXPECT_DOUBLE_EQ(gEstTimer->pasosDeColor(), 255 / 75.0) << "the step stays as armed";
    EXPECT_EQ(gEstTimer->codEmpl(), 1001);

    // No total and a blank step keep what the panel had; the items move on.
    llenarLocal({1002, u"GOMEZ LUIS"_s, 0, u"   "_s, 40});
    actualizar(nullptr, 1, 666, inicio);
    EXPECT_EQ(m_panel.info->caption(), u"1002 GOMEZ LUIS"_s);
    EXPECT_EQ(m_panel.itemActual->caption(), u"40 de 200"_s);
    EXPECT_EQ(m_panel.barra->maxValue(), 200);
    EXPECT_EQ(m_panel.desProc->caption(), u"Liquidando"_s);
    EXPECT_EQ(gEstTimer->codEmpl(), 1002);
}

TEST_F(LocalTest, NoTableNoRowOrNoEmployeeChangesNothingAndLeavesTheTimerOff)
{
    struct Caso {
        const char* nombre;
        std::function<void()> preparar;
    };
    // The first case prepares nothing and relies on the table not having been filled yet, so it
    // should stay ahead of the others.
    const Caso casos[] = {
        {"a table without fields", [] {}},
        {"a table without rows",
         [this] {
             llenarLocal({1001, u"ANA"_s, 4, u"Paso"_s, 2});
             gEstTimer->kdsGnRgpro()->emptyDataSet();
         }},
        {"a row without employee",
         [this] {
             // The row carries a total of 9 and item 2, so a refresh that ignored the missing
             // employee would show in the comparison with the armed state.
             llenarLocal({0, u"ANA"_s, 9, u"Paso"_s, 2});
         }},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        armar(4, true);
        caso.preparar();
        actualizar(nullptr, 1, 666);
        EXPECT_EQ(estado(), Armado(4));
        EXPECT_EQ(gEstTimer->colorRojo(), 0);
        EXPECT_FALSE(gEstTimer->timer().enabled());
    }
    EXPECT_TRUE(m_pausas.empty());
}

TEST_F(LocalTest, ARowWithoutARegisterFieldRaisesAndLeavesThePanelAsItWas)
{
    // Each field is left out in turn while the others are good, so the refresh has to look up all
    // four before it changes the panel or its own totals; otherwise the earlier fields would
    // already be shown when a later one raises.
    for (const QString& falta : {u"NOM_EMPL"_s, u"NUM_RGPR"_s, u"DES_RGPR"_s, u"NRO_REGI"_s}) {
        SCOPED_TRACE(falta.toStdString());
        armar(4, true);
        llenarLocal({1001, u"ANA"_s, 9, u"Paso"_s, 3}, {falta});
        try {
            actualizar(nullptr, 1, 666);
            // Records the failure without throwing, so the catch below does not hide it.
            ADD_FAILURE() << "no error";
        } catch (const rtl::EDatabaseError& error) {
            // Only the start of the message is fixed here, as it may go on after the field name.
            EXPECT_TRUE(error.message().startsWith(u"Campo '%1' no encontrado"_s.arg(falta)))
                << error.what();
        }
        EXPECT_EQ(estado(), Armado(4));
        // The row asks for 9 items, so a total still at 4 shows that it was not taken over.
        EXPECT_EQ(gEstTimer->cantRegis(), 4);
        EXPECT_EQ(gEstTimer->colorRojo(), 0);
        EXPECT_EQ(gEstTimer->codEmpl(), 0);
    }
}

TEST_F(LocalTest, AnAbsentDescriptionLabelKeepsTheOneOfAnEarlierArming)
{
    armar(4, true);
    // Marks the label the monitor already knows, so that any write by the second arming would be
    // seen.
    m_panel.desProc->setCaption(u"de la forma"_s);
    armar(4, true, false);
    EXPECT_EQ(m_panel.desProc->caption(), u"de la forma"_s) << "an absent label is not written";
    llenarLocal({1001, u"ANA"_s, 4, u"Paso 2"_s, 1});
    // Called directly because actualizar would pass the label. Neither this call nor the last
    // arming names one, yet the step text reaches the label given to the first arming.
    ActEstadisticas(nullptr, 1, 666, *m_panel.barra, *m_panel.info, *m_panel.tiempo,
                    *m_panel.itemActual, 0, nullptr);
    EXPECT_EQ(m_panel.desProc->caption(), u"Paso 2"_s);
}

TEST_F(LocalTest, TheGaugeIsDrawnInItsColourUpToItsProgress)
{
    armar(4, true);
    const QColor blanco = Qt::white, amarillo(255, 255, 0);
    struct Vista {
        int nroRegi;  // 0: as armed, before any refresh
        QColor muestras[4];
    };
    // Sampled at x = 4, 60, 140 and 195 on the top row inside the frame;
    // the bar covers 49, 99, 148 and 198 of the 198 inner pixels.
    const Vista vistas[] = {
        {0, {blanco, blanco, blanco, blanco}},
        {1, {QColor(127, 255, 0), blanco, blanco, blanco}},
        {2, {amarillo, amarillo, blanco, blanco}},
        {3, {QColor(255, 127, 0), QColor(255, 127, 0), QColor(255, 127, 0), blanco}},
        {4, {Qt::red, Qt::red, Qt::red, Qt::red}},
    };
    const int columnas[] = {4, 60, 140, 195};
    for (const Vista& vista : vistas) {
        SCOPED_TRACE(vista.nroRegi);
        if (vista.nroRegi > 0) {
            llenarLocal({1001, u"ANA"_s, 4, u"Paso"_s, vista.nroRegi});
            actualizar(nullptr, 1, 666);
        }
        const QImage imagen = m_panel.barra->grab().toImage();
        // The sample columns are widget pixels, so they only hold if the image has the widget's
        // own size; a scaled screen would give a larger one.
        ASSERT_EQ(imagen.size(), QSize(200, 40));
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(columnas[i]);
            EXPECT_EQ(imagen.pixelColor(columnas[i], 2), vista.muestras[i]);
        }
    }
}

TEST_F(LocalTest, AMonitorOutlivingItsApplicationDoesNothingUntilReArmedAndMakesANewTimer)
{
    armar(4, true);
    llenarLocal({1001, u"ANA"_s, 4, u"Paso"_s, 1});
    // A guarded pointer, which turns null when the application deletes the timer, so the test can
    // see it go.
    const QPointer<vcl::Timer> primero = &gEstTimer->timer();
    EXPECT_EQ(primero->parent(), m_application.get());

    // Deletes the form and the timer with it. The gauge and label pointers in m_panel now dangle,
    // so estado must not be called until the panel is made again.
    m_application.reset();
    ASSERT_TRUE(primero.isNull());
    ASSERT_TRUE(m_panel.forma.isNull());
    // The local table still holds the row of employee 1001, so a tick that went on without its
    // panel would show up as a changed employee or colour.
    gEstTimer->TimerActualizar(nullptr);
    EXPECT_EQ(gEstTimer->codEmpl(), 0);
    EXPECT_EQ(gEstTimer->colorRojo(), 0);

    m_application = std::make_unique<vcl::Application>();
    // Replaces the dangling pointers with the widgets of a form owned by the new application.
    m_panel = CrearPanel(*m_application);
    // Asking for the timer is enough to make another one, owned by the current application and
    // stopped, before the monitor is armed again.
    vcl::Timer& nuevo = gEstTimer->timer();
    EXPECT_EQ(nuevo.parent(), m_application.get());
    EXPECT_EQ(nuevo.interval(), TEstTimer::kIntervalo);
    EXPECT_FALSE(nuevo.enabled());

    armar(4, true);
    llenarLocal({1001, u"ANA"_s, 4, u"Paso"_s, 1});
    ASSERT_TRUE(nuevo.onTimer);
    // Arming alone has pointed the monitor at the new panel: the tick shows the row with no
    // ActEstadisticas call in between.
    nuevo.onTimer(nuevo);
    EXPECT_EQ(m_panel.itemActual->caption(), u"1 de 4"_s);
    EXPECT_EQ(gEstTimer->codEmpl(), 1001);
}

}  // namespace
}  // namespace estproc_test
