#pragma once

#include <QObject>
#include <QString>

namespace OMorvatOPR {

// The notes component of the base process form: the title and the name of
// the form it belongs to, stored and read back.
class TMvNotas : public QObject {
    Q_OBJECT

public:
    explicit TMvNotas(QObject* owner = nullptr);
    ~TMvNotas() override;

    const QString& tituloForma() const { return m_tituloForma; }
    void setTituloForma(const QString& title) { m_tituloForma = title; }
    const QString& forma() const { return m_forma; }
    void setForma(const QString& formName) { m_forma = formName; }

private:
    QString m_tituloForma;
    QString m_forma;
};

}  // namespace OMorvatOPR
