#include "host/HostWindow.h"

#include <QCloseEvent>
#include <QResizeEvent>
#include <QTextStream>

#include "host/ModuleLibrary.h"
#include "rtl/Exception.h"

namespace host {

HostWindow::HostWindow(ModuleLibrary& module) : m_module(module)
{
    setObjectName(QStringLiteral("HostWindow"));
    setWindowTitle(QStringLiteral("Morvat"));
}

HostWindow::~HostWindow() = default;

void HostWindow::embed(MvOpHandle handle)
{
    QWidget* form = QWidget::find(static_cast<WId>(handle));
    if (!form) {
        throw rtl::Exception(
            QStringLiteral("El módulo devolvió una ventana que no existe (%1).").arg(handle));
    }
    m_form = form;
    const QSize size = form->size();
    // The id was only the way to find the form: embedded it is a plain child
    // of this window, drawn with it, rather than a native window of its own.
    form->setAttribute(Qt::WA_NativeWindow, false);
    form->setParent(this);
    form->move(0, 0);
    form->installEventFilter(this);
    form->show();
    setWindowTitle(QStringLiteral("Morvat - %1").arg(form->windowTitle()));
    m_told = size;
    resize(size);
}

void HostWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const QSize size = event->size();
    if (!m_form || m_leaving || size == m_told)
        return;
    if (size.width() == m_told.width())
        m_module.resizeHeight(size.height());
    else
        m_module.resize(size.width(), size.height());
    m_told = size;
    const QString failure = m_module.lastError();
    if (!failure.isEmpty())
        QTextStream(stderr) << "morvat-host: " << failure << '\n';
}

void HostWindow::closeEvent(QCloseEvent* event)
{
    if (!m_leaving) {
        m_leaving = true;
        m_module.unload();
    }
    event->accept();
}

bool HostWindow::eventFilter(QObject* watched, QEvent* event)
{
    // The form closed itself (its cancel button): the user leaves the
    // process. Queued, so that the unload does not destroy the form inside
    // its own close handling.
    if (watched == m_form && event->type() == QEvent::Close && !m_leaving)
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    return QWidget::eventFilter(watched, event);
}

}  // namespace host
