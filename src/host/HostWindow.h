#pragma once

#include <QPointer>
#include <QSize>
#include <QWidget>

#include "DIzArudo.h"

namespace host {

class ModuleLibrary;

// The host's frame: a top-level window that embeds the module's form as its
// only child, tells the module every change of its size (CambiarAltura when
// only the height changed, CambiarTamanoW otherwise) and unloads the module
// when the user leaves, by closing this window or the module's own form.
class HostWindow : public QWidget {
    Q_OBJECT

public:
    // `module` must outlive the window.
    explicit HostWindow(ModuleLibrary& module);
    ~HostWindow() override;

    // Finds the module's form by its window id (QWidget::find) and embeds it
    // at the top left, sizing the frame to the form. Raises rtl::Exception
    // when the id names no widget of this process.
    void embed(MvOpHandle handle);
    QWidget* moduleForm() const { return m_form; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ModuleLibrary& m_module;
    QPointer<QWidget> m_form;
    QSize m_told;
    bool m_leaving = false;
};

}  // namespace host
